// Number conversions shared by the engine.
#pragma once

#include <cmath>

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
