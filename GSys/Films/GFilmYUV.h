// A decoded film frame's planar YUV pixels written straight into 16-bit rows
// (5-6-5 or 5-5-5) in one pass: each vector of pixels is read from the
// planes, converted in 16-bit fixed point and packed, so no frame or strip
// of 32-bit pixels is ever written. Two rows of a 4:2:0 frame share the
// work on their chroma. Highway builds it for each instruction set and picks
// the widest the processor has.
#pragma once

#include <cstdint>

struct AVFrame;

class GFilmYUV {
public:
    // Writes the frame's top-left `width` x `height` pixels into `rows`,
    // `pitch` pixels apart. False, and nothing written, when the frame is not
    // 8-bit planar YUV 4:2:0, 4:2:2 or 4:4:4, or is smaller than asked.
    static bool Write(const AVFrame& frame, bool is565, std::uint16_t* rows, int pitch, int width, int height);
};
