// The display library offered to scripts: the GD_, GDraw_ and GFX_
// functions that work on the display itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct lua_State;

void GDrawLib_Register(lua_State* L);
// Frees the pictures scripts made to draw into, and the weather.
void GDrawLib_Shutdown();

// Text in lines of at most perLine characters, broken at spaces, 20 pixels
// apart, in the colour (0x00BBGGRR) over a black copy.
void GDraw_WrappedText(int x, int y, std::string_view text, std::uint32_t colour, int perLine);

// Writes the render target to the first "buf_%04d.bmp" that does not exist
// yet; answers its name, empty when nothing was written.
std::string GDraw_SaveScreen();
// The render target scaled to the size, as a BMP, or a PNG for a path ending
// in ".png".
bool GDraw_SaveScreenEx(int width, int height, const char* path);
// Plays a film (".avi" or ".flm") centred on the screen at its own pace until
// it ends or Escape, Space or Enter is held.
void GDraw_PlayFilm(const char* path);
