// The picture importers: each turns a whole file's bytes into a raw image
// whose colours are already in the display format. On failure they return
// false and leave the image empty; they never write to the log.
#pragma once

#include "GSys/Pictures/Import/GRawImage.h"
#include "GSys/Pictures/PixelFormat.h"

#include <cstdint>
#include <span>
#include <string>

// Pictures larger than this are refused, so a forged header cannot make an
// importer allocate without bound.
constexpr std::int64_t kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;

inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// Maya IFF ("FOR4"/"CIMG") renders: colour, coverage and depth tiles.
bool ImportIFF(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out);
// Truevision TGA (also ".zbf"); a failure puts its reason, naming fileName,
// into error.
bool ImportTGA(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out, std::string& error,
               const char* fileName);
// Windows BMP: an 8-bit uncompressed one with a Windows header becomes an
// index plane with its palette ("PAL8"), any other one 16-bit colour, with an
// alpha byte when bit fields with an alpha mask give some pixel alpha.
bool ImportBMP(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out);
