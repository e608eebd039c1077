#include "GSys/Lua/GBaseLib.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <lua.hpp>
#include <string>

#include "GSys/Core/GClock.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GRandom.h"
#include "GSys/Lua/GLua.h"

namespace {

int Alert(lua_State* L)
{
    GSys_Error("LUA: %s", luaL_checkstring(L, 1));
    return 0;
}

int GetSysTime(lua_State* L)
{
    lua_pushnumber(L, GSys_GetSysTime());
    return 1;
}

int DPut(lua_State* L)
{
    // Debug output goes to standard error whole.
    std::size_t length;
    const char* text = luaL_checklstring(L, 1, &length);
    std::fwrite(text, 1, length, stderr);
    return 0;
}

int IsoDist(lua_State* L)
{
    lua_pushnumber(L, GSys_IsoDist(luaL_checknumber(L, 1), luaL_checknumber(L, 2), luaL_checknumber(L, 3),
                                   luaL_checknumber(L, 4)));
    return 1;
}

int Random(lua_State* L)
{
    GRandom& random = GRandom::Instance();
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, random.Real());
        break;
    case 1:
        lua_pushnumber(L, random.Range(1, GLua_CheckInt(L, 1)));
        break;
    case 2:
        lua_pushnumber(L, random.Range(GLua_CheckInt(L, 1), GLua_CheckInt(L, 2)));
        break;
    default:
        return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int RandomSeed(lua_State* L)
{
    // Seeds from GetSysTime() exceed the int range: keep the low 32 bits of
    // the truncated value, so a negative seed wraps to its 32-bit pattern too.
    const double seed = std::trunc(luaL_checknumber(L, 1));
    const bool representable = std::fabs(seed) < 9.2e18;
    GRandom::Instance().Seed(representable ? static_cast<std::uint32_t>(static_cast<std::int64_t>(seed)) : 0u);
    return 0;
}

// Builds the line on the Lua stack: a __tostring that fails raises an error
// through this frame, which a C++ string would not survive.
int PushPrintLine(lua_State* L)
{
    // Each argument as tostring gives it, tab between, as Lua's own print.
    const int count = lua_gettop(L);
    lua_getglobal(L, "tostring");
    const int tostring = lua_gettop(L);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addchar(&b, '\t');
        lua_pushvalue(L, tostring);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1))
            return luaL_error(L, "`tostring' must return a string to `print'");
        luaL_addvalue(&b);
    }
    luaL_pushresult(&b);
    return 1;
}

int Print(lua_State* L)
{
    PushPrintLine(L);
    std::size_t length = 0;
    const char* line = lua_tolstring(L, -1, &length);
    GOutputCapture::Print(std::string(line, length));
    return 0;
}

const GLuaFunc kBaseFunctions[] = {
    {"_ALERT", Alert, "(text)", "Logs the text as a script message (\"LUA: \" and the text) in gsys.log."},
    {"GetSysTime", GetSysTime, "() -> ms", "The system's millisecond counter."},
    {"MsgBox", Alert, "(text)", "Logs the text as _ALERT does; no window opens."},
    {"DPut", DPut, "(text)", "Writes the text, cut to 253 characters, to standard error."},
    {"IsoDist", IsoDist, "(x1, y1, x2, y2) -> distance", "Distance between two points of the isometric ground."},
    {"random", Random, "(), (n) or (a, b) -> number", "A real in [0, 1), a whole number in [1, n], or one in [a, b]."},
    {"randomseed", RandomSeed, "(seed)", "Starts the random numbers from the seed."},
    {"print", Print, "(...)", "Writes its arguments, tab between, as one line to standard output (and the editor's console)."},
};

}  // namespace

double GSys_IsoDist(double x1, double y1, double x2, double y2)
{
    constexpr float kRowScale = 1.4142f;
    const double dx = static_cast<double>(GLua_ToInt(x1)) - GLua_ToInt(x2);
    const double dy = static_cast<double>(GLua_ToInt(y1 * kRowScale)) - GLua_ToInt(y2 * kRowScale);
    return std::sqrt(dx * dx + dy * dy);
}

void GBase_Register(lua_State* L)
{
    GLua_Register(L, kBaseFunctions);
}
