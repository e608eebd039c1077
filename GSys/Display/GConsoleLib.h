// The console functions offered to scripts (GCon_).
#pragma once

struct lua_State;

void GConsole_Register(lua_State* L);
