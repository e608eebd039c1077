// Holds off the screen saver and display power-off while it lives, through
// the desktop's screen saver service; without a session bus or service it
// does nothing.
#pragma once

#include <cstdint>

class ScreenSaverBlock {
public:
    ScreenSaverBlock();
    ~ScreenSaverBlock();
    ScreenSaverBlock(const ScreenSaverBlock&) = delete;
    ScreenSaverBlock& operator=(const ScreenSaverBlock&) = delete;

    bool Active() const { return active_; }

private:
    std::uint32_t cookie_ = 0;
    bool active_ = false;
};
