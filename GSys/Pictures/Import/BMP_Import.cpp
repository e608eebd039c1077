// Windows BMP. An 8-bit uncompressed picture with a Windows header is kept as
// an index plane with its palette (the colour source of a paletted
// background); every other kind is decoded here into 16-bit colour:
// 1, 4 and 8 bits with a palette, 4- and 8-bit run-length coded, 24 bits,
// 16 and 32 bits plain (5-5-5 and 8-8-8) or with bit-field masks of any
// widths. Only an alpha mask of bit fields gives an alpha byte, and only when
// some pixel's alpha is not 0 (a picture that is transparent all over is a
// writer's slip, shown opaque).
//
// Headers: the old OS/2 one (12 bytes), the Windows one (40) with its masks
// after it, and the later ones that hold the masks (52: red, green and blue;
// 56, 108 and 124: alpha too).
#include "GSys/Pictures/Import/GImport.h"
#include "GSys/Core/ByteReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;  // the old OS/2 header: 16-bit sizes, 3-byte palette entries
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kV2HeaderBytes = 52;  // adds the red, green and blue masks
constexpr std::uint32_t kV3HeaderBytes = 56;  // adds the alpha mask
constexpr std::uint32_t kV4HeaderBytes = 108;

enum Compression : std::uint32_t { kPlain = 0, kRunLength8 = 1, kRunLength4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
enum Mask { kRed, kGreen, kBlue, kAlpha };

struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top first
    std::uint16_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;  // palette entries; 0 means all 2^bits

    bool Core() const { return infoSize == kCoreHeaderBytes; }
    bool TopDown() const { return height < 0; }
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

// One channel of a bit-field pixel: the bits its mask selects, gathered into
// a number v of n bits (the mask need not be contiguous), scaled to 8 bits as
// (v * 255 + (2^n - 1) / 2) / (2^n - 1). An empty mask gives 0.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask)
        : mask_(mask), width_(std::popcount(mask)), shift_(mask ? std::countr_zero(mask) : 0)
    {
        const std::uint32_t low = mask >> shift_;
        contiguous_ = (low & (low + 1)) == 0;  // low + 1 wraps to 0 for a mask of all 32 bits
        if (mask_ && width_ <= kTableBits)
            for (std::uint32_t value = 0; value < std::uint32_t{1} << width_; ++value)
                table_[value] = Scale(value);
    }

    bool Present() const { return mask_ != 0; }

    std::uint8_t operator()(std::uint32_t pixel) const
    {
        if (!mask_)
            return 0;
        const std::uint32_t value = contiguous_ ? (pixel & mask_) >> shift_ : Gather(pixel);
        return width_ <= kTableBits ? table_[value] : Scale(value);
    }

private:
    static constexpr int kTableBits = 12;

    std::uint32_t Gather(std::uint32_t pixel) const
    {
        std::uint32_t value = 0;
        int bit = 0;
        for (std::uint32_t rest = mask_; rest; rest &= rest - 1, ++bit)
            if (pixel & rest & (~rest + 1))
                value |= std::uint32_t{1} << bit;
        return value;
    }

    std::uint8_t Scale(std::uint32_t value) const
    {
        const std::uint64_t top = (std::uint64_t{1} << width_) - 1;
        return static_cast<std::uint8_t>((value * std::uint64_t{255} + top / 2) / top);
    }

    std::uint32_t mask_ = 0;
    int width_ = 0;
    int shift_ = 0;
    bool contiguous_ = true;
    std::array<std::uint8_t, std::size_t{1} << kTableBits> table_{};
};

// Decodes every kind but the index plane into the raw image.
class BmpDecoder {
public:
    BmpDecoder(std::span<const std::uint8_t> file, const BmpHeader& header, const PixelFormat& format,
               GRawImage& out)
        : file_(file), header_(header), format_(format), out_(out),
          width_(static_cast<std::size_t>(header.width)), height_(static_cast<std::size_t>(std::abs(header.height)))
    {
    }

    bool Run()
    {
        std::size_t dataStart = kFileHeaderBytes + header_.infoSize;
        if (!KindKnown() || !ReadMasks(dataStart) || !ReadPalette(dataStart))
            return false;
        // Data that the header says starts inside the header, masks or
        // palette starts right after them.
        dataStart = std::max<std::size_t>(dataStart, header_.dataOffset);
        if (dataStart >= file_.size())
            return false;
        const auto data = file_.subspan(dataStart);
        if (RunLength())
            return DecodeRunLength(data);
        // Rows the file cannot hold are refused before the picture is allocated.
        const std::uint64_t rowBytes = (std::uint64_t{width_} * header_.bits + 31) / 32 * 4;
        if (rowBytes * height_ > data.size())
            return false;
        DecodeRows(data.first(static_cast<std::size_t>(rowBytes * height_)), static_cast<std::size_t>(rowBytes));
        return true;
    }

private:
    bool RunLength() const
    {
        return header_.compression == kRunLength8 || header_.compression == kRunLength4;
    }
    bool BitFields() const
    {
        return header_.compression == kBitFields || header_.compression == kAlphaBitFields;
    }

    // Bit depths and their codings (the OS/2 header has none: plain);
    // run-length data is stored bottom row first only.
    bool KindKnown() const
    {
        const auto bits = header_.bits;
        switch (header_.compression) {
        case kPlain:
            return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
        case kRunLength8:
            return bits == 8 && !header_.TopDown();
        case kRunLength4:
            return bits == 4 && !header_.TopDown();
        case kBitFields:
        case kAlphaBitFields:
            return bits == 16 || bits == 32;
        default:
            return false;
        }
    }

    // How many masks (red, green, blue, alpha) the header holds, right after
    // its first 40 bytes.
    std::size_t MasksInHeader() const
    {
        if (header_.infoSize == kV2HeaderBytes)
            return 3;
        return header_.infoSize == kV3HeaderBytes || header_.infoSize >= kV4HeaderBytes ? 4 : 0;
    }

    // The header holds the masks it has room for; the others that the
    // compression asks for follow it. Plain pictures use the fixed masks.
    bool ReadMasks(std::size_t& end)
    {
        const std::uint32_t pixelBits = header_.bits >= 32 ? 0xFFFFFFFF : (std::uint32_t{1} << header_.bits) - 1;
        std::array<std::uint32_t, 4> masks{};
        if (header_.bits == 16 && !BitFields())
            masks = {0x7C00, 0x03E0, 0x001F, 0};
        else if (header_.bits >= 24 && !BitFields())
            masks = {0xFF0000, 0x00FF00, 0x0000FF, 0};
        if (BitFields()) {
            const std::size_t inHeader = MasksInHeader();
            const std::size_t wanted = header_.compression == kAlphaBitFields ? 4 : 3;
            ByteReader inside(file_, kFileHeaderBytes + kInfoHeaderBytes);
            ByteReader after(file_, end);
            for (std::size_t i = 0; i < std::max(inHeader, wanted); ++i)
                if (!(i < inHeader ? inside : after).U32LE(masks[i]))
                    return false;
            if (wanted > inHeader)
                end = after.Position();
        }
        for (std::size_t i = 0; i < masks.size(); ++i)
            channels_[i] = Channel(masks[i] & pixelBits);
        return true;
    }

    // Pictures of 8 bits or fewer: the palette's entries (blue, green, red and
    // in a Windows header a reserved byte) as display colours. Indexes past
    // the palette stay black.
    bool ReadPalette(std::size_t& end)
    {
        if (header_.bits > 8)
            return true;
        const std::size_t colours = header_.colours ? header_.colours : std::size_t{1} << header_.bits;
        const std::size_t entryBytes = header_.Core() ? 3 : 4;
        if (colours > 256)
            return false;
        ByteReader reader(file_, end);
        const auto palette = reader.Take(colours * entryBytes);
        if (palette.empty())
            return false;
        for (std::size_t i = 0; i < colours; ++i) {
            const std::uint8_t* entry = &palette[i * entryBytes];
            palette_[i] = format_.Pack(entry[2], entry[1], entry[0]);
        }
        end = reader.Position();
        return true;
    }

    void Allocate(bool alpha)
    {
        out_.width = static_cast<int>(width_);
        out_.height = static_cast<int>(height_);
        out_.bytesPerPixel = alpha ? 3 : 2;
        out_.hasAlpha = alpha;
        out_.format = alpha ? "r5g6b5a8" : "r5g6b5";
        out_.pixels.resize(width_ * height_ * static_cast<std::size_t>(out_.bytesPerPixel));
    }

    // Row y of the file (stored bottom first unless the height is negative) as a row of the picture.
    std::uint8_t* Row(std::size_t y)
    {
        const std::size_t row = header_.TopDown() ? y : height_ - 1 - y;
        return &out_.pixels[row * width_ * static_cast<std::size_t>(out_.bytesPerPixel)];
    }

    static void Store(std::uint8_t* pixel, std::uint16_t colour)
    {
        pixel[0] = static_cast<std::uint8_t>(colour);
        pixel[1] = static_cast<std::uint8_t>(colour >> 8);
    }

    void DecodeRows(std::span<const std::uint8_t> rows, std::size_t rowBytes)
    {
        const bool alpha = BitFields() && channels_[kAlpha].Present();
        Allocate(alpha);
        bool anyAlpha = false;
        const std::size_t step = static_cast<std::size_t>(out_.bytesPerPixel);
        for (std::size_t y = 0; y < height_; ++y) {
            const std::uint8_t* source = &rows[y * rowBytes];
            std::uint8_t* pixel = Row(y);
            for (std::size_t x = 0; x < width_; ++x, pixel += step) {
                switch (header_.bits) {
                case 1:
                    Store(pixel, palette_[(source[x / 8] >> (7 - x % 8)) & 1]);
                    break;
                case 4:
                    Store(pixel, palette_[(source[x / 2] >> (x % 2 ? 0 : 4)) & 15]);
                    break;
                case 8:
                    Store(pixel, palette_[source[x]]);
                    break;
                case 24:
                    Store(pixel, format_.Pack(source[x * 3 + 2], source[x * 3 + 1], source[x * 3]));
                    break;
                default: {
                    const std::uint32_t value =
                        header_.bits == 16 ? LoadLE16(&source[x * 2]) : LoadLE32(&source[x * 4]);
                    Store(pixel, format_.Pack(channels_[kRed](value), channels_[kGreen](value),
                                              channels_[kBlue](value)));
                    if (alpha) {
                        pixel[2] = channels_[kAlpha](value);
                        anyAlpha = anyAlpha || pixel[2] != 0;
                    }
                }
                }
            }
        }
        if (alpha && !anyAlpha)
            DropAlpha();
    }

    // An alpha of 0 all over: the colours alone, 2 bytes per pixel.
    void DropAlpha()
    {
        const std::size_t pixels = width_ * height_;
        for (std::size_t i = 0; i < pixels; ++i) {
            out_.pixels[i * 2] = out_.pixels[i * 3];
            out_.pixels[i * 2 + 1] = out_.pixels[i * 3 + 1];
        }
        Allocate(false);
    }

    // Run-length coded indexes, bottom row first: a count n above 0 and a
    // byte give n pixels (8 bits: the byte each time; 4 bits: its high and
    // low nibbles in turn); 0 and an escape byte e: e = 0 ends the row, 1
    // the picture, 2 jumps right and up by the next two bytes, and e of 3 or
    // more gives e indexes as stored (two a byte for 4 bits), padded to an
    // even byte count. A run past the row's end is clipped, pixels never
    // written keep index 0, and data that ends early ends the picture.
    bool DecodeRunLength(std::span<const std::uint8_t> data)
    {
        const bool fourBits = header_.compression == kRunLength4;
        Allocate(false);
        for (std::size_t i = 0; i < width_ * height_; ++i)
            Store(&out_.pixels[i * 2], palette_[0]);
        ByteReader reader(data);
        std::size_t x = 0, y = 0;
        const auto put = [&](std::size_t count, auto index) {
            if (x < width_) {
                std::uint8_t* row = Row(y);
                for (std::size_t i = 0; i < std::min(count, width_ - x); ++i)
                    Store(&row[(x + i) * 2], palette_[index(i)]);
            }
            x += count;
        };
        std::uint8_t count = 0, value = 0;
        while (y < height_ && reader.U8(count) && reader.U8(value)) {
            if (count > 0) {
                put(count, [&](std::size_t i) { return fourBits ? (i % 2 ? value & 15 : value >> 4) : value; });
                continue;
            }
            if (value == 0) {
                x = 0;
                ++y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                std::uint8_t right = 0, up = 0;
                if (!reader.U8(right) || !reader.U8(up))
                    break;
                x += right;
                y += up;
            } else {
                const std::size_t bytes = fourBits ? (value + 1u) / 2 : value;
                const auto literal = reader.Take(bytes);
                if (literal.empty())
                    break;
                reader.Skip(bytes % 2);
                put(value, [&](std::size_t i) {
                    return fourBits ? (i % 2 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i];
                });
            }
        }
        return true;
    }

    std::span<const std::uint8_t> file_;
    const BmpHeader& header_;
    const PixelFormat& format_;
    GRawImage& out_;
    std::size_t width_;
    std::size_t height_;
    std::array<Channel, 4> channels_{};
    std::array<std::uint16_t, 256> palette_{};
};

}  // namespace

bool ImportBMP(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out)
{
    out = GRawImage{};
    ByteReader reader(file);
    BmpHeader header;
    if (!ReadHeader(reader, header) || !ImageSizeAllowed(header.width, std::abs(header.height)))
        return false;
    const bool indexed = header.infoSize >= kInfoHeaderBytes && header.bits == 8 && header.compression == kPlain;
    if (indexed ? ImportIndexed(reader, header, format, out) : BmpDecoder(file, header, format, out).Run())
        return true;
    out = GRawImage{};
    return false;
}
