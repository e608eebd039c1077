// Maya IFF renders: a "FOR4"/"CIMG" group holding a "TBHD" header and, in
// nested "FOR4" groups, colour ("RGBA") and depth ("ZBUF") tiles. All numbers
// are big-endian and every chunk body is padded to a multiple of 4 bytes.
#include "GSys/Pictures/Import/GImport.h"
#include "GSys/Core/GMem.h"
#include "GSys/Core/ByteReader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace {

constexpr std::uint32_t kFlagRGB = 1;
constexpr std::uint32_t kFlagAlpha = 2;

// While reading, each pixel (rows top first) holds its colour (u16, little
// endian), alpha and depth (u16, little endian); unused parts are dropped at the end.
constexpr std::size_t kWorkPixelBytes = 5;

constexpr std::uint32_t ChunkId(const char (&text)[5])
{
    return static_cast<std::uint32_t>(text[0]) << 24 | static_cast<std::uint32_t>(text[1]) << 16 |
           static_cast<std::uint32_t>(text[2]) << 8 | static_cast<std::uint32_t>(text[3]);
}

struct IffPicture {
    const PixelFormat& format;
    std::size_t width = 0;
    std::size_t height = 0;
    int colourChannels = 4;  // alpha, blue, green, red; 3 without alpha
    bool headerSeen = false;
    bool colourSeen = false;
    bool depthSeen = false;
    GVector<std::uint8_t> work{};
};

// The header: width, height (u32), two u16, flags (u32), bytes per channel
// and tile count (u16 each), compression, x and y origin (u32).
bool ReadHeader(std::span<const std::uint8_t> body, IffPicture& picture)
{
    ByteReader header(body);
    std::uint32_t width = 0, height = 0, flags = 0;
    std::uint16_t channelBytes = 0;
    if (picture.headerSeen || body.size() < 32 || !header.U32BE(width) || !header.U32BE(height) ||
        !header.Skip(4) || !header.U32BE(flags) || !header.U16BE(channelBytes))
        return false;
    // 0 means 8-bit channels; deeper ones are not decoded.
    if (channelBytes != 0 || !ImageSizeAllowed(width, height))
        return false;
    picture.width = width;
    picture.height = height;
    picture.colourChannels = (flags & (kFlagRGB | kFlagAlpha)) == kFlagRGB ? 3 : 4;
    picture.headerSeen = true;
    picture.work.assign(picture.width * picture.height * kWorkPixelBytes, 0);
    return true;
}

// Run-length code: a control byte c below 128 is followed by c + 1 literal
// bytes, one of 128 or more by one byte repeated (c & 127) + 1 times. Data
// used up early leaves the rest zero; a run past the end of out fails.
bool Unpack(std::span<const std::uint8_t> data, std::span<std::uint8_t> out)
{
    std::size_t in = 0, done = 0;
    while (in < data.size()) {
        const std::uint8_t control = data[in++];
        const std::size_t count = (control & 0x7Fu) + 1;
        const std::size_t needed = control & 0x80 ? 1 : count;
        if (count > out.size() - done || needed > data.size() - in)
            return false;
        if (control & 0x80)
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), count, data[in]);
        else
            std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(in), count,
                        out.begin() + static_cast<std::ptrdiff_t>(done));
        in += needed;
        done += count;
    }
    return true;
}

std::uint8_t ClampAlpha(std::uint8_t alpha)
{
    return alpha < 6 ? 0 : alpha >= 250 ? 255 : alpha;
}

// The depth scaled to 16 bits: |trunc(depth × 65535)|, low 16 bits; 0 when not finite.
std::uint16_t DepthValue(float depth)
{
    const double scaled = std::trunc(static_cast<double>(depth) * 65535.0);
    if (!std::isfinite(scaled))
        return 0;
    return static_cast<std::uint16_t>(std::fmod(std::fabs(scaled), 65536.0));
}

void PutU16(std::uint8_t* to, std::uint16_t value)
{
    to[0] = static_cast<std::uint8_t>(value);
    to[1] = static_cast<std::uint8_t>(value >> 8);
}

// A tile's decoded bytes: channel c of tile pixel k, stored as planes (run-length
// coded tiles) or with each pixel's channels together (uncompressed ones).
struct TileBytes {
    std::span<const std::uint8_t> bytes;
    std::size_t pixels;
    std::size_t channels;
    bool planar;

    std::uint8_t At(std::size_t k, std::size_t c) const
    {
        return planar ? bytes[c * pixels + k] : bytes[k * channels + c];
    }
};

void StoreColour(const TileBytes& tile, std::size_t k, std::uint8_t* pixel, const PixelFormat& format)
{
    const std::size_t first = tile.channels - 3;  // blue, green, red follow any alpha
    PutU16(pixel, format.Pack(tile.At(k, first + 2), tile.At(k, first + 1), tile.At(k, first)));
    pixel[2] = tile.channels == 4 ? ClampAlpha(tile.At(k, 0)) : 255;
}

// The depth float's bytes run from the most significant to the least.
void StoreDepth(const TileBytes& tile, std::size_t k, std::uint8_t* pixel)
{
    std::uint32_t bits = 0;
    for (std::size_t c = 0; c < 4; ++c)
        bits = bits << 8 | tile.At(k, c);
    PutU16(pixel + 3, DepthValue(std::bit_cast<float>(bits)));
}

// A tile: x1, y1, x2, y2 (u16, inclusive, y counted from the bottom row), then its data.
bool ReadTile(std::span<const std::uint8_t> body, bool depth, IffPicture& picture)
{
    ByteReader tile(body);
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!picture.headerSeen || !tile.U16BE(x1) || !tile.U16BE(y1) || !tile.U16BE(x2) || !tile.U16BE(y2))
        return false;
    if (x2 < x1 || y2 < y1 || x2 >= picture.width || y2 >= picture.height)
        return false;
    const std::size_t w = x2 - x1 + 1u, h = y2 - y1 + 1u;
    const std::size_t channels = depth ? 4 : static_cast<std::size_t>(picture.colourChannels);
    const auto data = body.subspan(8);
    // Data of exactly the unpacked size is stored as it is; anything else is run-length coded.
    GVector<std::uint8_t> unpacked;
    TileBytes bytes{data, w * h, channels, data.size() != w * h * channels};
    if (bytes.planar) {
        unpacked.resize(w * h * channels);
        if (!Unpack(data, unpacked))
            return false;
        bytes.bytes = unpacked;
    }
    for (std::size_t k = 0; k < w * h; ++k) {
        const std::size_t row = picture.height - 1 - (y1 + k / w), column = x1 + k % w;
        std::uint8_t* pixel = &picture.work[(row * picture.width + column) * kWorkPixelBytes];
        if (depth)
            StoreDepth(bytes, k, pixel);
        else
            StoreColour(bytes, k, pixel, picture.format);
    }
    (depth ? picture.depthSeen : picture.colourSeen) = true;
    return true;
}

bool ReadChunk(std::uint32_t id, std::span<const std::uint8_t> body, IffPicture& picture)
{
    if (id == ChunkId("TBHD"))
        return ReadHeader(body, picture);
    if (id == ChunkId("RGBA") || id == ChunkId("ZBUF"))
        return ReadTile(body, id == ChunkId("ZBUF"), picture);
    return true;
}

// Walks the chunks up to the end of the file, descending into nested groups.
bool ReadChunks(ByteReader& file, IffPicture& picture)
{
    std::uint32_t id = 0, size = 0, type = 0;
    while (file.U32BE(id)) {
        if (!file.U32BE(size))
            return false;
        if (id == ChunkId("FOR4")) {
            if (size < 4 || size > file.Remaining() || !file.U32BE(type))
                return false;
            continue;
        }
        const auto body = file.Take(size);
        if (body.size() != size || !ReadChunk(id, body, picture))
            return false;
        // The last chunk's padding may be missing at the end of the file.
        file.Skip(std::min<std::size_t>((4 - size % 4) % 4, file.Remaining()));
    }
    return true;
}

// The picture in its final layout: colour, then alpha when colour tiles came,
// then depth when depth tiles came.
void Compact(IffPicture& picture, GRawImage& out)
{
    const std::size_t size = 2u + (picture.colourSeen ? 1u : 0u) + (picture.depthSeen ? 2u : 0u);
    const std::size_t pixels = picture.width * picture.height;
    auto& bytes = picture.work;
    // In place: each pixel moves to a position no later than its own.
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* from = &bytes[i * kWorkPixelBytes];
        std::uint8_t* to = &bytes[i * size];
        std::uint8_t pixel[kWorkPixelBytes];
        std::copy_n(from, kWorkPixelBytes, pixel);
        std::copy_n(pixel, 2, to);
        if (picture.colourSeen)
            to[2] = pixel[2];
        if (picture.depthSeen)
            std::copy_n(pixel + 3, 2, to + size - 2);
    }
    bytes.resize(pixels * size);
    out.width = static_cast<int>(picture.width);
    out.height = static_cast<int>(picture.height);
    out.bytesPerPixel = static_cast<int>(size);
    out.hasAlpha = picture.colourSeen;
    out.hasZ = picture.depthSeen;
    out.format = "r5g6b5a8z16";
    out.pixels = std::move(bytes);
}

}  // namespace

bool ImportIFF(std::span<const std::uint8_t> file, const PixelFormat& format, GRawImage& out)
{
    out = GRawImage{};
    ByteReader reader(file);
    std::uint32_t id = 0, size = 0, type = 0;
    if (!reader.U32BE(id) || !reader.U32BE(size) || !reader.U32BE(type) || id != ChunkId("FOR4") ||
        type != ChunkId("CIMG") || size < 4 || size - 4 > reader.Remaining())
        return false;
    IffPicture picture{format};
    // Depth alone would make a surface layout that has depth but no alpha.
    if (!ReadChunks(reader, picture) || !picture.headerSeen || (picture.depthSeen && !picture.colourSeen))
        return false;
    Compact(picture, out);
    return true;
}
