// The background functions offered to scripts (GFX_MakeBZ, GD_LoadBackground, ...).
#pragma once

struct lua_State;

void GSurfBZ_Register(lua_State* L);
