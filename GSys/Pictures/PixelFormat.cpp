/*
 * Works out a 16-bit pixel layout's per-channel shift and precision loss from its channel masks,
 * and repacks 5-6-5 pixels into that layout.
 */
#include "GSys/Pictures/PixelFormat.h"

namespace {

// Shift is the mask's lowest set bit and width is the run of set bits above it, so 0x07E0 gives
// shift 5, width 6, loss 2; a zero mask gives shift 32 and loss 8.
void Channel(std::uint32_t mask, int& shift, int& loss)
{
    shift = 0;
    while (shift < 32 && !(mask >> shift & 1u))
        ++shift;
    int width = 0;
    while (shift + width < 32 && (mask >> (shift + width) & 1u))
        ++width;
    loss = 8 - width;
}

}  // namespace

PixelFormat PixelFormat::FromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    PixelFormat format;
    Channel(red, format.redShift, format.redLoss);
    Channel(green, format.greenShift, format.greenLoss);
    Channel(blue, format.blueShift, format.blueLoss);
    if (red == 0x7C00 && green == 0x03E0 && blue == 0x001F)
        format.code = k555;
    else if (red == 0xF800 && green == 0x07E0 && blue == 0x001F)
        format.code = k565;
    else if (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)
        format.code = k888;
    else
        format.code = kOther;
    return format;
}

std::uint16_t PixelFormat::From565(std::uint16_t pixel) const
{
    if (code == k565)
        return pixel;
    const auto red = static_cast<std::uint8_t>((pixel >> 8) & 0xF8);
    // Times 4 moves green's six bits to the top of the byte, and the 8-bit cast drops the red bits
    // above them.
    const auto green = static_cast<std::uint8_t>((pixel >> 5) * 4);
    const auto blue = static_cast<std::uint8_t>(pixel * 8);
    return Pack(red, green, blue);
}
