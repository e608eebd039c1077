#include "shell/FramePacer.h"

namespace {

constexpr double kUsualRate = 60;

}  // namespace

FramePacer::FramePacer(double refreshRate)
{
    const double rate = refreshRate >= 20 && refreshRate <= 500 ? refreshRate : kUsualRate;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / rate));
}

int FramePacer::Delay(bool presented, Clock::time_point now)
{
    if (!presented) {
        // A tick without a frame is followed at once while frames come; a
        // loop that presented nothing for a whole period (a paused game)
        // rests until the next refresh instead of taking a core.
        if (now - lastFrame_ <= period_)
            return 0;
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(period_).count());
    }
    lastFrame_ = now;
    // Refreshes fall due a whole period apart; a loop a period or more
    // behind (a slow frame, the first one) starts over from now instead of
    // hurrying to catch up.
    next_ += period_;
    if (next_ <= now || next_ - now > period_)
        next_ = now + period_;
    // Whole milliseconds, rounded down: a frame made a little early still
    // takes the place of its refresh, as the next one is due a period later.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next_ - now).count());
}
