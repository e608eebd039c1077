// What a picture importer hands to a surface: the pixels interleaved per
// pixel (a u16 colour in the display format, then an alpha byte when the
// picture has alpha, then a u16 depth when it has depth), or for a paletted
// picture one index byte per pixel with its palette.
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct GRawImage {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 0;  // 2, 3 with alpha, 5 with alpha and depth; 1 for "PAL8"
    bool hasAlpha = false;
    bool hasZ = false;
    std::string format;  // "r5g6b5", "r5g6b5a8", "r5g6b5a8z16" or "PAL8"
    GVector<std::uint8_t> pixels;  // rows top first, width x height x bytesPerPixel
    // Paletted pictures only: the palette as red, green, blue bytes and as
    // display colours.
    std::array<std::uint8_t, 768> rgbPalette{};
    std::array<std::uint16_t, 256> palette{};
};
