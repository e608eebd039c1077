// The display library offered to scripts: the GD_, GDraw_ and GFX_
// functions that work on the display itself.
#pragma once

struct lua_State;

void GDrawLib_Register(lua_State* L);
