// Copies for processors with AVX-512 (its byte and word instructions on
// 256- and 512-bit registers): 32 pixels move in one instruction, and a keyed
// copy stores only the kept pixels under a mask, so that it never reads the
// destination and a row needs no call of the C library.
#pragma once

#include <cstdint>

// Whether the processor has them and they are allowed.
bool GSpanWide_Available();
// Lets the copies use them when the processor has them (the default); tests
// turn them off to check the portable copies too.
void GSpanWide_Allow(bool allow);

// `rows` rows of `count` pixels; source and destination rows are the
// strides apart (in pixels).
void GSpanWide_Copy(const std::uint16_t* colour, int sourceStride, std::uint16_t* dst, int dstStride, int count,
                    int rows);
// The same, leaving the destination where the colour is `key`, or for a
// paletted source where `transparent` (rows as the colour's) is not 0.
void GSpanWide_KeyedCopy(const std::uint16_t* colour, const std::uint8_t* transparent, std::uint16_t key,
                         int sourceStride, std::uint16_t* dst, int dstStride, int count, int rows);
