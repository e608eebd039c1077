// The area functions offered to scripts (GArea_).
#pragma once

struct lua_State;

void GArea_Register(lua_State* L);
