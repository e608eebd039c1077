// A number a designer typed into a field: the decimal form, a comma taken
// as the decimal point, a blank field as 0. Anything else is refused with
// the reason, so that a typing slip never becomes a value ("abc" is not 0,
// "1,5" is not 1).
#pragma once

#include <optional>
#include <string>

struct TypedNumber {
    enum Problem { kNone, kNotANumber, kTooLarge };

    std::optional<double> value;
    Problem problem = kNone;

    static TypedNumber Read(const std::string& text);
};
