#include "GSys/World/GMapLib.h"

#include <algorithm>
#include <cstdint>
#include <lua.hpp>
#include <string>

#include "GSys/Core/GError.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/World/GMap.h"

namespace {

constexpr int kShiftKey = 16;
// Drawing offsets are kept within this, so that no screen position overflows.
constexpr int kMaxOffset = 1 << 30;

GMap& Map()
{
    return GMap::Instance();
}

int CheckCell(lua_State* L, int arg)
{
    return GMap::ToCell(GLua_CheckInt(L, arg));
}

// The walker a script names. The handle 0 means none and is passed over in
// silence; any other number that names no live walker is logged.
GMapWO* Walker(lua_State* L, const char* function)
{
    const double handle = luaL_checknumber(L, 1);
    if (handle == 0)
        return nullptr;
    GMapWO* walker = Map().FindWalker(handle);
    if (!walker)
        GSys_Log("%s: %.17g is not a walker\n", function, handle);
    return walker;
}

// Entry k of a colour table such as MapColGround: {red, green, blue}, each
// number truncated to a byte.
GMapColour ScriptColour(const char* table, int k)
{
    const std::string entry = std::string(table) + "." + std::to_string(k) + ".";
    const auto channel = [&](int i) {
        return static_cast<std::uint8_t>(GLua_ToInt(LuaGetNumber((entry + std::to_string(i)).c_str())));
    };
    return {channel(1), channel(2), channel(3)};
}

// The colours a game may set in MapColGround (values 1..9) and
// MapColNoEntry (no entry and heights, from 0), read on the first load.
void ReadColours()
{
    if (LuaIsTrue("MapColGround"))
        for (int k = 1; k <= GMap::kGroundColours; ++k)
            Map().SetGroundColour(k, ScriptColour("MapColGround", k));
    if (LuaIsTrue("MapColNoEntry"))
        for (int k = 1; k <= GMap::kNoEntryColours; ++k)
            Map().SetNoEntryColour(k - 1, ScriptColour("MapColNoEntry", k));
    Map().SetColoursLoaded();
}

int Load(lua_State* L)
{
    Map().Load(luaL_checkstring(L, 1));
    if (!Map().ColoursLoaded())
        ReadColours();
    return 0;
}

// Answers 1 when the file was written, 0 when it already held the map, nil
// when it could not be written.
int Save(lua_State* L)
{
    bool written = false;
    if (!Map().Save(luaL_checkstring(L, 1), &written))
        return 0;
    lua_pushnumber(L, written ? 1 : 0);
    return 1;
}

std::uint32_t Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return static_cast<std::uint32_t>(blue) << 16 | static_cast<std::uint32_t>(green) << 8 | red;
}

// The cells on screen as small squares in their colours, each walker's path
// and cell and radius, and a height marker under the mouse.
int Draw(lua_State* L)
{
    const int ox = std::clamp(GLua_CheckInt(L, 1), -kMaxOffset, kMaxOffset);
    const int oy = std::clamp(GLua_CheckInt(L, 2), -kMaxOffset, kMaxOffset);
    const std::int64_t z = GLua_CheckInt(L, 3);
    const GMap& map = Map();
    GDisplay& display = GDisplay::Instance();
    if (!map.HasGrid() || !display.IsReady())
        return 0;
    constexpr int s = GMap::kCellSize;
    const int cx = ox + s / 2, cy = oy + s / 2;
    const int x0 = std::max(0, 2 - cx / s), x1 = std::min(map.Width(), (display.BackBuffer().width - cx) / s);
    const int y0 = std::max(0, 1 - cy / s), y1 = std::min(map.Height(), (display.BackBuffer().height - cy) / s);
    const PixelFormat& format = display.Format();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const GMapColour colour = map.CellColour(map.Get(x, y));
            display.Box(cx + x * s, cy + y * s, s - 6, format.Pack(colour.red, colour.green, colour.blue));
        }
    }
    const auto centre = [&](GCell cell) { return GCell{cx + cell.x * s, cy + cell.y * s}; };
    for (const GMapWO* walker : map.Walkers()) {
        for (int i = 0; i < walker->PathLength(); ++i) {
            const GCell at = centre(walker->PathCell(i));
            display.Box(at.x, at.y, s - 5, format.Pack(180, 80, 80));
        }
        const GCell at = centre(walker->Position());
        display.Box(at.x, at.y, s - 5, format.Pack(220, 220, 80));
        display.Circle(at.x, at.y, walker->Radius(), 1, Rgb(220, 220, 80));
    }
    const GMouse& mouse = GMouse::Instance();
    const auto bottom = std::clamp<std::int64_t>(mouse.Y() + (100 - z) * 10, -kMaxOffset, kMaxOffset);
    display.Line(mouse.X(), mouse.Y(), mouse.X(), static_cast<int>(bottom), 1, Rgb(255, 255, 0));
    return 0;
}

int GetW(lua_State* L)
{
    lua_pushnumber(L, Map().Width());
    return 1;
}

int GetH(lua_State* L)
{
    lua_pushnumber(L, Map().Height());
    return 1;
}

int GetSize(lua_State* L)
{
    lua_pushnumber(L, GMap::kCellSize);
    return 1;
}

int GetPtr(lua_State* L)
{
    lua_pushnumber(L, static_cast<double>(reinterpret_cast<std::uintptr_t>(Map().Cells())));
    return 1;
}

int GetPoint(lua_State* L)
{
    lua_pushnumber(L, Map().Get(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2)));
    return 1;
}

int SetPoint(lua_State* L)
{
    Map().Set(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3));
    return 0;
}

int GetFromPix(lua_State* L)
{
    lua_pushnumber(L, Map().Get(CheckCell(L, 1), CheckCell(L, 2)));
    return 1;
}

int SetFromPix(lua_State* L)
{
    Map().Set(CheckCell(L, 1), CheckCell(L, 2), GLua_CheckInt(L, 3));
    return 0;
}

int MarkRad(lua_State* L)
{
    Map().MarkRad(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), GLua_CheckInt(L, 4),
                  GKeyboard::Instance().IsDown(kShiftKey));
    return 0;
}

int Fill(lua_State* L)
{
    Map().Fill(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3));
    return 0;
}

int Clear(lua_State*)
{
    Map().Clear();
    return 0;
}

int Reset(lua_State*)
{
    Map().Reset();
    return 0;
}

int Resize(lua_State* L)
{
    Map().Resize(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2));
    return 0;
}

int RayTest(lua_State* L)
{
    GLua_PushBool(L, Map().RayTest(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3),
                                   GLua_CheckInt(L, 4), GLua_CheckInt(L, 5)));
    return 1;
}

int ConvertAll(lua_State*)
{
    GMap::ConvertAll();
    return 0;
}

int WONew(lua_State* L)
{
    const GMapWO* walker = Map().NewWalker(GLua_CheckInt(L, 1));
    lua_pushnumber(L, walker ? walker->Handle() : 0);
    return 1;
}

int WODelete(lua_State* L)
{
    if (GMapWO* walker = Walker(L, "GMap_WODelete"))
        Map().DeleteWalker(walker);
    return 0;
}

int WOSetRadius(lua_State* L)
{
    if (GMapWO* walker = Walker(L, "GMap_WOSetRadius"))
        walker->SetRadius(GLua_CheckInt(L, 2));
    return 0;
}

int WOUpdate(lua_State* L)
{
    GMapWO* walker = Walker(L, "GMap_WOUpdate");
    if (!walker)
        return 0;
    GLua_PushBool(L, Map().UpdateWalker(*walker, GLua_CheckInt(L, 2), GLua_CheckInt(L, 3)));
    return 1;
}

int WOFindPath(lua_State* L)
{
    if (GMapWO* walker = Walker(L, "GMap_WOFindPath"))
        Map().FindPath(*walker, {CheckCell(L, 2), CheckCell(L, 3)}, {CheckCell(L, 4), CheckCell(L, 5)});
    return 0;
}

int WOGetPathPoint(lua_State* L)
{
    const GMapWO* walker = Walker(L, "GMap_WOGetPathPoint");
    if (!walker)
        return 0;
    const GCell point = walker->PathPoint(GLua_CheckInt(L, 2)).value_or(GCell{-1, -1});
    lua_pushnumber(L, point.x);
    lua_pushnumber(L, point.y);
    return 2;
}

int WONeedTurn(lua_State* L)
{
    const GMapWO* walker = Walker(L, "GMap_WONeedTurn");
    if (!walker)
        return 0;
    const auto turn = walker->NeedTurn(GLua_CheckInt(L, 2), luaL_checknumber(L, 3), luaL_checknumber(L, 4));
    if (!turn)
        return 0;
    GLua_PushBool(L, *turn);
    return 1;
}

int WOSetGlobalCost(lua_State* L)
{
    Map().SetHeldCost(GLua_CheckInt(L, 1));
    return 0;
}

const GLuaFunc kMapFunctions[] = {
    {"GMap_Load", Load},
    {"GMap_Save", Save},
    {"GMap_Draw", Draw},
    {"GMap_GetW", GetW},
    {"GMap_GetH", GetH},
    {"GMap_GetSize", GetSize},
    {"GMap_GetPtr", GetPtr},
    {"GMap_GetPoint", GetPoint},
    {"GMap_SetPoint", SetPoint},
    {"GMap_GetFromPix", GetFromPix},
    {"GMap_SetFromPix", SetFromPix},
    {"GMap_MarkRad", MarkRad},
    {"GMap_Fill", Fill},
    {"GMap_Clear", Clear},
    {"GMap_Reset", Reset},
    {"GMap_Resize", Resize},
    {"GMap_RayTest", RayTest},
    {"GMap_ConvertAll", ConvertAll},
    {"GMap_WONew", WONew},
    {"GMap_WODelete", WODelete},
    {"GMap_WOSetRadius", WOSetRadius},
    {"GMap_WOUpdate", WOUpdate},
    {"GMap_WOFindPath", WOFindPath},
    {"GMap_WOGetPathPoint", WOGetPathPoint},
    {"GMap_WONeedTurn", WONeedTurn},
    {"GMap_WOSetGlobalCost", WOSetGlobalCost},
};

}  // namespace

void GMap_Register(lua_State* L)
{
    GMap::Instance().Reset();
    GLua_Register(L, kMapFunctions);
}
