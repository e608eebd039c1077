// Fuzz targets feed one malformed input after another: their reports are
// spaced far apart on the error reporter's clock, so that its brake (two
// errors within 500 ms close the program) never ends the run.
#pragma once

#include <cstdint>

#include "GSys/Core/GError.h"

inline void Fuzz_KeepErrorBrakeOff()
{
    static std::uint32_t now = 0;
    GErrorReporter::Instance().SetClock([] { return now += 10000; });
}
