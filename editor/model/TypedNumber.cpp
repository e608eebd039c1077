#include "editor/model/TypedNumber.h"

#include <cmath>
#include <cstdlib>
#include <regex>

TypedNumber TypedNumber::Read(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {0.0, kNone};
    const std::size_t last = text.find_last_not_of(" \t");
    std::string number = text.substr(first, last - first + 1);
    // One comma stands for the decimal point, as many designers type it.
    if (number.find('.') == std::string::npos) {
        const std::size_t comma = number.find(',');
        if (comma != std::string::npos && number.find(',', comma + 1) == std::string::npos)
            number[comma] = '.';
    }
    static const std::regex kDecimal(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    if (!std::regex_match(number, kDecimal))
        return {std::nullopt, kNotANumber};
    const double value = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(value))
        return {std::nullopt, kTooLarge};
    return {value, kNone};
}
