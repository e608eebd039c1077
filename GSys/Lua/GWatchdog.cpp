#include "GSys/Lua/GWatchdog.h"

#include <cstdio>
#include <lua.hpp>

namespace {

// Instructions between two looks of the hook once a call has overrun.
constexpr int kStopCount = 1000;
// A stopped call that catches the error (call(f, {}, "x") in a loop) and
// still runs after this long is stopped at every instruction, so that the
// error reaches a part of it that does not catch it.
constexpr auto kInsist = std::chrono::seconds(1);

}  // namespace

GWatchdog& GWatchdog::Instance()
{
    static GWatchdog watchdog;
    return watchdog;
}

GWatchdog::~GWatchdog()
{
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void GWatchdog::SetLimit(double seconds)
{
    const std::lock_guard lock(mutex_);
    limitSeconds_ = seconds > 0 ? seconds : 0;
    limit_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds_));
    // The thread starts with the first limit: without one it is never needed.
    if (limitSeconds_ > 0 && !thread_.joinable())
        thread_ = std::thread([this] { Watch(); });
}

double GWatchdog::Limit() const
{
    const std::lock_guard lock(mutex_);
    return limitSeconds_;
}

void GWatchdog::Attach(lua_State* L)
{
    const std::lock_guard lock(mutex_);
    state_ = L;
    deadline_.reset();
    fired_ = false;
    depth_ = 0;
    waits_.clear();
}

GWatchdog::Call::Call()
{
    Instance().Enter();
}

GWatchdog::Call::~Call()
{
    Instance().Leave();
}

GWatchdog::Wait::Wait()
{
    Instance().Suspend();
}

GWatchdog::Wait::~Wait()
{
    Instance().Resume();
}

void GWatchdog::Enter()
{
    if (depth_++ > 0)
        return;
    const std::lock_guard lock(mutex_);
    if (limit_ > Clock::duration::zero() && state_)
        deadline_ = Clock::now() + limit_;
    changed_.notify_all();
}

void GWatchdog::Leave()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    Disarm();
}

void GWatchdog::Suspend()
{
    Suspended outer{depth_, std::nullopt, false};
    {
        const std::lock_guard lock(mutex_);
        if (deadline_)
            outer.left = *deadline_ - Clock::now();
        deadline_.reset();
        // Calls made during the wait must not meet the outer call's stop.
        outer.fired = fired_;
        if (fired_)
            RestoreHook();
        fired_ = false;
    }
    waits_.push_back(outer);
    depth_ = 0;
}

void GWatchdog::Resume()
{
    if (waits_.empty())
        return;
    const Suspended outer = waits_.back();
    waits_.pop_back();
    depth_ = outer.depth;
    const std::lock_guard lock(mutex_);
    if (outer.fired && state_)
        SetStopHook(1);
    else if (outer.left && state_)
        deadline_ = Clock::now() + *outer.left;
    changed_.notify_all();
}

void GWatchdog::Disarm()
{
    const std::lock_guard lock(mutex_);
    deadline_.reset();
    if (fired_)
        RestoreHook();
    fired_ = false;
}

void GWatchdog::SetStopHook(int count)
{
    if (!fired_) {
        previousHook_ = lua_gethook(state_);
        previousMask_ = lua_gethookmask(state_);
        previousCount_ = lua_gethookcount(state_);
    }
    fired_ = true;
    lua_sethook(state_, Stop, LUA_MASKCOUNT, count);
}

void GWatchdog::RestoreHook()
{
    // Put back unless someone else set a hook meanwhile (the runner's close).
    if (state_ && lua_gethook(state_) == Stop)
        lua_sethook(state_, previousHook_, previousMask_, previousCount_);
}

// The watching thread: sleeps until the deadline of the call being timed;
// a call that ended or was suspended meanwhile moved or cleared it. Setting
// a hook from another thread is what Lua allows it for (as from a signal
// handler); the hook then runs on the scripts' own thread.
void GWatchdog::Watch()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!deadline_) {
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point deadline = *deadline_;
        if (changed_.wait_until(lock, deadline) != std::cv_status::timeout || deadline_ != deadline)
            continue;
        deadline_.reset();
        if (!state_)
            continue;
        if (fired_) {
            SetStopHook(1);
        } else {
            SetStopHook(kStopCount);
            deadline_ = Clock::now() + kInsist;
        }
    }
}

void GWatchdog::Stop(lua_State* L, lua_Debug*)
{
    double seconds = 0;
    {
        GWatchdog& watchdog = Instance();
        const std::lock_guard lock(watchdog.mutex_);
        seconds = watchdog.limitSeconds_;
    }
    char text[96];
    std::snprintf(text, sizeof text, "script stopped: ran for %g s", seconds);
    lua_Debug here;
    if (lua_getstack(L, 0, &here) && lua_getinfo(L, "Sl", &here) && here.currentline > 0)
        lua_pushfstring(L, "%s:%d: %s", here.short_src, here.currentline, text);
    else
        lua_pushstring(L, text);
    lua_error(L);
}
