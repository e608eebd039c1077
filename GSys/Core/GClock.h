// The system's millisecond counter.
#pragma once

#include <cstdint>

// Milliseconds since the machine started, as an unsigned 32-bit count that
// wraps after about 49.7 days: compare times by unsigned difference.
std::uint32_t GSys_GetSysTime();
