#include "GSys/Pictures/GSurfBZLib.h"

#include <lua.hpp>

#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurfBZ.h"

namespace {

// The depth raster's flags, [row mod 8][column mod 8] row by row: a
// checkerboard unless the script's "ZRasterTab" gives them (at most 64).
std::array<int, 64> ZRasterFlags(lua_State* L)
{
    std::array<int, 64> flags;
    for (int i = 0; i < 64; ++i)
        flags[i] = (i / 8 + i % 8) % 2 == 0;
    const int top = LuaPushPath("ZRasterTab");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        for (int i = 0; i < 64 && lua_next(L, -2); ++i) {
            flags[i] = GLua_ToInt(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return flags;
}

// What the game's scripts set for backgrounds, read when one loads.
GBackgroundSettings ScriptSettings()
{
    GBackgroundSettings settings;
    settings.mapped = LuaGetNumber("bug.background_mapping") == 1;
    settings.zraster = LuaGetNumber("bug.zraster") == 1;
    if (settings.zraster && GLua_State())
        settings.zrasterFlags = ZRasterFlags(GLua_State());
    return settings;
}

int MakeBZ(lua_State* L)
{
    const char* background = luaL_checkstring(L, 1);
    const char* depth = luaL_checkstring(L, 2);
    const auto zScale = GSys_ToFloat(luaL_checknumber(L, 3));
    const char* out = luaL_checkstring(L, 4);
    GSurfBZ::Make(background, depth, zScale, out);
    return 0;
}

int LoadBackground(lua_State* L)
{
    const GSurfBZ* background = GSurfBZ::LoadBackground(luaL_checkstring(L, 1));
    lua_pushnumber(L, background ? background->Index() : -1);
    lua_pushnumber(L, background ? background->Width() : 0);
    lua_pushnumber(L, background ? background->Height() : 0);
    return 3;
}

int PutBackground(lua_State* L)
{
    const int index = GLua_CheckInt(L, 1);
    const int x = GLua_CheckInt(L, 2);
    const int y = GLua_CheckInt(L, 3);
    const bool showDepth = GLua_ToInt(luaL_optnumber(L, 4, 0)) != 0;
    GSurfBZ::PutBackground(index, x, y, showDepth);
    return 0;
}

int Scroll(lua_State* L)
{
    GSurfBZ::Scroll(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2));
    return 0;
}

int SetZS(lua_State* L)
{
    GDisplay::Instance().zsFactor = GSys_ToFloat(luaL_checknumber(L, 1));
    return 0;
}

int EnableSceneZTest(lua_State* L)
{
    GDisplay::Instance().sceneZTest = GLua_CheckInt(L, 1) != 0;
    return 0;
}

int EnableFlatZ(lua_State* L)
{
    GDisplay::Instance().flatZ = GLua_CheckInt(L, 1) != 0;
    return 0;
}

const GLuaFunc kSurfBZFunctions[] = {
    {"GFX_MakeBZ", MakeBZ, "(picture, depth, scale, output)",
     "Builds a background with depth (.bgz) from a picture and its depth picture, depth scaled by the factor."},
    {"GD_LoadBackground", LoadBackground, "(path) -> background, width, height",
     "Loads a .bgz background and makes it current; -1, 0, 0 when it is none."},
    {"GD_PutBackground", PutBackground, "(background, x, y, depth)",
     "Draws the background at (x, y) and takes its depth; depth not 0 shows the depth instead."},
    {"GD_Scroll", Scroll, "(x, y)", "Sets the background's scroll without drawing."},
    {"ZS", SetZS, "(factor)", "Depth units per pixel of height for what is drawn with depth (0.055 at start)."},
    {"GD_EnableSceneZTest", EnableSceneZTest, "(flag)",
     "Drawing tests against the background's depth (flag not 0) or not."},
    {"GD_EnableFlatZ", EnableFlatZ, "(flag)",
     "Pictures drawn with depth take one depth over their whole height (flag not 0) or not."},
};

}  // namespace

void GSurfBZ_Register(lua_State* L)
{
    GLua_Register(L, kSurfBZFunctions);
    GSurfBZ::SetSettings(ScriptSettings);
}
