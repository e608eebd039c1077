#include "GSys/GTimer.h"

#include <chrono>
#include <lua.hpp>
#include <utility>

#include "GSys/GLua.h"

namespace {

constexpr double kDefaultRate = 30;

double SteadySeconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

}  // namespace

GTimer& GTimer::Instance()
{
    static GTimer timer;
    return timer;
}

void GTimer::Setup(double rate)
{
    rate_ = GLua_ToInt(rate);
    Reset();
}

void GTimer::Update()
{
    current_ = Time();
    const double total = rate_ * (current_ - previous_) + fraction_;
    previous_ = current_;
    // Saturating, so a huge rate or a long pause cannot overflow the count.
    count_ = GLua_ToInt(total);
    fraction_ = total - count_;
    fractionF_ = static_cast<float>(fraction_);
}

void GTimer::Reset()
{
    current_ = previous_ = Time();
    fraction_ = 0;
    fractionF_ = 0;
    count_ = 0;
}

double GTimer::Time() const
{
    return clock_ ? clock_() : SteadySeconds();
}

void GTimer::SetClock(std::function<double()> seconds)
{
    clock_ = std::move(seconds);
    Reset();
}

void GTimer::Clear()
{
    rate_ = kDefaultRate;
    SetClock(nullptr);
}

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
    GTimer::Instance().Reset();
    return 0;
}

int GetTime(lua_State* L)
{
    lua_pushnumber(L, GTimer::Instance().Time());
    return 1;
}

const GLuaFunc kTimerFunctions[] = {
    {"GTimer_Setup", Setup},
    {"GTimer_Update", Update},
    {"GTimer_LogicCount", LogicCount},
    {"GTimer_Reset", Reset},
    {"GTimer_GetTime", GetTime},
};

}  // namespace

void GTimer_Register(lua_State* L)
{
    GLua_Register(L, kTimerFunctions);
}
