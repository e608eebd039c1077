// The fixed-rate logic clock. Scripts call GTimer_Update once a frame and
// then run GTimer_LogicCount logic steps, so the game logic advances at the
// same rate however fast frames are drawn; the part of a step that did not
// fit into a frame carries over to the next one.
#pragma once

#include <functional>

class GTimer {
public:
    static GTimer& Instance();

    // Sets the rate (ticks per second, truncated to a whole number) and resets.
    void Setup(double rate);
    // Counts the logic steps that fell into the time since the previous update.
    void Update();
    // Restarts from now without a backlog.
    void Restart();

    int LogicCount() const { return count_; }
    // Clock reading in seconds; always available, also before Setup.
    double Time() const;
    double Rate() const { return rate_; }
    // The part of a step carried into the next frame, 0 <= fraction < 1 at a
    // positive rate: how far the drawn frame lies between two logic steps.
    float Fraction() const { return fractionF_; }

    // Seconds from an injected clock (tests); null selects the steady clock.
    // Either way the clock restarts from its new reading.
    void SetClock(std::function<double()> seconds);
    // Back to the start state: rate 30, the steady clock, no steps.
    void Reset();

private:
    GTimer() { Reset(); }

    std::function<double()> clock_;
    double rate_ = 0;
    double current_ = 0;
    double previous_ = 0;
    double fraction_ = 0;
    float fractionF_ = 0;
    int count_ = 0;
};
