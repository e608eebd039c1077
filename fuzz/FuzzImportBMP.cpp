// Any bytes as a BMP picture: decoded to exactly width x height pixels, or refused
// with nothing left in the image; never a read out of bounds.
#include <cstdint>

#include "GSys/Pictures/Import/GImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GRawImage image;
    const bool decoded = ImportBMP({data, size}, PixelFormat::RGB565(), image);
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    if (image.pixels.size() != (decoded ? pixels * std::size_t(image.bytesPerPixel) : 0))
        __builtin_trap();
    return 0;
}
