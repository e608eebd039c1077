#include "GSys/World/GMapLib.h"

#include <cstdint>
#include <lua.hpp>
#include <optional>
#include <string>

#include "GSys/Core/GError.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "GSys/World/GMap.h"
#include "GSys/World/GWorldView.h"

namespace {

constexpr int kShiftKey = 16;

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

// Entry k of a script's colour table: {red, green, blue}, each number
// truncated to a byte.
std::optional<GMapColour> ScriptColour(const char* table, int k)
{
    if (!LuaIsTrue(table))
        return std::nullopt;
    const std::string entry = std::string(table) + "." + std::to_string(k) + ".";
    const auto channel = [&](int i) {
        return static_cast<std::uint8_t>(GLua_ToInt(LuaGetNumber((entry + std::to_string(i)).c_str())));
    };
    return GMapColour{channel(1), channel(2), channel(3)};
}

int Load(lua_State* L)
{
    Map().Load(luaL_checkstring(L, 1));
    Map().ReadColours(ScriptColour);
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

int Draw(lua_State* L)
{
    GWorldView::DrawMap(Map(), GLua_CheckInt(L, 1), GLua_CheckInt(L, 2), GLua_CheckInt(L, 3));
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
    Map().ZeroGrid();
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
    {"GMap_Load", Load, "(path)", "Reads a walk map (.map), loose or packed."},
    {"GMap_Save", Save, "(path) -> 1, 0 or nil",
     "Writes the walk map to disk whole: 1 written, 0 the file already held it, nil not written."},
    {"GMap_Draw", Draw, "(ox, oy, z)",
     "Draws the walk map, the walkers and their paths over the frame, moved by (ox, oy)."},
    {"GMap_GetW", GetW, "() -> width", "Width in cells."},
    {"GMap_GetH", GetH, "() -> height", "Height in cells."},
    {"GMap_GetSize", GetSize, "() -> pixels", "Side of a cell in pixels (8)."},
    {"GMap_GetPtr", GetPtr, "() -> address", "Address of the cells, for native callers."},
    {"GMap_GetPoint", GetPoint, "(x, y) -> value", "A cell's value; -1 outside the map."},
    {"GMap_SetPoint", SetPoint, "(x, y, value)", "Sets a cell (outside the map: nothing)."},
    {"GMap_GetFromPix", GetFromPix, "(px, py) -> value", "The value of the cell under a level pixel."},
    {"GMap_SetFromPix", SetFromPix, "(px, py, value)", "Sets the cell under a level pixel."},
    {"GMap_MarkRad", MarkRad, "(x, y, radius, value)", "Paints a filled disc of cells."},
    {"GMap_Fill", Fill, "(x, y, value)", "Flood-fills the region of equal cells around (x, y)."},
    {"GMap_Clear", Clear, "()", "Makes every cell ground (1)."},
    {"GMap_Reset", Reset, "()", "An empty 100 x 100 map; the walkers stay."},
    {"GMap_Resize", Resize, "(pw, ph)", "Sizes the map for a level of pw x ph pixels; a new size empties it."},
    {"GMap_RayTest", RayTest, "(px1, py1, px2, py2, height) -> 1 or 0",
     "Whether a line of sight at that height passes between two level pixels."},
    {"GMap_ConvertAll", ConvertAll, "()", "Converts every level's walk map once to cells of 8 pixels."},
    {"GMap_WONew", WONew, "(radius) -> walker", "A new walker of that radius in pixels."},
    {"GMap_WODelete", WODelete, "(walker)", "Removes a walker."},
    {"GMap_WOSetRadius", WOSetRadius, "(walker, radius)", "Sets a walker's radius in pixels."},
    {"GMap_WOUpdate", WOUpdate, "(walker, px, py) -> 1 or 0",
     "Tells where the walker stands; 1 when its path was searched anew around another walker."},
    {"GMap_WOFindPath", WOFindPath, "(walker, px1, py1, px2, py2)",
     "Searches the walker's path between two level pixels (A*)."},
    {"GMap_WOGetPathPoint", WOGetPathPoint, "(walker, index) -> px, py",
     "A point of the walker's path; -1, -1 out of range."},
    {"GMap_WONeedTurn", WONeedTurn, "(walker, index, angle, step) -> 1 or 0",
     "Whether the path after that point leads away from the angle."},
    {"GMap_WOSetGlobalCost", WOSetGlobalCost, "(cost)", "Extra cost of a cell another walker holds."},
};

}  // namespace

void GMap_Register(lua_State* L)
{
    GMap::Instance().ZeroGrid();
    GLua_Register(L, kMapFunctions);
}
