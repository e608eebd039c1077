#include "GSys/GDraw/GDrawLib.h"

#include <algorithm>
#include <lua.hpp>
#include <string>

#include "GSys/GDraw/GDisplay.h"
#include "GSys/GDraw/GSurface.h"
#include "GSys/GError.h"
#include "GSys/GLua.h"
#include "platform/PathResolver.h"

namespace {

// 15 bits per pixel selects the 5-5-5 layout, anything else 5-6-5.
PixelFormat FormatFor(int bitsPerPixel)
{
    return bitsPerPixel == 15 ? PixelFormat::RGB555() : PixelFormat::RGB565();
}

int InitFullScreen(lua_State* L)
{
    GLua_CheckInt(L, 1);  // the window: presentation is the shell's
    GDisplay::Instance().Init(GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), FormatFor(GLua_CheckInt(L, 4)), false);
    return 0;
}

int InitWindow(lua_State* L)
{
    GLua_CheckInt(L, 1);
    GDisplay::Instance().Init(GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), PixelFormat::RGB565(), true);
    return 0;
}

int Release(lua_State*)
{
    GDisplay::Instance().Release();
    return 0;
}

int ClearFrame(lua_State*)
{
    GDisplay::Instance().Clear();
    return 0;
}

int ClearZBufRect(lua_State* L)
{
    GDisplay::Instance().ClearZRect({GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4)});
    return 0;
}

int SetClip(lua_State* L)
{
    GDisplay& display = GDisplay::Instance();
    const GBuffer16& target = display.Target();
    GRect clip{std::max(GLua_CheckInt(L, 1), 0), std::max(GLua_CheckInt(L, 2), 0),
               std::min(GLua_CheckInt(L, 3), target.width), std::min(GLua_CheckInt(L, 4), target.height)};
    // A rectangle turned inside out clips everything away.
    clip.right = std::max(clip.right, clip.left);
    clip.bottom = std::max(clip.bottom, clip.top);
    display.SetClip(clip);
    return 0;
}

int Rgb(lua_State* L)
{
    const auto channel = [L](int arg) { return static_cast<std::uint8_t>(std::clamp(GLua_CheckInt(L, arg), 0, 255)); };
    lua_pushnumber(L, GDisplay::Instance().Format().Pack(channel(1), channel(2), channel(3)));
    return 1;
}

int EnableAlpha(lua_State* L)
{
    GDisplay::Instance().alphaEnabled = luaL_checknumber(L, 1) > 0;
    return 0;
}

int SetMixBack(lua_State* L)
{
    GDisplay::Instance().mixBackIndex = GLua_CheckInt(L, 1);
    return 0;
}

int SaveScreen(lua_State*)
{
    GDraw_SaveScreen();
    return 0;
}

const GLuaFunc kDrawFunctions[] = {
    {"GDraw_InitWindow", InitWindow},
    {"GD_InitFullScreen", InitFullScreen},
    {"GD_Release", Release},
    {"GD_ClearFrame", ClearFrame},
    {"GD_ClearZBuf", ClearFrame},
    {"GD_ClearZBufRect", ClearZBufRect},
    {"GD_SetClip", SetClip},
    {"GDraw_RGB", Rgb},
    {"GD_EnableAlpha", EnableAlpha},
    {"GFX_SetMixBack", SetMixBack},
    {"GD_SaveScreen", SaveScreen},
};

}  // namespace

void GDrawLib_Register(lua_State* L)
{
    GLua_Register(L, kDrawFunctions);
}

const char* GDraw_SaveScreen()
{
    static std::string name;
    name.clear();
    const GDisplay& display = GDisplay::Instance();
    if (!display.IsReady())
        return "";
    for (int n = 0; n <= 9999 && name.empty(); ++n) {
        std::string candidate = GSys_Format("buf_%04d.bmp", n);
        if (!PathResolver::instance().find(candidate))
            name = std::move(candidate);
    }
    GSurface capture;
    capture.CaptureFrom(display.Target());
    if (name.empty() || !capture.SaveBMP(name.c_str()))
        name.clear();
    return name.c_str();
}
