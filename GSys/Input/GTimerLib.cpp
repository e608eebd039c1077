#include "GSys/Input/GTimerLib.h"

#include <chrono>
#include <lua.hpp>
#include <utility>

#include "GSys/Input/GTimer.h"
#include "GSys/Lua/GLua.h"

namespace {

int Setup(lua_State* L)
{
    GTimer::Instance().Setup(luaL_checknumber(L, 1));
    return 0;
}

int Update(lua_State*)
{
    GTimer::Instance().Update();
    return 0;
}

int LogicCount(lua_State* L)
{
    lua_pushnumber(L, GTimer::Instance().LogicCount());
    return 1;
}

int Reset(lua_State*)
{
    GTimer::Instance().Restart();
    return 0;
}

int GetTime(lua_State* L)
{
    lua_pushnumber(L, GTimer::Instance().Time());
    return 1;
}

const GLuaFunc kTimerFunctions[] = {
    {"GTimer_Setup", Setup, "(rate)", "Sets the logic steps per second and starts the clock."},
    {"GTimer_Update", Update, "()", "Counts the logic steps due since the last frame."},
    {"GTimer_LogicCount", LogicCount, "() -> count", "Logic steps due this frame."},
    {"GTimer_Reset", Reset, "()", "Restarts the clock without a backlog of steps."},
    {"GTimer_GetTime", GetTime, "() -> seconds", "The clock's reading."},
};

}  // namespace

void GTimer_Register(lua_State* L)
{
    GLua_Register(L, kTimerFunctions);
}
