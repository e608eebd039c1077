#include "GSys/World/GAreaLib.h"

#include <cstdint>
#include <lua.hpp>

#include "GSys/Core/GError.h"
#include "GSys/Core/GNumber.h"
#include "GSys/Lua/GLua.h"
#include "GSys/World/GArea.h"
#include "GSys/World/GMap.h"
#include "GSys/World/GWorldView.h"

namespace {

// The area a script names at argument `arg`. The handle 0 means none and is
// passed over in silence; any other number that names no live area is logged.
GArea* Area(lua_State* L, int arg, const char* function)
{
    const double handle = luaL_checknumber(L, arg);
    if (handle == 0)
        return nullptr;
    GArea* area = GAreas::Instance().Find(handle);
    if (!area)
        GSys_Log("%s: %.17g is not an area\n", function, handle);
    return area;
}

float CheckAngle(lua_State* L, int arg)
{
    return GSys_ToFloat(luaL_checknumber(L, arg));
}

int New(lua_State* L)
{
    const GArea* area = GAreas::Instance().New();
    lua_pushnumber(L, area ? area->Handle() : 0);
    return 1;
}

int Delete(lua_State* L)
{
    if (GArea* area = Area(L, 1, "GArea_Delete"))
        GAreas::Instance().Delete(area);
    return 0;
}

int AddPoint(lua_State* L)
{
    GArea* area = Area(L, 1, "GArea_AddPoint");
    if (!area)
        return 0;
    lua_pushnumber(L, area->AddPoint(GLua_CheckInt(L, 2), GLua_CheckInt(L, 3)));
    return 1;
}

int AddPointA(lua_State* L)
{
    GArea* area = Area(L, 1, "GArea_AddPointA");
    if (!area)
        return 0;
    lua_pushnumber(L, area->AddPoint(GLua_CheckInt(L, 2), GLua_CheckInt(L, 3), CheckAngle(L, 4)));
    return 1;
}

// The origin or corner at argument 2, or null.
GAreaPoint* Point(lua_State* L, const char* function)
{
    GArea* area = Area(L, 1, function);
    return area ? area->Point(GLua_CheckInt(L, 2)) : nullptr;
}

int SetPoint(lua_State* L)
{
    if (GAreaPoint* point = Point(L, "GArea_SetPoint")) {
        point->x = GLua_CheckInt(L, 3);
        point->y = GLua_CheckInt(L, 4);
    }
    return 0;
}

int SetPointA(lua_State* L)
{
    if (GAreaPoint* point = Point(L, "GArea_SetPointA")) {
        point->x = GLua_CheckInt(L, 3);
        point->y = GLua_CheckInt(L, 4);
        point->angle = CheckAngle(L, 5);
    }
    return 0;
}

int GetPoint(lua_State* L)
{
    const GAreaPoint* point = Point(L, "GArea_GetPoint");
    if (!point)
        return 0;
    lua_pushnumber(L, point->x);
    lua_pushnumber(L, point->y);
    return 2;
}

int GetAng(lua_State* L)
{
    const GAreaPoint* point = Point(L, "GArea_GetAng");
    if (!point)
        return 0;
    lua_pushnumber(L, point->angle);
    return 1;
}

int SetAng(lua_State* L)
{
    if (GAreaPoint* point = Point(L, "GArea_SetAng"))
        point->angle = CheckAngle(L, 3);
    return 0;
}

int FindPoint(lua_State* L)
{
    const GArea* area = Area(L, 1, "GArea_FindPoint");
    if (!area)
        return 0;
    lua_pushnumber(L, area->FindPoint(GLua_CheckInt(L, 2), GLua_CheckInt(L, 3)));
    return 1;
}

int DeletePoint(lua_State* L)
{
    if (GArea* area = Area(L, 1, "GArea_DeletePoint"))
        area->DeletePoint(GLua_CheckInt(L, 2));
    return 0;
}

int GetPCount(lua_State* L)
{
    const GArea* area = Area(L, 1, "GArea_GetPCount");
    if (!area)
        return 0;
    lua_pushnumber(L, area->Count());
    return 1;
}

int IsInside(lua_State* L)
{
    const GArea* area = Area(L, 1, "GArea_IsInside");
    if (!area)
        return 0;
    GLua_PushBool(L, area->IsInside(GLua_CheckInt(L, 2), GLua_CheckInt(L, 3)));
    return 1;
}

int Copy(lua_State* L)
{
    GArea* target = Area(L, 1, "GArea_Copy");
    const GArea* source = Area(L, 2, "GArea_Copy");
    if (target && source)
        target->CopyFrom(*source, GLua_CheckInt(L, 3));
    return 0;
}

int FillWalkMap(lua_State* L)
{
    if (const GArea* area = Area(L, 1, "GArea_FillWalkMap"))
        area->FillWalkMap(GMap::Instance(), GLua_CheckInt(L, 2));
    return 0;
}

int Draw(lua_State* L)
{
    const GArea* area = Area(L, 1, "GArea_Draw");
    if (area)
        GWorldView::DrawArea(*area, GLua_CheckInt(L, 2), GLua_CheckInt(L, 3),
                             static_cast<std::uint32_t>(GLua_CheckInt(L, 4)));
    return 0;
}

const GLuaFunc kAreaFunctions[] = {
    {"GArea_New", New, "() -> area", "A new empty area."},
    {"GArea_Delete", Delete, "(area)", "Frees the area."},
    {"GArea_AddPoint", AddPoint, "(area, x, y) -> index", "Adds a corner."},
    {"GArea_AddPointA", AddPointA, "(area, x, y, angle) -> index", "Adds a corner facing the angle."},
    {"GArea_SetPoint", SetPoint, "(area, index, x, y)", "Moves a corner (index -2: the area's origin)."},
    {"GArea_SetPointA", SetPointA, "(area, index, x, y, angle)", "Moves and turns a corner (index -2: the origin)."},
    {"GArea_GetPoint", GetPoint, "(area, index) -> x, y",
     "Where a corner (or the origin, -2) is; nothing for a bad index."},
    {"GArea_GetAng", GetAng, "(area, index) -> angle",
     "A corner's angle (or the origin's, -2); nothing for a bad index."},
    {"GArea_SetAng", SetAng, "(area, index, angle)", "Turns a corner (or the origin, -2)."},
    {"GArea_FindPoint", FindPoint, "(area, x, y) -> index", "The first corner within 3 pixels of (x, y)."},
    {"GArea_DeletePoint", DeletePoint, "(area, index)", "Removes a corner."},
    {"GArea_GetPCount", GetPCount, "(area) -> count", "Number of corners."},
    {"GArea_IsInside", IsInside, "(area, x, y) -> 1 or 0", "Whether the point lies inside the area."},
    {"GArea_Copy", Copy, "(target, source, d)", "The target becomes a copy of the source moved by d in x and y."},
    {"GArea_FillWalkMap", FillWalkMap, "(area, value)", "Sets the walk-map cells inside the area to the value."},
    {"GArea_Draw", Draw, "(area, ox, oy, colour)", "Draws the area's outline and corners moved by (ox, oy)."},
};

}  // namespace

void GArea_Register(lua_State* L)
{
    GLua_Register(L, kAreaFunctions);
}
