// Number conversions shared by the engine.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Truncation toward zero that saturates at the int range (NaN gives 0), so
// no value from a script or a file makes the conversion undefined.
inline int GSys_ToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// A handle that travelled through a script as a number: the address or value
// it holds, or 0 (none) for a number no handle can be (negative, fractional,
// NaN, or beyond the address range).
inline std::uintptr_t GSys_ToHandle(double value)
{
    const double limit = std::ldexp(1.0, std::numeric_limits<std::uintptr_t>::digits);
    if (!(value >= 0 && value < limit) || value != std::floor(value))
        return 0;
    return static_cast<std::uintptr_t>(value);
}

// a + b kept within the int range, for positions from scripts that a
// drawing moves by a few pixels.
inline int GSys_SatAdd(int a, int b)
{
    int sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

// -a kept within the int range: the smallest int becomes the largest.
inline int GSys_SatNeg(int a)
{
    return a == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : -a;
}

// A script's number as a float: saturated at the float range (a larger double
// does not convert), NaN kept.
inline float GSys_ToFloat(double value)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::isnan(value) ? value : std::clamp(value, -kMax, kMax));
}
