// The drawing routines of the drawing modes, each working through a block of
// rows. A call of Put or PutZ picks one routine for all its rows.
#pragma once

#include <cstdint>

#include "GSys/Pictures/PixelFormat.h"

struct GSpan {
    const std::uint16_t* colour = nullptr;      // source colours in the display format
    const std::uint8_t* transparent = nullptr;  // paletted sources: 1 where the index is the key
    const std::uint8_t* alpha = nullptr;        // source coverage, or null
    const std::uint16_t* z = nullptr;           // source depth, or null
    std::uint16_t* dst = nullptr;
    std::uint16_t* zbuf = nullptr;  // the screen z-buffer under dst, or null
    // Scene depth under each pixel (background depth x scale + row), or null
    // when the scene test is off; a pixel is drawn only when depth > scene.
    const float* scene = nullptr;
    // Mode 16: the mix-back picture's pixels under the row, and whether
    // each lies inside that picture.
    const std::uint16_t* mix = nullptr;
    const std::uint8_t* mixInside = nullptr;
    float depth = 0;
    int count = 0;
    // Rows drawn by one call; source and destination rows are the strides
    // apart (in pixels). With depth (z, zbuf, scene) one row per call.
    int rows = 1;
    int sourceStride = 0;
    int dstStride = 0;
    std::uint16_t key = 0;
    std::uint16_t tint = 0;
    int value = 0;  // brightness step
    int a = 0;      // value as 0..255
    int opaque = 250;  // alpha from which the source is copied
    const PixelFormat* format = nullptr;
};

using GSpanRoutine = void (*)(const GSpan&);

// The routine of a mode, for Put (depth false) or PutZ (depth true) on a
// 5-6-5 or 5-5-5 display; null when the mode draws nothing with this value.
GSpanRoutine GSpan_Pick(int mode, bool depth, int value, bool hasAlpha, bool is565);

// Mode 16 with a mix-back picture: each pixel moves from the destination
// toward the mix-back pixel by the source's alpha; outside the mix-back
// picture the source is copied. One row per call.
void GSpan_MixBack(const GSpan& s);

// Blends one pixel toward `colour` by alpha/256 per native channel.
std::uint16_t GSpan_Blend(std::uint16_t dst, std::uint16_t colour, int alpha, const PixelFormat& format);
