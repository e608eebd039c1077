// Picture importers: Maya IFF renders built byte by byte, TGA and BMP files
// written by ImageMagick and by hand, decoded into both 16-bit display
// formats; damaged files are refused and leave the image empty.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "GSys/Pictures/Import/GImport.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every decoding test runs once per 16-bit display layout; the trace label prints 8 minus
// greenLoss to name the green width, so it reads 5-6-5 or 5-5-5.
const PixelFormat kFormats[] = {PixelFormat::RGB565(), PixelFormat::RGB555()};

// One expected pixel of a decoded image (rows top first).
struct Pixel {
    int x, y;
    std::uint8_t red, green, blue;
    // Checked only when the decoded image reports alpha, so cases for images without alpha can
    // leave it at 0.
    std::uint8_t alpha = 0;
    // Checked only when the image has a depth channel, where it is read from the pixel's last two
    // bytes, low byte first.
    std::uint16_t depth = 0;
};

// Pixels are stored row after row with no padding, each bytesPerPixel bytes wide. For pixel (2,1)
// of a 3-wide image with 3 bytes per pixel the offset is (1*3+2)*3 = 15. The size_t cast keeps
// y*width from being computed in int.
const std::uint8_t* At(const GRawImage& image, int x, int y)
{
    return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.bytesPerPixel];
}

// The colour is the pixel's first two bytes, read as a little-endian 16-bit value.
std::uint16_t ColourAt(const GRawImage& image, int x, int y)
{
    const std::uint8_t* pixel = At(image, x, y);
    return static_cast<std::uint16_t>(pixel[0] | pixel[1] << 8);
}

// Only the listed pixels are compared. The expected colour is packed by the same format the image
// was decoded into, so one expectation serves both layouts. The alpha byte sits right after the
// colour; the depth, when present, takes the last two bytes, which for 5-byte pixels are bytes 3
// and 4.
void ExpectPixels(const GRawImage& image, const PixelFormat& format, const std::vector<Pixel>& pixels)
{
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        EXPECT_EQ(ColourAt(image, p.x, p.y), format.Pack(p.red, p.green, p.blue));
        if (image.hasAlpha) {
            EXPECT_EQ(At(image, p.x, p.y)[2], p.alpha);
        }
        if (image.hasZ) {
            const std::uint8_t* depth = At(image, p.x, p.y) + image.bytesPerPixel - 2;
            EXPECT_EQ(depth[0] | depth[1] << 8, p.depth);
        }
    }
}

void Append(Bytes& to, const Bytes& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// ---------------------------------------------------------------- Maya IFF

Bytes Be16(std::uint16_t value)
{
    // IFF fields are big-endian, so the high byte comes first: 0x0102 gives {1, 2}.
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Be32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// The length field counts only the body, not the padding. The chunk is then zero-padded to a
// multiple of 4. For example, "FVER" with "v1" is 4+4+2 = 10 bytes and becomes 12, while its
// length still says 2, so a reader has to round up itself to find the next chunk.
Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes chunk = Text(id);
    Append(chunk, Be32(static_cast<std::uint32_t>(body.size())));
    Append(chunk, body);
    chunk.resize((chunk.size() + 3) / 4 * 4);
    return chunk;
}

// The group's size counts its 4-byte type plus the chunks, hence the +4, but not the "FOR4" and
// size fields before it.
Bytes Group(const std::string& type, const Bytes& chunks)
{
    Bytes group = Text("FOR4");
    Append(group, Be32(static_cast<std::uint32_t>(chunks.size() + 4)));
    Append(group, Text(type));
    Append(group, chunks);
    return group;
}

// Header flag bits, combined with OR: colour 1, alpha 2, depth 4.
constexpr std::uint32_t kRGB = 1, kAlpha = 2, kRGBA = kRGB | kAlpha, kZBuffer = 4;

// The TBHD body is 32 bytes: width and height as 32-bit values, two 16-bit ones, the flags, the
// channel-size field, another 16-bit one, and three 32-bit values. A channel size of 0 is what
// every accepted case uses; RefusesDamagedFiles passes 1 and expects a refusal.
Bytes Header(std::uint32_t width, std::uint32_t height, std::uint32_t flags = kRGBA, std::uint16_t channelBytes = 0)
{
    Bytes body = Be32(width);
    for (const Bytes& field : {Be32(height), Be16(1), Be16(1), Be32(flags), Be16(channelBytes), Be16(1), Be32(1),
                               Be32(0), Be32(0)})
        Append(body, field);
    return Chunk("TBHD", body);
}

// The corners are inclusive 16-bit values: 0,0,2,1 covers the whole 3 x 2 picture. The pixel data
// follows them directly.
Bytes Tile(const std::string& id, int x1, int y1, int x2, int y2, const Bytes& data)
{
    Bytes body;
    for (int corner : {x1, y1, x2, y2})
        Append(body, Be16(static_cast<std::uint16_t>(corner)));
    Append(body, data);
    return Chunk(id, body);
}

// A render as written by Maya: header and odd-sized skipped chunks, then the
// tiles in a nested group.
Bytes Iff(const Bytes& header, const std::vector<Bytes>& tiles)
{
    // FVER, AUTH and DATE hold 2, 3 and 5 bytes, all odd lengths. So the decoder has to skip
    // padded chunks it does not use, both in the outer group and among the tiles.
    Bytes body = Chunk("FVER", Text("v1"));
    Append(body, header);
    Append(body, Chunk("AUTH", Text("kre")));
    Bytes tileChunks = Chunk("DATE", Text("today"));
    for (const Bytes& tile : tiles)
        Append(tileChunks, tile);
    Append(body, Group("TBMP", tileChunks));
    // RefusesDamagedFiles patches byte 3 (the "4" of FOR4) and byte 8 (the first letter of this
    // CIMG) to break the two identifiers.
    return Group("CIMG", body);
}

// The float's IEEE bits, written big-endian like every other field.
Bytes FloatBytes(float value)
{
    return Be32(std::bit_cast<std::uint32_t>(value));
}

// The 3 x 2 test picture, pixels in file order (bottom row first).
const std::uint8_t kReds[6] = {128, 136, 144, 152, 160, 168};
// A single green for all six pixels lets RunLengthPlanes store the green plane as one repeat
// packet.
const std::uint8_t kGreen = 96;
const std::uint8_t kBlues[6] = {8, 16, 24, 32, 40, 48};
// The set mixes in a negative value, one above 1, a NaN and zero, so that each kind of float is
// converted.
const float kDepths[6] = {0.5f, -0.25f, 2.0f, NAN, 0.0f, 1.0f};
// These are the expected 16-bit depths for kDepths, in the same order. The NaN and the 0 both come
// out as 0.
const std::uint16_t kScaledDepths[6] = {32767, 16383, 65534, 0, 0, 65535};

// Tile pixel k of the 3 x 2 picture lands at column k % 3 of row 1 - k / 3.
std::vector<Pixel> Expected(const std::uint8_t (&alphas)[6], bool depth = false)
{
    // File pixels come bottom row first, so k = 0..2 land in the lower row 1 and k = 3..5 in row
    // 0. For example, k = 4 gives column 1, row 0.
    std::vector<Pixel> pixels;
    for (int k = 0; k < 6; ++k)
        pixels.push_back({k % 3, 1 - k / 3, kReds[k], kGreen, kBlues[k], alphas[k],
                          depth ? kScaledDepths[k] : std::uint16_t{0}});
    return pixels;
}

// Channels together per pixel: alpha (when given), blue, green, red.
Bytes ColourPerPixel(const std::uint8_t* alphas)
{
    // With alphas each pixel takes 4 bytes (24 in all); with nullptr it takes 3 bytes (18), as in
    // files whose header has no alpha flag.
    Bytes data;
    for (int k = 0; k < 6; ++k) {
        if (alphas)
            data.push_back(alphas[k]);
        Append(data, {kBlues[k], kGreen, kReds[k]});
    }
    return data;
}

// The alpha expected when the file carries no alpha channel: fully opaque.
const std::uint8_t kOpaque[6] = {255, 255, 255, 255, 255, 255};
// A uniform alpha that lies inside the kept range, unlike the edge values used in the "alpha
// clamped" case.
const std::uint8_t kHalf[6] = {200, 200, 200, 200, 200, 200};

// Planes, run-length coded: 0x85 repeats one byte 6 times, 0x02 and 0x05 copy 3 and 6 literals.
Bytes RunLengthPlanes(bool alpha)
{
    // The planes run alpha, blue, green, red, with 6 bytes each. A packet byte with the high bit
    // set repeats the next byte (low 7 bits + 1) times; without it, that many literals follow.
    // Blue is split into two 3-byte literal packets, so a plane may take more than one packet.
    Bytes data = alpha ? Bytes{0x85, 200} : Bytes{};
    Append(data, {0x02, kBlues[0], kBlues[1], kBlues[2], 0x02, kBlues[3], kBlues[4], kBlues[5]});
    Append(data, {0x85, kGreen});
    Append(data, {0x05, kReds[0], kReds[1], kReds[2], kReds[3], kReds[4], kReds[5]});
    return data;
}

// Six big-endian floats, 24 bytes, one after another per pixel.
Bytes DepthPerPixel()
{
    Bytes data;
    for (float depth : kDepths)
        Append(data, FloatBytes(depth));
    return data;
}

// Four planes of the floats' bytes, most significant first, each a literal run.
Bytes DepthPlanes()
{
    // Each plane is one literal packet of 6 bytes: the first plane holds every float's most
    // significant byte, the last its least significant.
    Bytes data;
    for (int plane = 0; plane < 4; ++plane) {
        data.push_back(0x05);
        for (float depth : kDepths)
            data.push_back(FloatBytes(depth)[static_cast<std::size_t>(plane)]);
    }
    return data;
}

// bytesPerPixel is the expected layout: 2 for colour alone, 3 with alpha, 5 with alpha and depth.
struct IffCase {
    const char* name;
    Bytes file;
    int bytesPerPixel;
    std::vector<Pixel> pixels;
};

std::vector<IffCase> IffCases()
{
    // Alphas at the edges of the kept range. Per the clamped expectation, 1 and 5 become 0, 250
    // and 254 become 255, and 6 and 249 stay.
    const std::uint8_t alphas[6] = {1, 5, 6, 249, 250, 254};
    const std::uint8_t clamped[6] = {0, 0, 6, 249, 255, 255};
    const Bytes all = ColourPerPixel(kHalf);
    const Bytes colour = Tile("RGBA", 0, 0, 2, 1, all);
    // Two tiles: the bottom row, and the top row's right two pixels.
    const Bytes bottom(all.begin(), all.begin() + 12), topRight(all.begin() + 16, all.end());
    std::vector<Pixel> tiled = Expected(kHalf);
    // File pixel 3 is the top-left (0,0). No tile covers it, so its colour and alpha are expected
    // to stay zero.
    tiled[3] = {0, 0, 0, 0, 0, 0};
    // The "header only" case expects 2-byte pixels without alpha even though the header says RGBA;
    // it checks that two corner pixels are black.
    return {
        {"run-length planes", Iff(Header(3, 2), {Tile("RGBA", 0, 0, 2, 1, RunLengthPlanes(true))}), 3,
         Expected(kHalf)},
        {"uncompressed, channels per pixel", Iff(Header(3, 2), {colour}), 3, Expected(kHalf)},
        {"alpha clamped", Iff(Header(3, 2), {Tile("RGBA", 0, 0, 2, 1, ColourPerPixel(alphas))}), 3, Expected(clamped)},
        {"RGB without alpha, planes", Iff(Header(3, 2, kRGB), {Tile("RGBA", 0, 0, 2, 1, RunLengthPlanes(false))}), 3,
         Expected(kOpaque)},
        {"RGB without alpha, per pixel", Iff(Header(3, 2, kRGB), {Tile("RGBA", 0, 0, 2, 1, ColourPerPixel(nullptr))}),
         3, Expected(kOpaque)},
        {"depth per pixel", Iff(Header(3, 2, kRGBA | kZBuffer), {colour, Tile("ZBUF", 0, 0, 2, 1, DepthPerPixel())}), 5,
         Expected(kHalf, true)},
        {"depth planes", Iff(Header(3, 2, kRGBA | kZBuffer), {colour, Tile("ZBUF", 0, 0, 2, 1, DepthPlanes())}), 5,
         Expected(kHalf, true)},
        {"tiles placed at their corners",
         Iff(Header(3, 2), {Tile("RGBA", 1, 1, 2, 1, topRight), Tile("RGBA", 0, 0, 2, 0, bottom)}), 3, tiled},
        {"header only", Iff(Header(3, 2), {}), 2, {{0, 0, 0, 0, 0}, {2, 1, 0, 0, 0}}},
    };
}

TEST(ImportIFF, DecodesTilesIntoDisplayPixels)
{
    for (const IffCase& test : IffCases()) {
        for (const PixelFormat& format : kFormats) {
            SCOPED_TRACE(testing::Message() << test.name << ", 5-" << 8 - format.greenLoss << "-5");
            GRawImage image;
            // For each case and layout, both the shape (size, flags, byte count) and the listed
            // pixels are checked.
            ASSERT_TRUE(ImportIFF(test.file, format, image));
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(image.height, 2);
            EXPECT_EQ(image.bytesPerPixel, test.bytesPerPixel);
            // hasAlpha is expected exactly when pixels are 3 or 5 bytes wide, and hasZ only at 5.
            EXPECT_EQ(image.hasAlpha, test.bytesPerPixel >= 3);
            EXPECT_EQ(image.hasZ, test.bytesPerPixel == 5);
            // The format string is the same for every case and both display layouts.
            EXPECT_EQ(image.format, "r5g6b5a8z16");
            ASSERT_EQ(image.pixels.size(), 6u * static_cast<std::size_t>(test.bytesPerPixel));
            ExpectPixels(image, format, test.pixels);
        }
    }
}

TEST(ImportIFF, RefusesDamagedFiles)
{
    const Bytes colour = Tile("RGBA", 0, 0, 2, 1, ColourPerPixel(kHalf));
    Bytes notFor4 = Iff(Header(3, 2), {colour});
    // Turns FOR4 into FORM.
    notFor4[3] = 'M';
    Bytes notCimg = Iff(Header(3, 2), {colour});
    notCimg[8] = 'X';
    Bytes pastEnd = Iff(Header(3, 2), {colour});
    // The appended chunk is "AUTH", a 4-byte length and "abcd", 12 bytes. Its length's low byte
    // therefore sits 5 bytes from the end and is set to 100.
    Append(pastEnd, Chunk("AUTH", Text("abcd")));
    pastEnd[pastEnd.size() - 5] = 100;  // the chunk claims 100 bytes, 4 follow
    // The outer size is rewritten to include the new chunk, so only the inner length is wrong.
    const std::uint32_t outerSize = static_cast<std::uint32_t>(pastEnd.size() - 8);
    std::copy_n(Be32(outerSize).begin(), 4, pastEnd.begin() + 4);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not FOR4", notFor4},
        {"not CIMG", notCimg},
        {"no header", Iff({}, {colour})},
        {"two headers", Iff(Header(3, 2), {Header(3, 2), colour})},
        {"16-bit channels", Iff(Header(3, 2, kRGBA, 1), {colour})},
        {"depth without colour", Iff(Header(3, 2, kZBuffer), {Tile("ZBUF", 0, 0, 2, 1, DepthPerPixel())})},
        {"short header", Iff(Chunk("TBHD", Be32(3)), {colour})},
        {"zero height", Iff(Header(3, 0), {})},
        {"too wide", Iff(Header(16385, 1), {})},
        {"too many pixels", Iff(Header(10000, 10000), {})},
        {"tile past the right edge", Iff(Header(3, 2), {Tile("RGBA", 1, 0, 3, 1, ColourPerPixel(kHalf))})},
        {"tile past the top", Iff(Header(3, 2), {Tile("RGBA", 0, 0, 2, 2, ColourPerPixel(kHalf))})},
        {"tile corners reversed", Iff(Header(3, 2), {Tile("RGBA", 2, 0, 0, 1, ColourPerPixel(kHalf))})},
        {"tile without corners", Iff(Header(3, 2), {Chunk("RGBA", {0, 0, 0, 0, 0, 2})})},
        {"run past the tile",
         Iff(Header(3, 2), {Tile("RGBA", 0, 0, 2, 1, {0x85, 1, 0x85, 2, 0x85, 3, 0x85, 4, 0x85, 5})})},
        {"literals missing", Iff(Header(3, 2), {Tile("RGBA", 0, 0, 2, 1, {0x05, 1, 2})})},
        {"repeated byte missing", Iff(Header(3, 2), {Tile("RGBA", 0, 0, 2, 1, {0x85, 1, 0x85})})},
        {"chunk past the end", pastEnd},
    };
    // Each case starts from an image whose width is 7. A refusal must reset that width to 0 and
    // leave no pixels.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GRawImage image;
        image.width = 7;
        EXPECT_FALSE(ImportIFF(test.file, PixelFormat::RGB565(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// Every cut of the file, from empty to one byte short, must be refused. The file has run-length
// planes and depth planes, so cuts land inside packets and inside both tiles.
TEST(ImportIFF, RefusesEveryTruncation)
{
    const Bytes file = Iff(Header(3, 2, kRGBA | kZBuffer), {Tile("RGBA", 0, 0, 2, 1, RunLengthPlanes(true)),
                                                      Tile("ZBUF", 0, 0, 2, 1, DepthPlanes())});
    for (std::size_t size = 0; size < file.size(); ++size) {
        GRawImage image;
        EXPECT_FALSE(ImportIFF(std::span(file).first(size), PixelFormat::RGB565(), image)) << size << " bytes";
        EXPECT_TRUE(image.pixels.empty());
    }
}

// ---------------------------------------------------------------- ImageMagick fixtures

struct Rgba {
    std::uint8_t red, green, blue, alpha;
};

// A 5 x 4 picture (rows top first) of 17 colours, the last four pixels alike
// so that run-length coders make a run; grey when asked.
std::vector<Rgba> TestPicture(bool grey)
{
    // n stops at 16, so pixels 16..19 are alike and there are 17 colours. Each channel is (start +
    // step*n) mod 256. For pixel 2: red 3+24 = 27, green (255+2*245) mod 256 = 233 (falling by 11
    // a step), blue 74, alpha 25. The grey values run 7, 20, ... up to 215.
    std::vector<Rgba> pixels;
    for (int i = 0; i < 20; ++i) {
        const int n = std::min(i, 16);
        const auto value = [&](int step, int start) { return static_cast<std::uint8_t>((start + step * n) % 256); };
        if (grey)
            pixels.push_back({value(13, 7), value(13, 7), value(13, 7), 255});
        else
            pixels.push_back({value(12, 3), value(-11 + 256, 255), value(37, 0), value(10, 5)});
    }
    return pixels;
}

constexpr int kPictureWidth = 5, kPictureHeight = 4;

// Picture index i is column i % 5 and row i / 5. When upsideDown is set, row r becomes 3 - r:
// pixel 7 is column 2, row 1, or row 2 upside down.
std::vector<Pixel> PictureExpected(const std::vector<Rgba>& picture, bool upsideDown = false)
{
    std::vector<Pixel> pixels;
    for (int i = 0; i < 20; ++i) {
        const Rgba& p = picture[static_cast<std::size_t>(i)];
        const int row = upsideDown ? kPictureHeight - 1 - i / kPictureWidth : i / kPictureWidth;
        pixels.push_back({i % kPictureWidth, row, p.red, p.green, p.blue, p.alpha});
    }
    return pixels;
}

Bytes ReadFile(const fs::path& name)
{
    // A missing file reads as no bytes.
    std::ifstream file(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each test converts the test picture with ImageMagick in a fresh folder;
// without ImageMagick's convert the test is skipped.
class ConvertTest : public testing::Test {
protected:
    void SetUp() override
    {
        // When convert is not installed, the folder is never made and the test body is skipped.
        if (std::system("convert -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        // The process id and test name keep concurrent runs and tests from sharing a folder.
        folder_ = fs::temp_directory_path() / ("kre_import_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The picture as a PAM file converted with options; prefix picks a file kind ("BMP3:").
    Bytes Convert(const std::vector<Rgba>& picture, const std::string& options, const std::string& extension,
                  const std::string& prefix = "")
    {
        // Writes a PAM file with a P7 header, then raw RGBA bytes. ImageMagick converts it to the
        // output extension, and the prefix in front of the path forces the file kind.
        const fs::path source = folder_ / "source.pam";
        {
            std::ofstream pam(source, std::ios::binary);
            // The channels are uint8_t, which streams as characters, so each one is written as one
            // raw byte.
            pam << "P7\nWIDTH " << kPictureWidth << "\nHEIGHT " << kPictureHeight
                << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
            for (const Rgba& p : picture)
                pam << p.red << p.green << p.blue << p.alpha;
        }
        const std::string output = (folder_ / "out").string() + extension;
        const std::string command = "convert " + source.string() + " " + options + " " + prefix + output;
        // A failed command is only recorded, not fatal. The file read back may then be empty,
        // which the callers' size checks catch.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadFile(output);
    }

    fs::path folder_;
};

// ---------------------------------------------------------------- TGA

// ImageMagick stores the rows top first and says so in the descriptor; rows
// are taken bottom-up whatever the descriptor says, so these come out upside down.
TEST_F(ConvertTest, TgaFromImageMagick)
{
    // type is the TGA image type byte that ImageMagick is expected to write for these options.
    const struct {
        const char* options;
        int type;
        bool grey;
        bool alpha;
    } cases[] = {
        {"-alpha off", 2, false, false},
        {"-type TrueColorAlpha", 2, false, true},
        {"-alpha off -compress RLE", 10, false, false},
        {"-type TrueColorAlpha -compress RLE", 10, false, true},
        {"-alpha off -type Palette", 1, false, false},
        {"-alpha off -type Palette -compress RLE", 9, false, false},
        {"-alpha off -type Grayscale", 3, true, false},
        {"-alpha off -type Grayscale -compress RLE", 11, true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        const auto picture = TestPicture(test.grey);
        const Bytes file = Convert(picture, std::string(test.options) + " -orient TopLeft", ".tga");
        ASSERT_GT(file.size(), 18u);
        // Byte 2 of the 18-byte TGA header is the image type.
        ASSERT_EQ(file[2], test.type) << "ImageMagick wrote another image type";
        // Byte 17 is the descriptor; 0x20 marks rows stored top first.
        ASSERT_TRUE(file[17] & 0x20) << "ImageMagick wrote rows bottom-up";
        for (const PixelFormat& format : kFormats) {
            GRawImage image;
            std::string error;
            ASSERT_TRUE(ImportTGA(file, format, image, error, "out.tga")) << error;
            EXPECT_EQ(image.width, kPictureWidth);
            EXPECT_EQ(image.height, kPictureHeight);
            EXPECT_EQ(image.hasAlpha, test.alpha);
            EXPECT_FALSE(image.hasZ);
            // Alpha adds one byte after the 16-bit colour.
            EXPECT_EQ(image.bytesPerPixel, test.alpha ? 3 : 2);
            EXPECT_EQ(image.format, test.alpha ? "r5g6b5a8" : "r5g6b5");
            ASSERT_EQ(image.pixels.size(), 20u * static_cast<std::size_t>(image.bytesPerPixel));
            ExpectPixels(image, format, PictureExpected(picture, true));
        }
    }
}

// The defaults describe a 2 x 2, 24-bit, uncompressed true-colour picture with no colour map.
// Cases change only the fields they need through designated initializers.
struct TgaFile {
    std::uint8_t mapType = 0;
    std::uint8_t type = 2;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapBits = 0;
    std::uint16_t width = 2;
    std::uint16_t height = 2;
    std::uint8_t bits = 24;
    std::uint8_t descriptor = 0;
    Bytes id{};
    Bytes map{};
    Bytes data{};
    Bytes footer{};
};

Bytes Le16(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes Write(const TgaFile& tga)
{
    // The 18-byte header holds: ID length, map type, image type, map first and length, map bits,
    // two zero origins, width, height, bits and descriptor. The ID, map, pixels and footer follow
    // it.
    Bytes file = {static_cast<std::uint8_t>(tga.id.size()), tga.mapType, tga.type};
    for (const Bytes& field : {Le16(tga.mapFirst), Le16(tga.mapLength), Bytes{tga.mapBits}, Le16(0), Le16(0),
                               Le16(tga.width), Le16(tga.height), Bytes{tga.bits, tga.descriptor}, tga.id, tga.map,
                               tga.data, tga.footer})
        Append(file, field);
    return file;
}

// A new-style footer: extension and developer area offsets, then the signature.
Bytes Footer(std::uint32_t extension)
{
    // Only the low two bytes of the extension offset are set and the developer offset is zero.
    // With the 17-character signature and its NUL, the footer is 26 bytes. Footer(0) is accepted;
    // Footer(200) points past the end and is refused.
    Bytes footer = {static_cast<std::uint8_t>(extension), static_cast<std::uint8_t>(extension >> 8), 0, 0, 0, 0, 0, 0};
    Append(footer, Text("TRUEVISION-XFILE."));
    footer.push_back(0);
    return footer;
}

// Four 24-bit pixels (blue, green, red) in file order: bottom row first.
const Bytes kFourPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(ImportTGA, DecodesHandMadeFiles)
{
    // Only the listed pixels are checked. For the colour map that starts at index 2, index 3 picks
    // map entry 1 (bytes 4, 5, 6 as blue, green, red), so pixel (0,0) is red 6. In "runs across
    // rows", 0x82 repeats the first pixel three times, filling the bottom row and the top row's
    // first pixel, and 0x00 adds one literal.
    const struct {
        const char* name;
        TgaFile file;
        std::vector<Pixel> pixels;
    } cases[] = {
        {"rows bottom-up", {.data = kFourPixels},
         {{0, 1, 3, 2, 1}, {1, 1, 6, 5, 4}, {0, 0, 9, 8, 7}, {1, 0, 12, 11, 10}}},
        {"mirrored rows", {.descriptor = 0x10, .data = kFourPixels},
         {{1, 1, 3, 2, 1}, {0, 1, 6, 5, 4}, {1, 0, 9, 8, 7}}},
        {"top-down bit ignored", {.descriptor = 0x20, .data = kFourPixels}, {{0, 1, 3, 2, 1}, {0, 0, 9, 8, 7}}},
        {"both bits", {.descriptor = 0x30, .data = kFourPixels}, {{1, 1, 3, 2, 1}, {0, 0, 12, 11, 10}}},
        {"ID field skipped", {.id = Text("abc"), .data = kFourPixels}, {{0, 1, 3, 2, 1}, {1, 0, 12, 11, 10}}},
        {"new-style footer", {.data = kFourPixels, .footer = Footer(0)}, {{0, 1, 3, 2, 1}, {1, 0, 12, 11, 10}}},
        {"colour map of a true-colour picture skipped",
         {.mapType = 1, .mapLength = 2, .mapBits = 16, .map = {9, 9, 9, 9}, .data = kFourPixels},
         {{0, 1, 3, 2, 1}, {1, 0, 12, 11, 10}}},
        {"16-bit with attribute bit",
         {.bits = 16, .data = {0xFF, 0xFF, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00}},
         {{0, 1, 255, 255, 255}, {1, 1, 255, 0, 0}, {0, 0, 0, 255, 0}, {1, 0, 0, 0, 255}}},
        {"15-bit", {.bits = 15, .data = {0x10, 0x42, 0, 0, 0, 0, 0, 0}}, {{0, 1, 132, 132, 132}}},
        {"colour map from index 2",
         {.mapType = 1, .type = 1, .mapFirst = 2, .mapLength = 2, .mapBits = 24, .height = 1, .bits = 8,
          .map = {1, 2, 3, 4, 5, 6}, .data = {3, 2}},
         {{0, 0, 6, 5, 4}, {1, 0, 3, 2, 1}}},
        {"runs across rows", {.type = 10, .data = {0x82, 1, 2, 3, 0x00, 4, 5, 6}},
         {{0, 1, 3, 2, 1}, {1, 1, 3, 2, 1}, {0, 0, 3, 2, 1}, {1, 0, 6, 5, 4}}},
    };
    for (const auto& test : cases) {
        for (const PixelFormat& format : kFormats) {
            SCOPED_TRACE(testing::Message() << test.name << ", 5-" << 8 - format.greenLoss << "-5");
            GRawImage image;
            std::string error;
            ASSERT_TRUE(ImportTGA(Write(test.file), format, image, error, "pic.tga")) << error;
            EXPECT_EQ(image.width, test.file.width);
            EXPECT_EQ(image.height, test.file.height);
            // None of the hand-made files has alpha, so every image is 2 bytes per pixel.
            ASSERT_EQ(image.bytesPerPixel, 2);
            ExpectPixels(image, format, test.pixels);
        }
    }
}

TEST(ImportTGA, RefusesDamagedFilesWithReason)
{
    const Bytes file = Write({.data = kFourPixels});
    // The file has an ID "abc" and no pixels, so dropping its last byte cuts into the ID field.
    const Bytes idField = Write({.id = Text("abc")});
    const Bytes indexed = Write({.mapType = 1, .type = 1, .mapLength = 2, .mapBits = 24, .height = 1, .bits = 8,
                                 .map = {1, 2, 3, 4, 5, 6}, .data = {0, 1}});
    // The error text must match exactly, positions included. For example, the plain file is 18+12
    // = 30 bytes, so "pixels cut off" stops at 29. "colour map cut off" keeps the header and 2 of
    // the 6 map bytes.
    const struct {
        const char* name;
        Bytes file;
        std::string error;
    } cases[] = {
        {"empty", {}, "TGA: Cannot read header from \"pic.tga\""},
        {"short header", Bytes(file.begin(), file.begin() + 17), "TGA: Cannot read header from \"pic.tga\""},
        {"zero width", Write({.width = 0}), "TGA: Cannot read header from \"pic.tga\""},
        {"too many pixels", Write({.width = 10000, .height = 10000}), "TGA: Cannot read header from \"pic.tga\""},
        {"ID field past the end", Bytes(idField.begin(), idField.end() - 1),
         "TGA: Cannot skip ID field in \"pic.tga\""},
        {"footer pointing past the end", Write({.data = kFourPixels, .footer = Footer(200)}),
         "TGA: Cannot read footer from \"pic.tga\""},
        {"no image", Write({.type = 0}), "TGA: unrecognized image type 0\n"},
        {"unknown type", Write({.type = 32}), "TGA: unrecognized image type 32\n"},
        {"16-bit colour map", Write({.mapType = 1, .type = 1, .mapLength = 2, .mapBits = 16, .bits = 8}),
         "TGA: channel sizes other than 8 bits are unimplemented"},
        {"indexed without a map", Write({.type = 1, .bits = 8}),
         "TGA: channel sizes other than 8 bits are unimplemented"},
        {"48-bit pixels", Write({.bits = 48}), "TGA: channel sizes other than 8 bits are unimplemented"},
        {"16-bit grey", Write({.type = 3, .bits = 16}), "TGA: channel sizes other than 8 bits are unimplemented"},
        {"empty colour map", Write({.mapType = 1, .type = 1, .mapBits = 24, .bits = 8}),
         "TGA: invalid color map length 0"},
        {"colour map too long", Write({.mapType = 1, .type = 1, .mapLength = 300, .mapBits = 24, .bits = 8}),
         "TGA: invalid color map length 300"},
        {"colour map cut off", Bytes(indexed.begin(), indexed.begin() + 20),
         "TGA: error reading colormap (ftell == 18)\n"},
        {"index past the map", Write({.mapType = 1, .type = 1, .mapLength = 2, .mapBits = 24, .height = 1, .bits = 8,
                                      .map = {1, 2, 3, 4, 5, 6}, .data = {1, 2}}),
         "TGA: invalid color map length 2"},
        {"pixels cut off", Bytes(file.begin(), file.end() - 1), "TGA: error reading (ftell == 29, width=2)\n"},
        {"pixels reaching into the footer",
         Write({.data = Bytes(kFourPixels.begin(), kFourPixels.end() - 3), .footer = Footer(0)}),
         "TGA: error reading (ftell == 27, width=2)\n"},
        {"run past the picture", Write({.type = 10, .data = {0x81, 1, 2, 3, 0x82, 4, 5, 6}}),
         "TGA: error reading (ftell == 22, width=2)\n"},
        {"runs cut off", Write({.type = 10, .width = 20, .data = {0x83, 1, 2, 3, 0x01, 4, 5, 6}}),
         "TGA: error reading (ftell == 26, width=20)\n"},
    };
    // Every refusal must also leave the image empty.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GRawImage image;
        std::string error;
        EXPECT_FALSE(ImportTGA(test.file, PixelFormat::RGB565(), image, error, "pic.tga"));
        EXPECT_EQ(error, test.error);
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// ---------------------------------------------------------------- BMP

TEST_F(ConvertTest, BmpFromImageMagick)
{
    const auto picture = TestPicture(false);
    const struct {
        const char* options;
        int bits;
        int compression;
    } cases[] = {
        {"-alpha off -type Palette -compress None", 8, 0},
        {"-alpha off -type Palette -compress RLE", 8, 1},
        {"-alpha off -compress None", 24, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options);
        // The BMP3 prefix makes ImageMagick write the 40-byte header the importer reads.
        const Bytes file = Convert(picture, test.options, ".bmp", "BMP3:");
        ASSERT_GT(file.size(), 54u);
        // After the 14-byte file header, byte 28 is the bits per pixel and byte 30 the
        // compression.
        ASSERT_EQ(file[28], test.bits) << "ImageMagick wrote another kind of BMP";
        ASSERT_EQ(file[30], test.compression) << "ImageMagick wrote another kind of BMP";
        for (const PixelFormat& format : kFormats) {
            GRawImage image;
            ASSERT_TRUE(ImportBMP(file, format, image));
            EXPECT_EQ(image.width, kPictureWidth);
            EXPECT_EQ(image.height, kPictureHeight);
            EXPECT_FALSE(image.hasAlpha);
            // Every kind except uncompressed 8-bit comes out expanded into display pixels.
            // Uncompressed 8-bit keeps its indexes.
            if (test.bits != 8 || test.compression != 0) {
                EXPECT_EQ(image.format, "r5g6b5");
                ASSERT_EQ(image.bytesPerPixel, 2);
                ExpectPixels(image, format, PictureExpected(picture));
                continue;
            }
            // Indexed: each index must name the source colour in both palettes.
            EXPECT_EQ(image.format, "PAL8");
            EXPECT_EQ(image.bytesPerPixel, 1);
            ASSERT_EQ(image.pixels.size(), 20u);
            for (std::size_t i = 0; i < 20; ++i) {
                SCOPED_TRACE(i);
                const std::size_t index = image.pixels[i];
                EXPECT_EQ(image.rgbPalette[index * 3], picture[i].red);
                EXPECT_EQ(image.rgbPalette[index * 3 + 1], picture[i].green);
                EXPECT_EQ(image.rgbPalette[index * 3 + 2], picture[i].blue);
                EXPECT_EQ(image.palette[index], format.Pack(picture[i].red, picture[i].green, picture[i].blue));
            }
        }
    }
}

// An 8-bit uncompressed BMP of 3 x 2 indexes (rows as stored, each padded to 4 bytes).
Bytes Le32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// An 8-bit uncompressed BMP; palette entry i is blue i, green 2i, red 3i.
Bytes Bmp8(std::int32_t height, std::uint32_t colours, std::size_t paletteEntries, const Bytes& rows,
           std::uint32_t width = 3)
{
    // 14 bytes of file header plus a 40-byte info header make 54, then 4 bytes per palette entry:
    // with 6 entries, data starts at 78.
    const auto dataOffset = static_cast<std::uint32_t>(54 + paletteEntries * 4);
    Bytes file = Text("BM");
    // File size, reserved, data offset, header size, width, height, planes and
    // bits, compression, image size, resolution, colours, important colours.
    for (const Bytes& field : {Le32(static_cast<std::uint32_t>(dataOffset + rows.size())), Le32(0), Le32(dataOffset),
                               Le32(40), Le32(width), Le32(static_cast<std::uint32_t>(height)), Le16(1), Le16(8),
                               Le32(0), Le32(0), Le32(0), Le32(0), Le32(colours), Le32(0)})
        Append(file, field);
    // Entries are stored blue, green, red, then a zero byte. The uint8_t casts wrap, so entry 100
    // has red 300 mod 256 = 44, and the test wraps the same way.
    for (std::size_t i = 0; i < paletteEntries; ++i)
        Append(file, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 2),
                      static_cast<std::uint8_t>(i * 3), 0});
    Append(file, rows);
    return file;
}

// 3 x 2 indexes, rows as stored and padded to 4 bytes.
const Bytes kIndexRows = {0, 1, 2, 0xEE, 3, 4, 5, 0xEE};

TEST(ImportBMP, IndexedRowsAndPalette)
{
    // A positive height stores rows bottom first and a negative one top first. A colour count of 0
    // makes the importer read 256 entries.
    const struct {
        const char* name;
        Bytes file;
        Bytes indexes;  // top row first
        std::size_t colours;
    } cases[] = {
        {"bottom-up", Bmp8(2, 6, 6, kIndexRows), {3, 4, 5, 0, 1, 2}, 6},
        {"top-down", Bmp8(-2, 6, 6, kIndexRows), {0, 1, 2, 3, 4, 5}, 6},
        {"count 0 means 256", Bmp8(2, 0, 256, kIndexRows), {3, 4, 5, 0, 1, 2}, 256},
    };
    for (const auto& test : cases) {
        for (const PixelFormat& format : kFormats) {
            SCOPED_TRACE(testing::Message() << test.name << ", 5-" << 8 - format.greenLoss << "-5");
            GRawImage image;
            ASSERT_TRUE(ImportBMP(test.file, format, image));
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(image.height, 2);
            EXPECT_EQ(image.format, "PAL8");
            EXPECT_EQ(image.pixels, test.indexes);
            // Entry i is blue i, green 2i, red 3i; entries past the count stay black.
            for (std::size_t i = 0; i < 256; ++i) {
                const auto blue = static_cast<std::uint8_t>(i < test.colours ? i : 0);
                const auto green = static_cast<std::uint8_t>(i < test.colours ? i * 2 : 0);
                const auto red = static_cast<std::uint8_t>(i < test.colours ? i * 3 : 0);
                ASSERT_EQ(image.rgbPalette[i * 3], red) << i;
                ASSERT_EQ(image.rgbPalette[i * 3 + 1], green) << i;
                ASSERT_EQ(image.rgbPalette[i * 3 + 2], blue) << i;
                ASSERT_EQ(image.palette[i], format.Pack(red, green, blue)) << i;
            }
        }
    }
}

TEST(ImportBMP, RefusesDamagedFiles)
{
    const Bytes good = Bmp8(2, 6, 6, kIndexRows);
    // Copies the good file with one byte changed.
    const auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes file = good;
        file[at] = value;
        return file;
    };
    // Switches the file to 24 bits; the two loops below set width and height in the low bytes at
    // offsets 18 and 22.
    Bytes tooLarge24 = patched(28, 24);
    for (std::size_t at : {18u, 22u}) {  // 10000 x 10000
        tooLarge24[at] = 0x10;
        tooLarge24[at + 1] = 0x27;
    }
    Bytes cutOff24 = patched(28, 24);  // 3000 x 3000 in a file of 62 bytes
    for (std::size_t at : {18u, 22u}) {
        cutOff24[at] = 0xB8;
        cutOff24[at + 1] = 0x0B;
    }
    // At 62 bytes the file ends long before 3000 x 3000 pixels could.
    cutOff24.resize(62);
    Bytes runLengthTopDown = Bmp8(-2, 6, 6, {3, 0, 0, 0, 3, 1, 0, 1});  // 3 x 0, end of row, 3 x 1, end
    // Byte 30 is the compression field.
    runLengthTopDown[30] = 1;  // run-length coded, 8 bits: stored bottom row first only
    // "unknown header size" patches the header-size field at byte 14. The good file is 54+24+8 =
    // 86 bytes, so a data offset with low byte 0xFF points past its end. "palette cut off" keeps 6
    // of the 24 palette bytes.
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"wrong magic", patched(0, 'X')},
        {"unknown header size", patched(14, 20)},
        {"zero width", Bmp8(2, 6, 6, kIndexRows, 0)},
        {"zero height", Bmp8(0, 6, 6, {})},
        {"too wide", Bmp8(1, 6, 6, Bytes(16388, 0), 16385)},
        {"too many pixels, through Qt", tooLarge24},
        {"24-bit rows cut off", cutOff24},
        {"run-length coded top-down", runLengthTopDown},
        {"300 colours", Bmp8(2, 300, 300, kIndexRows)},
        {"palette cut off", Bytes(good.begin(), good.begin() + 60)},
        {"rows cut off", Bytes(good.begin(), good.end() - 1)},
        {"data offset past the end", patched(10, 0xFF)},
        {"unknown bit count", patched(28, 7)},
    };
    // As with IFF, a refused BMP leaves width 0 and no pixels.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GRawImage image;
        EXPECT_FALSE(ImportBMP(test.file, PixelFormat::RGB565(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

}  // namespace
