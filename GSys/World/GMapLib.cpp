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
    GMap::Instance().ZeroGrid();
    GLua_Register(L, kMapFunctions);
}
