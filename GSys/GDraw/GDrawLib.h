// The display library offered to scripts (GD_, GDraw_ and GFX_ functions
// that work on the display itself).
#pragma once

struct lua_State;

void GDrawLib_Register(lua_State* L);

// Writes the render target to the first "buf_%04d.bmp" that does not exist
// yet; answers its name, empty when nothing was written.
const char* GDraw_SaveScreen();
