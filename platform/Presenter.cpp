#include "platform/Presenter.h"

#include <cstring>

bool HeadlessPresenter::Open(std::uintptr_t, int width, int height, bool)
{
    width_ = width;
    height_ = height;
    frames_ = 0;
    for (int i = 0; i < 256; ++i)
        gamma_[i] = static_cast<std::uint16_t>(i * 65535 / 255);
    return true;
}

void HeadlessPresenter::Close()
{
    frame_.clear();
    width_ = height_ = 0;
}

void HeadlessPresenter::Present(const std::uint16_t* pixels, int width, int height, int pitch, bool is565)
{
    frame_.resize(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&frame_[static_cast<std::size_t>(y) * width], pixels + static_cast<std::ptrdiff_t>(y) * pitch,
                    static_cast<std::size_t>(width) * 2);
    Presenter_ApplyGamma(frame_.data(), frame_.size(), is565, gamma_);
    ++frames_;
}

void Presenter_ApplyGamma(std::uint16_t* pixels, std::size_t count, bool is565, const Presenter::GammaRamp& ramp)
{
    // A channel of `bits` bits is looked up at its 8-bit level; identity ramps change nothing.
    bool identity = true;
    for (int i = 0; i < 256 && identity; ++i)
        identity = ramp[i] == i * 65535 / 255;
    if (identity)
        return;
    const int greenBits = is565 ? 6 : 5;
    const int redShift = is565 ? 11 : 10;
    const auto level = [&](int value, int bits) {
        const int eight = value << (8 - bits) | value >> (2 * bits - 8);
        return ramp[eight] >> (16 - bits);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const int p = pixels[i];
        const int red = level(p >> redShift & 0x1F, 5);
        const int green = level(p >> 5 & ((1 << greenBits) - 1), greenBits);
        const int blue = level(p & 0x1F, 5);
        pixels[i] = static_cast<std::uint16_t>(red << redShift | green << 5 | blue);
    }
}
