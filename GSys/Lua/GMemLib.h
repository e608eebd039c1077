// The memory tracker's function offered to scripts (GMem_).
#pragma once

struct lua_State;

void GMem_Register(lua_State* L);
