// The picture importers: each turns a whole file's bytes into a raw image
// whose colours are already in the display format. On failure they return
// false and leave the image empty; they never write to the log.
#pragma once

#include "GSys/GDraw/Import/GRawImage.h"
#include "GSys/GDraw/PixelFormat.h"

#include <cstdint>
#include <span>
#include <string>

// Maya IFF ("FOR4"/"CIMG") renders: colour, coverage and depth tiles.
bool ImportIFF(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out);
// Truevision TGA (also ".zbf"); a failure puts its reason, naming fileName,
// into error.
bool ImportTGA(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out, std::string& error,
               const char* fileName);
// Windows BMP: an 8-bit uncompressed one becomes an index plane with its
// palette ("PAL8"), any other one 16-bit colour.
bool ImportBMP(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out);
