#include "GSys/Input/GTimer.h"

#include <chrono>
#include <utility>

#include "GSys/Core/GNumber.h"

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
    rate_ = GSys_ToInt(rate);
    Restart();
}

void GTimer::Update()
{
    current_ = Time();
    const double total = rate_ * (current_ - previous_) + fraction_;
    previous_ = current_;
    // Saturating, so a huge rate or a long pause cannot overflow the count.
    count_ = GSys_ToInt(total);
    fraction_ = total - count_;
    fractionF_ = static_cast<float>(fraction_);
}

void GTimer::Restart()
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
    Restart();
}

void GTimer::Reset()
{
    rate_ = kDefaultRate;
    SetClock(nullptr);
}
