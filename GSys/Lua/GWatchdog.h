// Stops a call from the engine into the scripts (a tick, a statement the
// editor sends, a console line, a reload) that runs longer than the limit:
// a thread of its own waits for the deadline and only then sets a count hook
// on the state, which raises "script stopped: ran for N s" at the line the
// script was running. Until a call overruns, nothing runs in the scripts'
// way. Calls made from inside a call are part of it; the engine's own waits
// (a film, a message box) do not count, and calls made while one lasts are
// timed on their own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct lua_State;

class GWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    static GWatchdog& Instance();
    ~GWatchdog();
    GWatchdog(const GWatchdog&) = delete;
    GWatchdog& operator=(const GWatchdog&) = delete;

    // Seconds a call may run; 0 (the default) lets every call run on.
    void SetLimit(double seconds);
    double Limit() const;
    // The state whose calls are watched; null once it is closed.
    void Attach(lua_State* L);

    // Held for the length of one engine call into the scripts.
    class Call {
    public:
        Call();
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
    };
    // Held while the engine waits on the designer or the clock.
    class Wait {
    public:
        Wait();
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
    };

private:
    GWatchdog() = default;
    void Enter();
    void Leave();
    void Suspend();
    void Resume();
    void Disarm();
    // Under mutex_: sets the stopping hook, every `count` instructions.
    void SetStopHook(int count);
    // Under mutex_: gives the state back the hook it had.
    void RestoreHook();
    void Watch();
    static void Stop(lua_State* L, struct lua_Debug* ar);

    // Touched by the main thread only.
    int depth_ = 0;
    struct Suspended {
        int depth;
        std::optional<Clock::duration> left;  // of the outer call's limit
        bool fired;                           // the outer call was being stopped
    };
    std::vector<Suspended> waits_;

    // Shared with the watching thread, under mutex_.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool quit_ = false;
    lua_State* state_ = nullptr;
    Clock::duration limit_{};
    std::optional<Clock::time_point> deadline_;
    bool fired_ = false;  // the hook is set; it goes when the call ends
    double limitSeconds_ = 0;
    // The hook the state had before it was stopped (the runner's signal
    // poll), put back when the call ends.
    void (*previousHook_)(lua_State*, struct lua_Debug*) = nullptr;
    int previousMask_ = 0;
    int previousCount_ = 0;
};
