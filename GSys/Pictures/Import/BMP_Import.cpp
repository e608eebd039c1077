// Windows BMP. An 8-bit uncompressed picture is kept as an index plane with
// its palette (the colour source of a paletted background); every other kind
// is decoded by Qt and packed into 16-bit colour.
#include "GSys/Pictures/Import/GImport.h"
#include "GSys/Core/ByteReader.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // the old OS/2 header: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderBytes = 40;

struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top first
    std::uint16_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;  // palette entries; 0 means all 2^bits
};

bool ReadHeader(ByteReader& file, BmpHeader& header)
{
    std::uint16_t magic = 0, planes = 0;
    if (!file.U16LE(magic) || magic != 0x4D42 || !file.Skip(8) || !file.U32LE(header.dataOffset) ||
        !file.U32LE(header.infoSize))
        return false;
    if (header.infoSize == kCoreHeaderBytes) {
        std::uint16_t width = 0, height = 0;
        if (!file.U16LE(width) || !file.U16LE(height) || !file.U16LE(planes) || !file.U16LE(header.bits))
            return false;
        header.width = width;
        header.height = height;
        return true;
    }
    std::uint32_t width = 0, height = 0;
    if (header.infoSize < kInfoHeaderBytes || !file.U32LE(width) || !file.U32LE(height) || !file.U16LE(planes) ||
        !file.U16LE(header.bits) || !file.U32LE(header.compression) || !file.Skip(12) || !file.U32LE(header.colours))
        return false;
    header.width = static_cast<std::int32_t>(width);
    header.height = static_cast<std::int32_t>(height);
    return true;
}

// Palette entries are blue, green, red, reserved; rows are padded to 4 bytes.
bool ImportIndexed(ByteReader& file, const BmpHeader& header, const PixelFormat& format, GRawImage& out)
{
    const std::size_t colours = header.colours ? header.colours : 256;
    const auto width = static_cast<std::size_t>(header.width);
    const auto height = static_cast<std::size_t>(std::abs(header.height));
    const std::size_t rowBytes = (width + 3) & ~std::size_t{3};
    if (colours > 256 || !file.Seek(kFileHeaderBytes + header.infoSize))
        return false;
    const auto palette = file.Take(colours * 4);
    if (palette.empty() || !file.Seek(header.dataOffset))
        return false;
    const auto rows = file.Take(rowBytes * height);
    if (rows.empty())
        return false;
    for (std::size_t i = 0; i < colours; ++i) {
        const std::uint8_t blue = palette[i * 4], green = palette[i * 4 + 1], red = palette[i * 4 + 2];
        out.rgbPalette[i * 3] = red;
        out.rgbPalette[i * 3 + 1] = green;
        out.rgbPalette[i * 3 + 2] = blue;
        out.palette[i] = format.Pack(red, green, blue);
    }
    out.pixels.resize(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t source = header.height < 0 ? y : height - 1 - y;
        std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(source * rowBytes), width,
                    out.pixels.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    out.bytesPerPixel = 1;
    out.format = "PAL8";
    return true;
}

// Qt allocates the whole picture before it reads a row, so uncompressed rows
// (plain or with bit fields) that the file cannot hold are refused first: a
// header of a few bytes must not cost a picture-sized block. Run-length data
// may end or skip early, so it is left to Qt; but it is only ever stored
// bottom row first, and a top-down one (a few bytes that Qt would decode into
// a picture of millions of pixels, seconds each) is damaged.
bool RowsFit(const BmpHeader& header, std::size_t fileSize)
{
    constexpr std::uint32_t kPlain = 0, kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3, kAlphaBitFields = 6;
    if (header.compression == kRunLength8 || header.compression == kRunLength4)
        return header.height > 0;
    if (header.compression != kPlain && header.compression != kBitFields && header.compression != kAlphaBitFields)
        return true;
    const auto width = static_cast<std::uint64_t>(header.width);
    const std::uint64_t rowBytes = (width * header.bits + 31) / 32 * 4;
    return header.dataOffset <= fileSize &&
           rowBytes * static_cast<std::uint64_t>(std::abs(header.height)) <= fileSize - header.dataOffset;
}

bool ImportThroughQt(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out)
{
    if (file.size() > INT_MAX)
        return false;
    const QImage image =
        QImage::fromData(file.data(), static_cast<int>(file.size()), "BMP").convertToFormat(QImage::Format_RGB888);
    if (image.isNull() || !ImageSizeAllowed(image.width(), image.height()))
        return false;
    const auto width = static_cast<std::size_t>(image.width());
    out.pixels.resize(width * static_cast<std::size_t>(image.height()) * 2);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* source = image.constScanLine(y);
        std::uint8_t* row = &out.pixels[static_cast<std::size_t>(y) * width * 2];
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint16_t colour = format.Pack(source[x * 3], source[x * 3 + 1], source[x * 3 + 2]);
            row[x * 2] = static_cast<std::uint8_t>(colour);
            row[x * 2 + 1] = static_cast<std::uint8_t>(colour >> 8);
        }
    }
    out.width = image.width();
    out.height = image.height();
    out.bytesPerPixel = 2;
    out.format = "r5g6b5";
    return true;
}

}  // namespace

bool ImportBMP(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out)
{
    out = GRawImage{};
    ByteReader reader(file);
    BmpHeader header;
    if (!ReadHeader(reader, header) || !ImageSizeAllowed(header.width, std::abs(header.height)))
        return false;
    const bool indexed = header.infoSize >= kInfoHeaderBytes && header.bits == 8 && header.compression == 0;
    if (indexed ? ImportIndexed(reader, header, format, out)
                : RowsFit(header, file.size()) && ImportThroughQt(file, format, out))
        return true;
    out = GRawImage{};
    return false;
}
