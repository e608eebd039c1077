/*
 * Binds the drawing calls to Lua: setting up the display, clearing, clipping, packing colours,
 * shapes, text, weather effects, screenshots and surfaces that scripts make and draw into. A
 * script holds a surface as a number made from its address, and every use looks that number up
 * among the live surfaces, so a deleted or invented handle finds nothing. GDraw_PlayFilm loads a
 * film through the cache and advances it at 30 ticks a second until it ends or a key skips it.
 * GDrawLib_Shutdown puts drawing back on the back buffer before it frees the surfaces.
 */
#include "GSys/GDraw/GDrawLib.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdint>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "GSys/GCommon/GCache.h"
#include "GSys/GDraw/GDisplay.h"
#include "GSys/GDraw/GSpr.h"
#include "GSys/GDraw/GSurfAVI.h"
#include "GSys/GFile/GPack.h"
#include "GSys/GInput.h"
#include "GSys/GMem.h"
#include "GSys/GTimer.h"
#include "GSys/GDraw/GSurface.h"
#include "GSys/GDraw/GWeather.h"
#include "GSys/GError.h"
#include "GSys/GException.h"
#include "GSys/GLua.h"
#include "platform/BufferPainter.h"
#include "platform/PathResolver.h"

namespace {

GDisplay& Display()
{
    return GDisplay::Instance();
}

// A picture made by GD_CreateSurface to draw into.
struct RenderSurface {
    std::vector<std::uint16_t> pixels;
    GBuffer16 buffer;
};

// Owns every script surface. Each one sits behind a unique_ptr, so its address, which is its
// handle, stays fixed while the vector grows.
std::vector<std::unique_ptr<RenderSurface>>& Surfaces()
{
    static std::vector<std::unique_ptr<RenderSurface>> surfaces;
    return surfaces;
}

// The live surface a script handle names, or null.
RenderSurface* SurfaceAt(lua_State* L, int arg)
{
    const auto handle = static_cast<std::uintptr_t>(luaL_checknumber(L, arg));
    for (const auto& surface : Surfaces())
        if (reinterpret_cast<std::uintptr_t>(surface.get()) == handle)
            return surface.get();
    return nullptr;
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
        // The text is copied onto the Lua stack here, so it outlives `e`.
        lua_pushstring(L, e.text());
        return false;
    }
}

// -1 keeps the window the display already has; any other number is taken as the window's handle.
std::uintptr_t WindowArg(lua_State* L, int arg)
{
    const double window = luaL_checknumber(L, arg);
    return window == -1 ? Display().Window() : static_cast<std::uintptr_t>(window);
}

int InitWindow(lua_State* L)
{
    const std::uintptr_t window = WindowArg(L, 1);
    const int width = GLua_CheckInt(L, 2), height = GLua_CheckInt(L, 3);
    // A window always uses 5-6-5 pixels; only full screen lets the script pick the layout.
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

// Does nothing; it is there so that scripts calling it find it.
int OnMove(lua_State*)
{
    return 0;
}

int SetGamma(lua_State* L)
{
    Display().SetGamma(static_cast<float>(luaL_checknumber(L, 1)));
    return 0;
}

// Clear, show, clear again: the cleared picture goes on screen, and the buffer the next frame is
// drawn into starts cleared as well.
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

// Arguments are left, top, right and bottom, clamped to the target. On a 640x480 target, (-10, 5,
// 900, 3) becomes left 0, top 5, right 640 and bottom 5, which is an empty clip.
int SetClip(lua_State* L)
{
    const GBuffer16& target = Display().Target();
    GRect clip{std::max(GLua_CheckInt(L, 1), 0), std::max(GLua_CheckInt(L, 2), 0),
               std::min(GLua_CheckInt(L, 3), target.width), std::min(GLua_CheckInt(L, 4), target.height)};
    // A rectangle turned inside out clips everything away.
    clip.right = std::max(clip.right, clip.left);
    clip.bottom = std::max(clip.bottom, clip.top);
    Display().SetClip(clip);
    return 0;
}

// Channels outside 0..255 are clamped, so 300 gives 255 and -4 gives 0.
std::uint8_t Channel(lua_State* L, int arg)
{
    return static_cast<std::uint8_t>(std::clamp(GLua_CheckInt(L, arg), 0, 255));
}

int Rgb(lua_State* L)
{
    lua_pushnumber(L, Display().Format().Pack(Channel(L, 1), Channel(L, 2), Channel(L, 3)));
    return 1;
}

// Red goes in the low byte: (1, 2, 3) gives 1 + 512 + 196608 = 197121.
int Rgb24(lua_State* L)
{
    lua_pushnumber(L, Channel(L, 1) + Channel(L, 2) * 256 + Channel(L, 3) * 65536);
    return 1;
}

// Only the low 24 bits are kept, so a value with bits set above them packs to the same colour.
std::uint32_t ColourArg(lua_State* L, int arg)
{
    return static_cast<std::uint32_t>(GLua_CheckInt(L, arg)) & 0xFFFFFF;
}

int DrawRect(lua_State* L)
{
    const GRect rect{GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4)};
    const int pen = GLua_CheckInt(L, 5);
    const std::uint32_t colour = ColourArg(L, 6);
    // The last flag is on only when the script passes exactly 1.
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

// The ground plane seen by the game's camera: turned 0.785394 rad about
// the vertical axis, then tilted by -0.610862 rad.
void GridPoint(double gx, double gz, int& sx, int& sy)
{
    // sin(tilt) is about -0.5736, so sy is z times 0.5736. The grid point (16, 0) comes out at x =
    // z = 11.31, giving sx 11 and sy 6, since the cast truncates toward zero.
    const double turn = 0.785394, tilt = -0.610862;
    const double x = gx * std::cos(turn) - gz * std::sin(turn);
    const double z = gx * std::sin(turn) + gz * std::cos(turn);
    sx = static_cast<int>(x);
    sy = static_cast<int>(-z * std::sin(tilt));
}

// Lines every 16 units starting at -500. One loop draws both families and runs up to the larger
// far edge, with each family stopping at its own edge.
int DrawGrid(lua_State*)
{
    const GRect& clip = Display().Clip();
    const int farX = clip.right + 200, farZ = clip.bottom;
    constexpr std::uint32_t kGridColour = 200 + 200 * 256 + 100 * 65536;
    for (int g = -500; g <= std::max(farX, farZ); g += 16) {
        int x1, y1, x2, y2;
        if (g <= farX) {
            GridPoint(g, -500, x1, y1);
            GridPoint(g, farZ, x2, y2);
            Display().Line(x1, y1, x2, y2, 1, kGridColour);
        }
        if (g <= farZ) {
            GridPoint(-500, g, x1, y1);
            GridPoint(farX, g, x2, y2);
            Display().Line(x1, y1, x2, y2, 1, kGridColour);
        }
    }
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
    GDraw_WrappedText(x, y, std::string_view(text, length), colour, perLine);
    return 0;
}

// Pushes two results, the width and then the height.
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
    Display().mixBackIndex = GLua_CheckInt(L, 1);
    return 0;
}

int CreateSurface(lua_State* L)
{
    const int width = GLua_CheckInt(L, 1), height = GLua_CheckInt(L, 2);
    // Zero is the handle for a failed call: a side of zero or less, or more than 64 << 20
    // (67108864) pixels.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > (64ll << 20)) {
        lua_pushnumber(L, 0);
        return 1;
    }
    auto surface = std::make_unique<RenderSurface>();
    surface->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    surface->buffer = {surface->pixels.data(), width, height, width};
    lua_pushnumber(L, static_cast<double>(reinterpret_cast<std::uintptr_t>(surface.get())));
    Surfaces().push_back(std::move(surface));
    return 1;
}

int DeleteSurface(lua_State* L)
{
    RenderSurface* surface = SurfaceAt(L, 1);
    if (!surface)
        return 0;
    // Drawing never goes on into a deleted picture.
    if (Display().Target().pixels == surface->buffer.pixels)
        Display().SetDefaultRenderTarget();
    auto& surfaces = Surfaces();
    // The search cannot miss, because SurfaceAt has just found the surface in this same list.
    surfaces.erase(std::find_if(surfaces.begin(), surfaces.end(), [&](const auto& s) { return s.get() == surface; }));
    return 0;
}

int SetRenderSurface(lua_State* L)
{
    if (RenderSurface* surface = SurfaceAt(L, 1))
        Display().SetRenderTarget(surface->buffer);
    return 0;
}

int SetDefaultRenderSurface(lua_State*)
{
    Display().SetDefaultRenderTarget();
    return 0;
}

int PutSurfaceXY(lua_State* L)
{
    // The coordinates are checked before the handle, so a bad coordinate raises a script error
    // even when the handle is unknown.
    const int x = GLua_CheckInt(L, 2), y = GLua_CheckInt(L, 3);
    const RenderSurface* surface = SurfaceAt(L, 1);
    if (!surface || !Display().IsReady())
        return 0;
    const GBuffer16& target = Display().Target();
    const GRect& clip = Display().Clip();
    // The surface's rectangle cut to the clip. With x = -10, a surface 100 wide and the clip
    // running from 0 to 640, the area spans 0 to 90 and each row is copied from source column 10.
    const GRect area{std::max(x, clip.left), std::max(y, clip.top), std::min(x + surface->buffer.width, clip.right),
                     std::min(y + surface->buffer.height, clip.bottom)};
    for (int row = area.top; row < area.bottom; ++row)
        std::copy_n(surface->buffer.Row(row - y) + (area.left - x), std::max(area.Width(), 0), target.Row(row) + area.left);
    return 0;
}

int SaveScreen(lua_State*)
{
    GDraw_SaveScreen();
    return 0;
}

int SaveScreenEx(lua_State* L)
{
    const int width = GLua_CheckInt(L, 1), height = GLua_CheckInt(L, 2);
    const char* path = luaL_checkstring(L, 3);
    GDraw_SaveScreenEx(width, height, path);
    return 0;
}

int PlayAVI(lua_State* L)
{
    GDraw_PlayFilm(luaL_checkstring(L, 1));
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
    {"GDraw_InitWindow", InitWindow},
    {"GD_InitFullScreen", InitFullScreen},
    {"GD_Release", Release},
    {"GDraw_Flip", Flip},
    {"GDraw_ShowStats", ShowStats},
    {"GDraw_OnSize", OnSize},
    {"GDraw_OnMove", OnMove},
    {"GD_SetGamma", SetGamma},
    {"GD_ClearScreen", ClearScreen},
    {"GD_ClearFrame", ClearFrame},
    {"GD_ClearZBuf", ClearFrame},
    {"GD_ClearZBufRect", ClearZBufRect},
    {"GD_SetClip", SetClip},
    {"GDraw_RGB", Rgb},
    {"GDraw_RGB24", Rgb24},
    {"GDraw_DrawRect", DrawRect},
    {"GDraw_DrawCircle", DrawCircle},
    {"GDraw_DrawGrid", DrawGrid},
    {"GDraw_Text", Text},
    {"GDraw_WText", WrappedText},
    {"GD_TextSize", TextSize},
    {"GD_EnableAlpha", EnableAlpha},
    {"GFX_SetMixBack", SetMixBack},
    {"GD_CreateSurface", CreateSurface},
    {"GD_DeleteSurface", DeleteSurface},
    {"GD_SetRenderSurface", SetRenderSurface},
    {"GD_SetDefaultRenderSurface", SetDefaultRenderSurface},
    {"GD_PutSurfaceXY", PutSurfaceXY},
    {"GD_SaveScreen", SaveScreen},
    {"GD_SaveScreenEx", SaveScreenEx},
    {"GD_PlayAVI", PlayAVI},
    {"GD_RainFX_Set", RainSet},
    {"GD_RainFX_Update", RainUpdate},
    {"GD_RainFX_Draw", RainDraw},
    {"GD_SnowFX_Update", SnowUpdate},
    {"GD_SnowFX_Draw", SnowDraw},
};

}  // namespace

void GDrawLib_Register(lua_State* L)
{
    GLua_Register(L, kDrawFunctions);
}

// The target goes back to the back buffer first, so the display is not left pointing at pixels
// that clear() frees.
void GDrawLib_Shutdown()
{
    Display().SetDefaultRenderTarget();
    Surfaces().clear();
    GWeather::Instance().Reset();
}

void GDraw_WrappedText(int x, int y, std::string_view text, std::uint32_t colour, int perLine)
{
    // A line ends at the last space before it grows past perLine characters.
    const std::size_t limit = perLine > 0 ? static_cast<std::size_t>(perLine) : text.size() + 1;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start, lastSpace = std::string_view::npos;
        while (end < text.size() && end - start < limit) {
            if (text[end] == ' ')
                lastSpace = end;
            ++end;
        }
        // With no space in reach, the line is cut at the limit itself. For "ab cd ef" with perLine
        // 5, the first scan stops at 5 with the last space at 2, so "ab" is drawn, the next line
        // starts at 3, and "cd ef" reaches the end unbroken.
        if (end < text.size() && lastSpace != std::string_view::npos)
            end = lastSpace;
        const std::string_view line = text.substr(start, end - start);
        // The shadow goes first, 2 pixels down and right in colour 0, so the text itself is drawn
        // over it; each line is 20 pixels below the last.
        Display().ColourText(x + 2, y + 2, line, 0);
        Display().ColourText(x, y, line, colour);
        start = end < text.size() && text[end] == ' ' ? end + 1 : end;
        y += 20;
    }
}

// Saves to the first name from buf_0000.bmp to buf_9999.bmp that PathResolver does not find.
// Returns that name, or an empty string when the save fails or every name is taken.
std::string GDraw_SaveScreen()
{
    if (!Display().IsReady())
        return {};
    for (int n = 0; n <= 9999; ++n) {
        std::string name = GSys_Format("buf_%04d.bmp", n);
        if (PathResolver::instance().find(name))
            continue;
        GSurface capture;
        capture.CaptureFrom(Display().Target());
        return capture.SaveBMP(name.c_str()) ? name : std::string();
    }
    return {};
}

bool GDraw_SaveScreenEx(int width, int height, const char* path)
{
    if (!Display().IsReady())
        return false;
    GSurface capture;
    capture.CaptureFrom(Display().Target());
    capture.Resize(width, height);
    const std::string name = path;
    // Only a name ending in exactly ".png" in lower case is saved as PNG, through the path
    // resolved for writing. The resolver's cache is then invalidated so the new file can be found;
    // any other name goes to SaveBMP as given.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        const std::string real = PathResolver::instance().forWrite(path).string();
        PathResolver::instance().invalidate();
        return SavePng(capture.Pixels(), capture.Width(), capture.Height(), capture.Width(),
                       Display().Format().Is565(), real.c_str());
    }
    return capture.SaveBMP(path);
}

void GDraw_PlayFilm(const char* path)
{
    GDisplay& display = Display();
    // The screen is cleared before the name is checked, so even a call that plays nothing leaves a
    // cleared display.
    display.Clear();
    display.Flip();
    display.Clear();
    const std::string lower = GPack_Lower(path);
    // The extension may appear anywhere in the lower-cased path, not only at its end.
    if (lower.find(".avi") == std::string::npos && lower.find(".flm") == std::string::npos)
        return;
    const int index = GCache::Instance().Register(path, [] { return static_cast<CacheObj*>(G_NEW(GSpr)); }, nullptr,
                                                 true, false);
    // A failed Register gives -1, and Get(-1) gives null, which ends the call below.
    CacheObj* entry = GCache::Instance().Get(index);
    GSpr* sprite = entry && entry->IsSprite() ? static_cast<GSpr*>(entry) : nullptr;
    GSurface* frame = sprite ? sprite->GetFrame(0, 0) : nullptr;
    if (!frame || !frame->IsVideo())
        return;
    auto* film = static_cast<GSurfAVI*>(frame);
    GTimer& timer = GTimer::Instance();
    const double previousRate = timer.Rate();
    // 30 matches GSurfAVI's kTicksPerSecond, so the logic count can go straight to Advance; the
    // earlier rate is restored when the film ends.
    timer.Setup(30);
    // Escape, Space or Enter held ends the film early.
    const auto skipped = [] {
        const GKeyboard& keys = GKeyboard::Instance();
        return keys.IsDown(27) || keys.IsDown(32) || keys.IsDown(13);
    };
    for (;;) {
        display.PumpEvents();
        timer.Update();
        const int ticks = timer.LogicCount();
        if (ticks < 1) {
            // A short sleep while no tick is due keeps the loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // Advance returns true once the last frame is due and does not show it, so the loop ends
        // without another Put.
        if (film->Advance(ticks) || skipped())
            break;
        film->Put((display.Target().width - film->Width()) / 2, (display.Target().height - film->Height()) / 2, 0,
                  nullptr, true, 50);
        display.Flip();
    }
    // Frees the decoded film but keeps the cache entry, so playing the same path again reuses its
    // index and loads it anew.
    entry->Evict();
    display.SetDefaultRenderTarget();
    timer.Setup(previousRate);
}
