// A decoded film frame's planar YUV pixels written straight into 16-bit rows
// (5-6-5 or 5-5-5): libyuv turns a few rows at a time into 32-bit pixels in
// a strip that stays in the cache, and a packing loop writes them into the
// rows, so no whole frame is ever copied.
#pragma once

#include <cstdint>

#include "GSys/Core/GMem.h"

struct AVFrame;

class GFilmYUV {
public:
    // Writes the frame's top-left `width` x `height` pixels into `rows`,
    // `pitch` pixels apart. False, and nothing written, when the frame is not
    // 8-bit planar YUV 4:2:0, 4:2:2 or 4:4:4, or is smaller than asked.
    bool Write(const AVFrame& frame, bool is565, std::uint16_t* rows, int pitch, int width, int height);

private:
    GVector<std::uint32_t> strip_;
};
