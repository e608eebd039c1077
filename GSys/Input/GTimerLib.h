// The logic clock functions offered to scripts (GTimer_).
#pragma once

struct lua_State;

void GTimer_Register(lua_State* L);
