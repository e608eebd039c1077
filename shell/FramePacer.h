// Paces the game loop to the display: after a tick that presented a frame,
// the loop waits until the next refresh is due, so that no more frames are
// made than the screen shows; a tick that presented nothing is followed at
// once, unless nothing was presented for a whole refresh period (a paused
// game): then the loop waits a period. The game's logic keeps its own clock, so only the work between
// refreshes goes.
#pragma once

#include <chrono>

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // Refreshes per second; a rate outside 20..500 (one the screen does not
    // know) counts as 60.
    explicit FramePacer(double refreshRate);

    // Milliseconds to wait after a tick that ended at `now`.
    int Delay(bool presented, Clock::time_point now);

private:
    Clock::duration period_;
    Clock::time_point next_{};       // when the next refresh is due
    Clock::time_point lastFrame_{};  // when a tick last presented
};
