#include "GSys/Display/GDrawLib.h"

#include <algorithm>
#include <cstdint>
#include <lua.hpp>

#include "GSys/Cache/GCache.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Display/GFilmPlayer.h"
#include "GSys/Display/GGroundGrid.h"
#include "GSys/Display/GScreenShot.h"
#include "GSys/Display/GWeather.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"

namespace {

GDisplay& Display()
{
    return GDisplay::Instance();
}

// 15 bits per pixel selects the 5-5-5 layout, anything else 5-6-5.
PixelFormat FormatFor(int bitsPerPixel)
{
    return bitsPerPixel == 15 ? PixelFormat::RGB555() : PixelFormat::RGB565();
}

// Makes the display; a refusal comes back as the text to raise, once no C++
// object is left on the caller's stack.
bool TryInit(lua_State* L, int width, int height, const PixelFormat& format, bool windowed, std::uintptr_t window)
{
    try {
        Display().Init(width, height, format, windowed, window);
        return true;
    } catch (const Exception& e) {
        lua_pushstring(L, e.text());
        return false;
    }
}

std::uintptr_t WindowArg(lua_State* L, int arg)
{
    const double window = luaL_checknumber(L, arg);
    return window == -1 ? Display().Window() : GSys_ToHandle(window);
}

int InitWindow(lua_State* L)
{
    const std::uintptr_t window = WindowArg(L, 1);
    const int width = GLua_CheckInt(L, 2), height = GLua_CheckInt(L, 3);
    if (!TryInit(L, width, height, PixelFormat::RGB565(), true, window))
        return lua_error(L);
    return 0;
}

int InitFullScreen(lua_State* L)
{
    const std::uintptr_t window = WindowArg(L, 1);
    const int width = GLua_CheckInt(L, 2), height = GLua_CheckInt(L, 3), bits = GLua_CheckInt(L, 4);
    if (!TryInit(L, width, height, FormatFor(bits), false, window))
        return lua_error(L);
    return 0;
}

int Release(lua_State*)
{
    Display().Release();
    return 0;
}

int Flip(lua_State*)
{
    Display().Flip();
    return 0;
}

int ShowStats(lua_State*)
{
    Display().ShowStats();
    return 0;
}

// A display that cannot be made at the new size is reported, not raised:
// the window change did not come from the script.
int OnSize(lua_State*)
{
    try {
        Display().OnSize();
    } catch (const Exception& e) {
        GSys_Error("%s", e.text());
    }
    return 0;
}

int OnMove(lua_State*)
{
    return 0;
}

int SetGamma(lua_State* L)
{
    Display().SetGamma(GSys_ToFloat(luaL_checknumber(L, 1)));
    return 0;
}

int ClearScreen(lua_State*)
{
    Display().Clear();
    Display().Flip();
    Display().Clear();
    return 0;
}

int ClearFrame(lua_State*)
{
    Display().Clear();
    return 0;
}

int ClearZBufRect(lua_State* L)
{
    Display().ClearZRect({GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4)});
    return 0;
}

int SetClip(lua_State* L)
{
    const GBuffer16& target = Display().Target();
    // Every side within the target; a rectangle turned inside out clips
    // everything away.
    GRect clip{std::clamp(GLua_CheckInt(L, 1), 0, target.width), std::clamp(GLua_CheckInt(L, 2), 0, target.height),
               std::min(GLua_CheckInt(L, 3), target.width), std::min(GLua_CheckInt(L, 4), target.height)};
    clip.right = std::max(clip.right, clip.left);
    clip.bottom = std::max(clip.bottom, clip.top);
    Display().SetClip(clip);
    return 0;
}

std::uint8_t Channel(lua_State* L, int arg)
{
    return static_cast<std::uint8_t>(std::clamp(GLua_CheckInt(L, arg), 0, 255));
}

int Rgb(lua_State* L)
{
    lua_pushnumber(L, Display().Format().Pack(Channel(L, 1), Channel(L, 2), Channel(L, 3)));
    return 1;
}

int Rgb24(lua_State* L)
{
    lua_pushnumber(L, Channel(L, 1) + Channel(L, 2) * 256 + Channel(L, 3) * 65536);
    return 1;
}

std::uint32_t ColourArg(lua_State* L, int arg)
{
    return static_cast<std::uint32_t>(GLua_CheckInt(L, arg)) & 0xFFFFFF;
}

int DrawRect(lua_State* L)
{
    const GRect rect{GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4)};
    const int pen = GLua_CheckInt(L, 5);
    const std::uint32_t colour = ColourArg(L, 6);
    Display().Rect(rect, pen, colour, GLua_CheckInt(L, 7) == 1);
    return 0;
}

int DrawCircle(lua_State* L)
{
    const int x = GLua_CheckInt(L, 1), y = GLua_CheckInt(L, 2), radius = GLua_CheckInt(L, 3);
    const int pen = GLua_CheckInt(L, 4);
    Display().Circle(x, y, radius, pen, ColourArg(L, 5));
    return 0;
}

int DrawGrid(lua_State*)
{
    GGroundGrid::Draw(Display());
    return 0;
}

int Text(lua_State* L)
{
    const int x = GLua_CheckInt(L, 1), y = GLua_CheckInt(L, 2);
    std::size_t length;
    const char* text = luaL_checklstring(L, 3, &length);
    Display().Text(x, y, std::string_view(text, length), true);
    return 0;
}

int WrappedText(lua_State* L)
{
    const int x = GLua_CheckInt(L, 1), y = GLua_CheckInt(L, 2);
    std::size_t length;
    const char* text = luaL_checklstring(L, 3, &length);
    const std::uint32_t colour = ColourArg(L, 4);
    const int perLine = GLua_CheckInt(L, 5);
    Display().WrappedText(x, y, std::string_view(text, length), colour, perLine);
    return 0;
}

int TextSize(lua_State* L)
{
    std::size_t length;
    const char* text = luaL_checklstring(L, 1, &length);
    const auto [width, height] = Display().TextSize(std::string_view(text, length));
    lua_pushnumber(L, width);
    lua_pushnumber(L, height);
    return 2;
}

int EnableAlpha(lua_State* L)
{
    Display().alphaEnabled = luaL_checknumber(L, 1) > 0;
    return 0;
}

int SetMixBack(lua_State* L)
{
    const int index = GLua_CheckInt(L, 1);
    Display().SetMixBack([index]() -> const GSurface* {
        const CacheObj* entry = GCache::Instance().Peek(index);
        if (!entry || !entry->IsSprite() || !entry->IsLoaded())
            return nullptr;
        return static_cast<const GSpr*>(entry)->GetFrame(0, 0);
    });
    return 0;
}

std::uintptr_t SurfaceArg(lua_State* L, int arg)
{
    return GSys_ToHandle(luaL_checknumber(L, arg));
}

int CreateSurface(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(Display().CreateSurface(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2))));
    return 1;
}

int DeleteSurface(lua_State* L)
{
    Display().DeleteSurface(SurfaceArg(L, 1));
    return 0;
}

int SetRenderSurface(lua_State* L)
{
    Display().SetRenderSurface(SurfaceArg(L, 1));
    return 0;
}

int SetDefaultRenderSurface(lua_State*)
{
    Display().SetDefaultRenderTarget();
    return 0;
}

int PutSurfaceXY(lua_State* L)
{
    const int x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3);
    Display().PutSurface(SurfaceArg(L, 1), x, y);
    return 0;
}

int SaveScreen(lua_State* L)
{
    const std::string name = GScreenShot::Save();
    if (name.empty())
        lua_pushnil(L);
    else
        lua_pushstring(L, name.c_str());
    return 1;
}

int SaveScreenEx(lua_State* L)
{
    const int width = GLua_CheckInt(L, 1), height = GLua_CheckInt(L, 2);
    const char* path = luaL_checkstring(L, 3);
    GScreenShot::SaveScaled(width, height, path);
    return 0;
}

int PlayAVI(lua_State* L)
{
    GFilmPlayer::Play(luaL_checkstring(L, 1));
    return 0;
}

int RainSet(lua_State* L)
{
    GWeather::Instance().SetRain(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3));
    return 0;
}

int RainUpdate(lua_State*)
{
    GWeather::Instance().UpdateRain();
    return 0;
}

int RainDraw(lua_State*)
{
    GWeather::Instance().DrawRain();
    return 0;
}

int SnowUpdate(lua_State*)
{
    GWeather::Instance().UpdateSnow();
    return 0;
}

int SnowDraw(lua_State*)
{
    GWeather::Instance().DrawSnow();
    return 0;
}

const GLuaFunc kDrawFunctions[] = {
    {"GDraw_InitWindow", InitWindow, "(window, width, height)", "Sets the display up in a window of that size."},
    {"GD_InitFullScreen", InitFullScreen, "(window, width, height, bits)",
     "Sets the display up full screen (window -1: the current one); the game uses 800, 600, 16."},
    {"GD_Release", Release, "()", "Releases the display and its surfaces."},
    {"GDraw_Flip", Flip, "()", "Shows the finished frame: the back buffer goes to the screen."},
    {"GDraw_ShowStats", ShowStats, "()", "Writes the frames per second at the frame's top left corner."},
    {"GDraw_OnSize", OnSize, "()", "Tells the display its window changed size."},
    {"GDraw_OnMove", OnMove, "()", "Tells the display its window moved."},
    {"GD_SetGamma", SetGamma, "(g)",
     "Brightness curve of the screen; 1 leaves colours as they are, a negative g counts as 0."},
    {"GD_ClearScreen", ClearScreen, "()", "Clears the back buffer, shows it, and clears it again."},
    {"GD_ClearFrame", ClearFrame, "()", "Clears the back buffer."},
    {"GD_ClearZBuf", ClearFrame, "()", "Clears the back buffer, as GD_ClearFrame."},
    {"GD_ClearZBufRect", ClearZBufRect, "(left, top, right, bottom)",
     "Clears the depth of that rectangle, so that anything drawn there is in front."},
    {"GD_SetClip", SetClip, "(left, top, right, bottom)", "Limits drawing to the rectangle, kept inside the screen."},
    {"GDraw_RGB", Rgb, "(r, g, b) -> colour", "A colour of the display from 8-bit red, green and blue."},
    {"GDraw_RGB24", Rgb24, "(r, g, b) -> colour",
     "The colour as r + g * 256 + b * 65536, as the pen functions take it."},
    {"GDraw_DrawRect", DrawRect, "(left, top, right, bottom, width, colour, filled)",
     "A rectangle with a pen of that width; filled unless the last argument is 0 (default 1)."},
    {"GDraw_DrawCircle", DrawCircle, "(x, y, radius, width, colour)", "A circle with a pen of that width."},
    {"GDraw_DrawGrid", DrawGrid, "()", "Draws the editor's ground grid over the frame."},
    {"GDraw_Text", Text, "(x, y, text)", "Text with a shadow, in the display's own font."},
    {"GDraw_WText", WrappedText, "(x, y, text, colour, length)",
     "Text with a shadow, wrapped at that many characters a line."},
    {"GD_TextSize", TextSize, "(text) -> width, height",
     "Size in pixels of the text in the display's own font; 0, 0 without a display."},
    {"GD_EnableAlpha", EnableAlpha, "(n)", "Alpha blending on when n > 0, off otherwise."},
    {"GFX_SetMixBack", SetMixBack, "(sprite)", "The picture that drawing mode 16 mixes with."},
    {"GD_CreateSurface", CreateSurface, "(width, height) -> surface",
     "A picture in memory to draw on; 0 when it cannot be made."},
    {"GD_DeleteSurface", DeleteSurface, "(surface)", "Frees a picture made by GD_CreateSurface (0 is ignored)."},
    {"GD_SetRenderSurface", SetRenderSurface, "(surface)",
     "Draws into that picture instead of the back buffer (0 is ignored)."},
    {"GD_SetDefaultRenderSurface", SetDefaultRenderSurface, "()", "Draws into the back buffer again."},
    {"GD_PutSurfaceXY", PutSurfaceXY, "(surface, x, y)",
     "Copies a picture made by GD_CreateSurface into the frame, cut to the clip rectangle."},
    {"GD_SaveScreen", SaveScreen, "() -> name", "Writes the frame to the next free buf_NNNN.bmp; its name, nil when none was written."},
    {"GD_SaveScreenEx", SaveScreenEx, "(width, height, path)",
     "Writes the frame scaled to that size; a path ending in .png writes a PNG."},
    {"GD_PlayAVI", PlayAVI, "(path)",
     "Plays a film (.avi or .flm) centred on a cleared screen until it ends or Escape, Space or Enter is held."},
    {"GD_RainFX_Set", RainSet, "(count, fall, wind)", "Rain: number of drops, their falling speed and the wind."},
    {"GD_RainFX_Update", RainUpdate, "()", "Moves the rain one step."},
    {"GD_RainFX_Draw", RainDraw, "()", "Draws the rain into the frame."},
    {"GD_SnowFX_Update", SnowUpdate, "()", "Moves the snow one step."},
    {"GD_SnowFX_Draw", SnowDraw, "()", "Draws the snow into the frame."},
};

}  // namespace

void GDrawLib_Register(lua_State* L)
{
    GLua_Register(L, kDrawFunctions);
}
