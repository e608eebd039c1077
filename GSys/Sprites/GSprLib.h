// The sprite functions offered to scripts (GFX_ and the GD_ layer functions).
#pragma once

struct lua_State;

void GSpr_Register(lua_State* L);
