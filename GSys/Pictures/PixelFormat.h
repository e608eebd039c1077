// The display's 16-bit pixel layout, which every surface follows: worked out
// once from the back buffer's channel masks.
#pragma once

#include <cstdint>

struct PixelFormat {
    enum Code { kOther = -1, k555 = 2, k565 = 3, k888 = 4 };

    // Per channel: shift = lowest set bit of the mask; loss = 8 - its width.
    int redLoss = 3, redShift = 11;
    int greenLoss = 2, greenShift = 5;
    int blueLoss = 3, blueShift = 0;
    int code = k565;

    static PixelFormat FromMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
    static PixelFormat RGB565() { return FromMasks(0xF800, 0x07E0, 0x001F); }
    static PixelFormat RGB555() { return FromMasks(0x7C00, 0x03E0, 0x001F); }

    bool Is565() const { return code == k565; }

    std::uint16_t Pack(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const
    {
        return static_cast<std::uint16_t>((red >> redLoss) << redShift | (green >> greenLoss) << greenShift |
                                          (blue >> blueLoss) << blueShift);
    }
    std::uint8_t Red(std::uint16_t pixel) const { return Expand(pixel, redShift, redLoss); }
    std::uint8_t Green(std::uint16_t pixel) const { return Expand(pixel, greenShift, greenLoss); }
    std::uint8_t Blue(std::uint16_t pixel) const { return Expand(pixel, blueShift, blueLoss); }

    // A 5-6-5 pixel in this format (the stream records' pixels are 5-6-5).
    std::uint16_t From565(std::uint16_t pixel) const;

private:
    static std::uint8_t Expand(std::uint16_t pixel, int shift, int loss)
    {
        return static_cast<std::uint8_t>((((pixel >> shift) & 0xFF) << loss) & 0xFF);
    }
};
