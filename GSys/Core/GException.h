// The engine's set-up failure: thrown by value out of the start-up stages
// (display creation, required packs, malformed streams) and caught by the
// program's start, which reports the text and ends.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& text) : std::runtime_error(text) {}
    const char* text() const noexcept { return what(); }
};
