// Picture importers: Maya IFF renders built byte by byte, TGA and BMP files
// written by ImageMagick and by hand, decoded into both 16-bit display
// formats; damaged files are refused and leave the image empty.
#include <array>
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

const PixelFormat kFormats[] = {PixelFormat::RGB565(), PixelFormat::RGB555()};

// One expected pixel of a decoded image (rows top first).
struct Pixel {
    int x, y;
    std::uint8_t red, green, blue;
    std::uint8_t alpha = 0;
    std::uint16_t depth = 0;
};

const std::uint8_t* At(const GRawImage& image, int x, int y)
{
    return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * image.bytesPerPixel];
}

std::uint16_t ColourAt(const GRawImage& image, int x, int y)
{
    const std::uint8_t* pixel = At(image, x, y);
    return static_cast<std::uint16_t>(pixel[0] | pixel[1] << 8);
}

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
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Be32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes Chunk(const std::string& id, const Bytes& body)
{
    Bytes chunk = Text(id);
    Append(chunk, Be32(static_cast<std::uint32_t>(body.size())));
    Append(chunk, body);
    chunk.resize((chunk.size() + 3) / 4 * 4);
    return chunk;
}

Bytes Group(const std::string& type, const Bytes& chunks)
{
    Bytes group = Text("FOR4");
    Append(group, Be32(static_cast<std::uint32_t>(chunks.size() + 4)));
    Append(group, Text(type));
    Append(group, chunks);
    return group;
}

constexpr std::uint32_t kRGB = 1, kAlpha = 2, kRGBA = kRGB | kAlpha, kZBuffer = 4;

Bytes Header(std::uint32_t width, std::uint32_t height, std::uint32_t flags = kRGBA, std::uint16_t channelBytes = 0)
{
    Bytes body = Be32(width);
    for (const Bytes& field : {Be32(height), Be16(1), Be16(1), Be32(flags), Be16(channelBytes), Be16(1), Be32(1),
                               Be32(0), Be32(0)})
        Append(body, field);
    return Chunk("TBHD", body);
}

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
    Bytes body = Chunk("FVER", Text("v1"));
    Append(body, header);
    Append(body, Chunk("AUTH", Text("kre")));
    Bytes tileChunks = Chunk("DATE", Text("today"));
    for (const Bytes& tile : tiles)
        Append(tileChunks, tile);
    Append(body, Group("TBMP", tileChunks));
    return Group("CIMG", body);
}

Bytes FloatBytes(float value)
{
    return Be32(std::bit_cast<std::uint32_t>(value));
}

// The 3 x 2 test picture, pixels in file order (bottom row first).
const std::uint8_t kReds[6] = {128, 136, 144, 152, 160, 168};
const std::uint8_t kGreen = 96;
const std::uint8_t kBlues[6] = {8, 16, 24, 32, 40, 48};
const float kDepths[6] = {0.5f, -0.25f, 2.0f, NAN, 0.0f, 1.0f};
const std::uint16_t kScaledDepths[6] = {32767, 16383, 65534, 0, 0, 65535};

// Tile pixel k of the 3 x 2 picture lands at column k % 3 of row 1 - k / 3.
std::vector<Pixel> Expected(const std::uint8_t (&alphas)[6], bool depth = false)
{
    std::vector<Pixel> pixels;
    for (int k = 0; k < 6; ++k)
        pixels.push_back({k % 3, 1 - k / 3, kReds[k], kGreen, kBlues[k], alphas[k],
                          depth ? kScaledDepths[k] : std::uint16_t{0}});
    return pixels;
}

// Channels together per pixel: alpha (when given), blue, green, red.
Bytes ColourPerPixel(const std::uint8_t* alphas)
{
    Bytes data;
    for (int k = 0; k < 6; ++k) {
        if (alphas)
            data.push_back(alphas[k]);
        Append(data, {kBlues[k], kGreen, kReds[k]});
    }
    return data;
}

const std::uint8_t kOpaque[6] = {255, 255, 255, 255, 255, 255};
const std::uint8_t kHalf[6] = {200, 200, 200, 200, 200, 200};

// Planes, run-length coded: 0x85 repeats one byte 6 times, 0x02 and 0x05 copy 3 and 6 literals.
Bytes RunLengthPlanes(bool alpha)
{
    Bytes data = alpha ? Bytes{0x85, 200} : Bytes{};
    Append(data, {0x02, kBlues[0], kBlues[1], kBlues[2], 0x02, kBlues[3], kBlues[4], kBlues[5]});
    Append(data, {0x85, kGreen});
    Append(data, {0x05, kReds[0], kReds[1], kReds[2], kReds[3], kReds[4], kReds[5]});
    return data;
}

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
    Bytes data;
    for (int plane = 0; plane < 4; ++plane) {
        data.push_back(0x05);
        for (float depth : kDepths)
            data.push_back(FloatBytes(depth)[static_cast<std::size_t>(plane)]);
    }
    return data;
}

struct IffCase {
    const char* name;
    Bytes file;
    int bytesPerPixel;
    std::vector<Pixel> pixels;
};

std::vector<IffCase> IffCases()
{
    const std::uint8_t alphas[6] = {1, 5, 6, 249, 250, 254};
    const std::uint8_t clamped[6] = {0, 0, 6, 249, 255, 255};
    const Bytes all = ColourPerPixel(kHalf);
    const Bytes colour = Tile("RGBA", 0, 0, 2, 1, all);
    // Two tiles: the bottom row, and the top row's right two pixels.
    const Bytes bottom(all.begin(), all.begin() + 12), topRight(all.begin() + 16, all.end());
    std::vector<Pixel> tiled = Expected(kHalf);
    tiled[3] = {0, 0, 0, 0, 0, 0};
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
            ASSERT_TRUE(ImportIFF(test.file, format, image));
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(image.height, 2);
            EXPECT_EQ(image.bytesPerPixel, test.bytesPerPixel);
            EXPECT_EQ(image.hasAlpha, test.bytesPerPixel >= 3);
            EXPECT_EQ(image.hasZ, test.bytesPerPixel == 5);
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
    notFor4[3] = 'M';
    Bytes notCimg = Iff(Header(3, 2), {colour});
    notCimg[8] = 'X';
    Bytes pastEnd = Iff(Header(3, 2), {colour});
    Append(pastEnd, Chunk("AUTH", Text("abcd")));
    pastEnd[pastEnd.size() - 5] = 100;  // the chunk claims 100 bytes, 4 follow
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
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GRawImage image;
        image.width = 7;
        EXPECT_FALSE(ImportIFF(test.file, PixelFormat::RGB565(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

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
    std::ifstream file(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each test converts the test picture with ImageMagick in a fresh folder;
// without ImageMagick's convert the test is skipped.
class ConvertTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("convert -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        folder_ = fs::temp_directory_path() / ("kre_import_" + std::to_string(::getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The picture as a PAM file converted with options; prefix picks a file kind ("BMP3:").
    Bytes Convert(const std::vector<Rgba>& picture, const std::string& options, const std::string& extension,
                  const std::string& prefix = "")
    {
        const fs::path source = folder_ / "source.pam";
        {
            std::ofstream pam(source, std::ios::binary);
            pam << "P7\nWIDTH " << kPictureWidth << "\nHEIGHT " << kPictureHeight
                << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
            for (const Rgba& p : picture)
                pam << p.red << p.green << p.blue << p.alpha;
        }
        const std::string output = (folder_ / "out").string() + extension;
        const std::string command = "convert " + source.string() + " " + options + " " + prefix + output;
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
        ASSERT_EQ(file[2], test.type) << "ImageMagick wrote another image type";
        ASSERT_TRUE(file[17] & 0x20) << "ImageMagick wrote rows bottom-up";
        for (const PixelFormat& format : kFormats) {
            GRawImage image;
            std::string error;
            ASSERT_TRUE(ImportTGA(file, format, image, error, "out.tga")) << error;
            EXPECT_EQ(image.width, kPictureWidth);
            EXPECT_EQ(image.height, kPictureHeight);
            EXPECT_EQ(image.hasAlpha, test.alpha);
            EXPECT_FALSE(image.hasZ);
            EXPECT_EQ(image.bytesPerPixel, test.alpha ? 3 : 2);
            EXPECT_EQ(image.format, test.alpha ? "r5g6b5a8" : "r5g6b5");
            ASSERT_EQ(image.pixels.size(), 20u * static_cast<std::size_t>(image.bytesPerPixel));
            ExpectPixels(image, format, PictureExpected(picture, true));
        }
    }
}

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
    Bytes footer = {static_cast<std::uint8_t>(extension), static_cast<std::uint8_t>(extension >> 8), 0, 0, 0, 0, 0, 0};
    Append(footer, Text("TRUEVISION-XFILE."));
    footer.push_back(0);
    return footer;
}

// Four 24-bit pixels (blue, green, red) in file order: bottom row first.
const Bytes kFourPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

TEST(ImportTGA, DecodesHandMadeFiles)
{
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
            ASSERT_EQ(image.bytesPerPixel, 2);
            ExpectPixels(image, format, test.pixels);
        }
    }
}

TEST(ImportTGA, RefusesDamagedFilesWithReason)
{
    const Bytes file = Write({.data = kFourPixels});
    const Bytes idField = Write({.id = Text("abc")});
    const Bytes indexed = Write({.mapType = 1, .type = 1, .mapLength = 2, .mapBits = 24, .height = 1, .bits = 8,
                                 .map = {1, 2, 3, 4, 5, 6}, .data = {0, 1}});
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

// A channel of n bits scaled to 8: (v * 255 + (2^n - 1) / 2) / (2^n - 1).
std::uint8_t Widen(std::uint32_t value, int bits)
{
    const std::uint64_t top = (std::uint64_t{1} << bits) - 1;
    return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
}

// The picture as read back from channels of fewer bits, which ImageMagick
// fills with c * (2^n - 1) / 255, rounded down.
std::vector<Rgba> Stored(std::vector<Rgba> picture, const std::array<int, 3>& bits)
{
    const auto store = [](std::uint8_t value, int bits) {
        return Widen(value * ((1u << bits) - 1) / 255, bits);
    };
    for (Rgba& p : picture) {
        p.red = store(p.red, bits[0]);
        p.green = store(p.green, bits[1]);
        p.blue = store(p.blue, bits[2]);
    }
    return picture;
}

TEST_F(ConvertTest, BmpFromImageMagick)
{
    const auto picture = TestPicture(false);
    const struct {
        const char* prefix;  // BMP3: the 40-byte header; BMP2: the OS/2 one; BMP: the 124-byte one
        const char* options;
        int bits;
        int compression;
        bool alpha;
        std::array<int, 3> channelBits = {8, 8, 8};  // red, green, blue as stored
    } cases[] = {
        {"BMP3:", "-alpha off -type Palette -compress None", 8, 0, false},
        {"BMP3:", "-alpha off -type Palette -compress RLE", 8, 1, false},
        {"BMP3:", "-alpha off -compress None", 24, 0, false},
        {"BMP2:", "-alpha off", 24, 0, false},
        {"BMP:", "-type TrueColorAlpha", 32, 3, true},
        {"BMP:", "-alpha off -define bmp:subtype=RGB565", 16, 3, false, {5, 6, 5}},
        {"BMP:", "-alpha off -define bmp:subtype=RGB555", 16, 3, false, {5, 5, 5}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.prefix << " " << test.options);
        const Bytes file = Convert(picture, test.options, ".bmp", test.prefix);
        ASSERT_GT(file.size(), 54u);
        const bool core = file[14] == 12;  // 16-bit fields, no compression
        ASSERT_EQ(file[core ? 24 : 28], test.bits) << "ImageMagick wrote another kind of BMP";
        ASSERT_EQ(core ? 0 : file[30], test.compression) << "ImageMagick wrote another kind of BMP";
        for (const PixelFormat& format : kFormats) {
            GRawImage image;
            ASSERT_TRUE(ImportBMP(file, format, image));
            EXPECT_EQ(image.width, kPictureWidth);
            EXPECT_EQ(image.height, kPictureHeight);
            EXPECT_EQ(image.hasAlpha, test.alpha);
            if (test.bits != 8 || test.compression != 0) {
                EXPECT_EQ(image.format, test.alpha ? "r5g6b5a8" : "r5g6b5");
                ASSERT_EQ(image.bytesPerPixel, test.alpha ? 3 : 2);
                ExpectPixels(image, format, PictureExpected(Stored(picture, test.channelBits)));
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
    const auto dataOffset = static_cast<std::uint32_t>(54 + paletteEntries * 4);
    Bytes file = Text("BM");
    // File size, reserved, data offset, header size, width, height, planes and
    // bits, compression, image size, resolution, colours, important colours.
    for (const Bytes& field : {Le32(static_cast<std::uint32_t>(dataOffset + rows.size())), Le32(0), Le32(dataOffset),
                               Le32(40), Le32(width), Le32(static_cast<std::uint32_t>(height)), Le16(1), Le16(8),
                               Le32(0), Le32(0), Le32(0), Le32(0), Le32(colours), Le32(0)})
        Append(file, field);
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
    const auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes file = good;
        file[at] = value;
        return file;
    };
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
    cutOff24.resize(62);
    Bytes runLengthTopDown = Bmp8(-2, 6, 6, {3, 0, 0, 0, 3, 1, 0, 1});  // 3 x 0, end of row, 3 x 1, end
    runLengthTopDown[30] = 1;  // run-length coded, 8 bits: stored bottom row first only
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
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GRawImage image;
        EXPECT_FALSE(ImportBMP(test.file, PixelFormat::RGB565(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// A BMP written field by field. Masks go inside the header as far as it has
// room for them (52 bytes: three, 56 and more: four), the rest after it.
struct BmpFile {
    std::uint32_t infoSize = 40;  // 12: the OS/2 header
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;
    std::vector<std::uint32_t> masks{};  // red, green, blue, alpha
    Bytes palette{};  // as stored: 4 bytes an entry, 3 with the OS/2 header
    Bytes data{};
};

Bytes WriteBmp(const BmpFile& bmp)
{
    Bytes info;
    std::size_t inside = 0;
    if (bmp.infoSize == 12) {
        for (const Bytes& field : {Le32(12), Le16(static_cast<std::uint16_t>(bmp.width)),
                                   Le16(static_cast<std::uint16_t>(bmp.height)), Le16(1), Le16(bmp.bits)})
            Append(info, field);
    } else {
        for (const Bytes& field :
             {Le32(bmp.infoSize), Le32(static_cast<std::uint32_t>(bmp.width)),
              Le32(static_cast<std::uint32_t>(bmp.height)), Le16(1), Le16(bmp.bits), Le32(bmp.compression),
              Le32(static_cast<std::uint32_t>(bmp.data.size())), Le32(2835), Le32(2835), Le32(bmp.colours), Le32(0)})
            Append(info, field);
        inside = bmp.infoSize >= 52 ? std::min<std::size_t>(bmp.masks.size(), (bmp.infoSize - 40) / 4) : 0;
        for (std::size_t i = 0; i < inside; ++i)
            Append(info, Le32(bmp.masks[i]));
        info.resize(bmp.infoSize);
    }
    for (std::size_t i = inside; i < bmp.masks.size(); ++i)
        Append(info, Le32(bmp.masks[i]));
    Append(info, bmp.palette);
    const auto dataOffset = static_cast<std::uint32_t>(14 + info.size());
    Bytes file = Text("BM");
    for (const Bytes& field : {Le32(static_cast<std::uint32_t>(dataOffset + bmp.data.size())), Le32(0),
                               Le32(dataOffset), info, bmp.data})
        Append(file, field);
    return file;
}

// Pixels of 16 or 32 bits, as stored.
Bytes Le16s(std::initializer_list<std::uint16_t> values)
{
    Bytes bytes;
    for (std::uint16_t value : values)
        Append(bytes, Le16(value));
    return bytes;
}
Bytes Le32s(std::initializer_list<std::uint32_t> values)
{
    Bytes bytes;
    for (std::uint32_t value : values)
        Append(bytes, Le32(value));
    return bytes;
}

// A 10-10-10-2 pixel and an 11-11-10 one.
constexpr std::uint32_t Pixel1010102(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
{
    return alpha << 30 | red << 20 | green << 10 | blue;
}
constexpr std::uint32_t Pixel111110(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red << 21 | green << 10 | blue;
}

// Palette entry i of the paletted test files: red 40 + 20i, green 200 - 10i,
// blue 16i (entry 0 is not black, so that index 0 shows).
Rgba Entry(std::size_t i)
{
    return {static_cast<std::uint8_t>(40 + 20 * i), static_cast<std::uint8_t>(200 - 10 * i),
            static_cast<std::uint8_t>(16 * i), 0};
}

Bytes Palette(std::size_t entries, std::size_t entryBytes = 4)
{
    Bytes palette;
    for (std::size_t i = 0; i < entries; ++i) {
        const Rgba entry = Entry(i);
        Append(palette, {entry.blue, entry.green, entry.red});
        if (entryBytes == 4)
            palette.push_back(0);
    }
    return palette;
}

// The pixels of a paletted picture from its indexes (rows top first);
// indexes past the palette's entries are black.
std::vector<Pixel> FromIndexes(int width, const std::vector<std::size_t>& indexes, std::size_t entries)
{
    std::vector<Pixel> pixels;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const Rgba c = indexes[i] < entries ? Entry(indexes[i]) : Rgba{0, 0, 0, 0};
        pixels.push_back({static_cast<int>(i) % width, static_cast<int>(i) / width, c.red, c.green, c.blue});
    }
    return pixels;
}

struct BmpCase {
    const char* name;
    Bytes file;
    std::vector<Pixel> expected;  // every pixel, rows top first
    bool alpha = false;
    int width = 2;
    int height = 2;
};

void ExpectBmp(const BmpCase& test)
{
    for (const PixelFormat& format : kFormats) {
        SCOPED_TRACE(testing::Message() << test.name << ", 5-" << 8 - format.greenLoss << "-5");
        GRawImage image;
        ASSERT_TRUE(ImportBMP(test.file, format, image));
        EXPECT_EQ(image.width, test.width);
        EXPECT_EQ(image.height, test.height);
        EXPECT_EQ(image.hasAlpha, test.alpha);
        EXPECT_FALSE(image.hasZ);
        EXPECT_EQ(image.bytesPerPixel, test.alpha ? 3 : 2);
        EXPECT_EQ(image.format, test.alpha ? "r5g6b5a8" : "r5g6b5");
        ASSERT_EQ(image.pixels.size(),
                  static_cast<std::size_t>(test.width * test.height * image.bytesPerPixel));
        ASSERT_EQ(test.expected.size(), static_cast<std::size_t>(test.width * test.height));
        ExpectPixels(image, format, test.expected);
    }
}

// Channels of n bits widen to 8 as (v * 255 + (2^n - 1) / 2) / (2^n - 1):
// 10 bits: 1023 -> 255, 512 -> 128, 300 -> 75, 700 -> 174, 1000 -> 249, 3 -> 1;
// 2 bits: 1 -> 85, 2 -> 170; 11 bits: 1024 -> 128, 100 -> 12, 1500 -> 187;
// 3 bits: v -> 0, 36, 73, 109, 146, 182, 219, 255; 4 bits: v -> 17v;
// 5 bits: 16 -> 132, 10 -> 82; 32 bits: 2^31 -> 128, 2^24 -> 1.
TEST(ImportBMP, BitFieldsOfEveryWidth)
{
    constexpr std::uint32_t k1010102[] = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    constexpr std::uint32_t k111110[] = {0xFFE00000, 0x001FFC00, 0x000003FF};
    const BmpCase cases[] = {
        {"32 bits, 10-10-10-2 in a 124-byte header",
         WriteBmp({.infoSize = 124, .bits = 32, .compression = 3,
                .masks = {k1010102[0], k1010102[1], k1010102[2], k1010102[3]},
                .data = Le32s({Pixel1010102(1023, 512, 0, 3), Pixel1010102(1, 2, 3, 1),
                               Pixel1010102(300, 700, 1000, 2), Pixel1010102(0, 0, 0, 0)})}),
         {{0, 0, 75, 174, 249, 170}, {1, 0, 0, 0, 0, 0}, {0, 1, 255, 128, 0, 255}, {1, 1, 0, 0, 1, 85}},
         true},
        {"32 bits, 11-11-10 after a 40-byte header",
         WriteBmp({.bits = 32, .compression = 3, .masks = {k111110[0], k111110[1], k111110[2]},
                .data = Le32s({Pixel111110(2047, 1024, 1023), Pixel111110(100, 0, 512),
                               Pixel111110(1500, 2047, 0), Pixel111110(0, 100, 300)})}),
         {{0, 0, 187, 255, 0}, {1, 0, 0, 12, 75}, {0, 1, 255, 128, 255}, {1, 1, 12, 0, 128}}},
        {"16 bits, 3-10-3",
         WriteBmp({.bits = 16, .compression = 3, .masks = {0xE000, 0x1FF8, 0x0007},
                .data = Le16s({7 << 13 | 512 << 3 | 0, 1 << 13 | 1023 << 3 | 4, 3 << 13 | 300 << 3 | 7,
                               0 << 13 | 0 << 3 | 2})}),
         {{0, 0, 109, 75, 255}, {1, 0, 0, 0, 73}, {0, 1, 255, 128, 0}, {1, 1, 36, 255, 146}}},
        {"16 bits, 4-4-4 in a 52-byte header",
         WriteBmp({.infoSize = 52, .bits = 16, .compression = 3, .masks = {0x0F00, 0x00F0, 0x000F},
                .data = Le16s({0xF123, 0x0456, 0x0789, 0x0ABC})}),
         {{0, 0, 119, 136, 153}, {1, 0, 170, 187, 204}, {0, 1, 17, 34, 51}, {1, 1, 68, 85, 102}}},
        {"16 bits, 1-5-5-5 as alpha bit fields after a 40-byte header",
         WriteBmp({.bits = 16, .compression = 6, .masks = {0x7C00, 0x03E0, 0x001F, 0x8000},
                .data = Le16s({0x8000 | 31 << 10 | 16 << 5 | 10, 1 << 10, 0x8000 | 1, 10 << 5})}),
         {{0, 0, 0, 0, 8, 255}, {1, 0, 0, 82, 0, 0}, {0, 1, 255, 132, 82, 255}, {1, 1, 8, 0, 0, 0}},
         true},
        {"32 bits, 8-8-6 with 10 bits of alpha",
         WriteBmp({.infoSize = 108, .bits = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0x3F0000, 0xFFC00000},
                   .data = Le32s({700u << 22 | 63 << 16 | 0x34 << 8 | 0x12, 3u << 22 | 32 << 16 | 0xFF,
                                  1023u << 22 | 1 << 16 | 0xFF << 8, 512u << 22 | 0x80 << 8 | 0x80})}),
         {{0, 0, 0, 0xFF, 4, 255}, {1, 0, 0x80, 0x80, 0, 128}, {0, 1, 0x12, 0x34, 255, 174}, {1, 1, 0xFF, 0, 130, 1}},
         true},
        {"16 bits, 4-4-5 with 3 bits of alpha",
         WriteBmp({.infoSize = 56, .bits = 16, .compression = 3, .masks = {0x1E00, 0x01E0, 0x001F, 0xE000},
                   .data = Le16s({1 << 13 | 15 << 9 | 31, 5 << 13 | 8 << 9 | 4 << 5 | 16, 6 << 13 | 1 << 9 | 2 << 5 | 3,
                                  7 << 13})}),
         {{0, 0, 17, 34, 25, 219}, {1, 0, 0, 0, 0, 255}, {0, 1, 255, 0, 255, 36}, {1, 1, 136, 68, 132, 182}},
         true},
        {"16 bits, 5-6-5 in a 56-byte header whose alpha mask is empty",
         WriteBmp({.infoSize = 56, .bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F, 0},
                .data = Le16s({0xFFFF, 0x0000, 16 << 11 | 32 << 5 | 16, 31})}),
         {{0, 0, 132, 130, 132}, {1, 0, 0, 0, 255}, {0, 1, 255, 255, 255}, {1, 1, 0, 0, 0}}},
        {"32 bits, an alpha of 0 all over is no alpha",
         WriteBmp({.infoSize = 108, .bits = 32, .compression = 3,
                .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                .data = Le32s({0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0})}),
         {{0, 0, 0x70, 0x80, 0x90}, {1, 0, 0xA0, 0xB0, 0xC0}, {0, 1, 0x10, 0x20, 0x30}, {1, 1, 0x40, 0x50, 0x60}}},
        {"16 bits, masks of scattered bits",
         WriteBmp({.bits = 16, .compression = 3, .masks = {0x5555, 0xAAAA, 0},
                .data = Le16s({0xFFFF, 0x5555, 0x0003, 0x0300})}),
         {{0, 0, 1, 1, 0}, {1, 0, 16, 16, 0}, {0, 1, 255, 255, 0}, {1, 1, 255, 0, 0}}},
        {"32 bits, one mask of all 32 bits, the others empty",
         WriteBmp({.bits = 32, .compression = 3, .masks = {0xFFFFFFFF, 0, 0},
                .data = Le32s({0xFFFFFFFF, 0x80000000, 0x01000000, 0})}),
         {{0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 255, 0, 0}, {1, 1, 128, 0, 0}}},
        {"16 bits, mask bits above the pixel's 16 ignored",
         WriteBmp({.bits = 16, .compression = 3, .masks = {0x0001F000, 0x00000F00, 0x000000FF},
                .data = Le16s({0xF000, 0x0F00, 0x00FF, 0x8000})}),
         {{0, 0, 0, 0, 255}, {1, 0, 136, 0, 0}, {0, 1, 255, 0, 0}, {1, 1, 0, 255, 0}}},
    };
    for (const auto& test : cases)
        ExpectBmp(test);
}

TEST(ImportBMP, PlainTrueColour)
{
    // Blue, green, red per pixel, rows padded to 4 bytes.
    const Bytes rows24 = {0x10, 0x40, 0x80, 0x20, 0x60, 0xF0, 0xEE, 0xEE,
                          0x08, 0x90, 0xC8, 0xF8, 0x30, 0x50, 0xEE, 0xEE};
    const std::vector<Pixel> bottomUp24 = {
        {0, 0, 0xC8, 0x90, 0x08}, {1, 0, 0x50, 0x30, 0xF8}, {0, 1, 0x80, 0x40, 0x10}, {1, 1, 0xF0, 0x60, 0x20}};
    const BmpCase cases[] = {
        {"24 bits, rows padded to 4 bytes", WriteBmp({.data = rows24}), bottomUp24},
        {"24 bits, top row first", WriteBmp({.height = -2, .data = rows24}),
         {{0, 0, 0x80, 0x40, 0x10}, {1, 0, 0xF0, 0x60, 0x20}, {0, 1, 0xC8, 0x90, 0x08}, {1, 1, 0x50, 0x30, 0xF8}}},
        {"24 bits, OS/2 header", WriteBmp({.infoSize = 12, .data = rows24}), bottomUp24},
        {"16 bits, OS/2 header", WriteBmp({.infoSize = 12, .bits = 16, .data = Le16s({31 << 10, 16 << 5, 10, 0x7FFF})}),
         {{0, 0, 0, 0, 82}, {1, 0, 255, 255, 255}, {0, 1, 255, 0, 0}, {1, 1, 0, 132, 0}}},
        {"16 bits: 5-5-5, the top bit unused",
         WriteBmp({.bits = 16, .data = Le16s({0x8000 | 31 << 10, 16 << 5, 10, 0xFFFF})}),
         {{0, 0, 0, 0, 82}, {1, 0, 255, 255, 255}, {0, 1, 255, 0, 0}, {1, 1, 0, 132, 0}}},
        {"16 bits, top row first",
         WriteBmp({.height = -2, .bits = 16, .data = Le16s({31 << 10, 16 << 5, 10, 0x7FFF})}),
         {{0, 0, 255, 0, 0}, {1, 0, 0, 132, 0}, {0, 1, 0, 0, 82}, {1, 1, 255, 255, 255}}},
        {"32 bits: the fourth byte unused, even with an alpha mask in the header",
         WriteBmp({.infoSize = 124, .bits = 32, .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                .data = Le32s({0x80102030, 0xFF405060, 0x00708090, 0x12A0B0C0})}),
         {{0, 0, 0x70, 0x80, 0x90}, {1, 0, 0xA0, 0xB0, 0xC0}, {0, 1, 0x10, 0x20, 0x30}, {1, 1, 0x40, 0x50, 0x60}}},
        {"32 bits, bit fields, top row first",
         WriteBmp({.height = -2, .bits = 32, .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000},
                .data = Le32s({0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0})}),
         {{0, 0, 0x30, 0x20, 0x10}, {1, 0, 0x60, 0x50, 0x40}, {0, 1, 0x90, 0x80, 0x70}, {1, 1, 0xC0, 0xB0, 0xA0}}},
    };
    for (const auto& test : cases)
        ExpectBmp(test);
}

TEST(ImportBMP, PalettedKinds)
{
    const BmpCase cases[] = {
        {"1 bit, rows padded to 4 bytes",
         WriteBmp({.width = 9, .bits = 1, .palette = Palette(2), .data = {0xA5, 0x80, 0, 0, 0x0F, 0x00, 0, 0}}),
         FromIndexes(9, {0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1}, 2), false, 9},
        {"4 bits, a palette of 3 entries: indexes past it are black",
         WriteBmp({.width = 3, .bits = 4, .colours = 3, .palette = Palette(3),
                   .data = {0x01, 0x20, 0, 0, 0x3F, 0x10, 0, 0}}),
         FromIndexes(3, {3, 15, 1, 0, 1, 2}, 3), false, 3},
        {"4 bits, top row first",
         WriteBmp({.width = 3, .height = -2, .bits = 4, .palette = Palette(16),
                   .data = {0x01, 0x20, 0, 0, 0x3F, 0x10, 0, 0}}),
         FromIndexes(3, {0, 1, 2, 3, 15, 1}, 16), false, 3},
        {"8 bits, OS/2 header with 3-byte entries",
         WriteBmp({.infoSize = 12, .width = 3, .bits = 8, .palette = Palette(256, 3),
                   .data = {0, 1, 2, 0xEE, 3, 4, 5, 0xEE}}),
         FromIndexes(3, {3, 4, 5, 0, 1, 2}, 256), false, 3},
        {"1 bit, OS/2 header",
         WriteBmp({.infoSize = 12, .width = 3, .bits = 1, .palette = Palette(2, 3),
                   .data = {0xA0, 0, 0, 0, 0x40, 0, 0, 0}}),
         FromIndexes(3, {0, 1, 0, 1, 0, 1}, 2), false, 3},
    };
    for (const auto& test : cases)
        ExpectBmp(test);
}

// Run-length data: a run past the row's end is clipped, absolute runs are
// padded to an even byte count, a jump leaves pixels unwritten (index 0),
// data without an end-of-picture mark ends where it ends.
TEST(ImportBMP, RunLengthCoded)
{
    const Bytes rle8 = {6, 1,              // row 0: six of index 1, clipped to 4
                        0, 0,              // end of row
                        0, 3, 2, 3, 4, 0,  // row 1: indexes 2, 3, 4 as they are, then a pad byte
                        0, 2, 0, 1,        // jump: right 0, up 1 (to x 3 of row 2)
                        1, 5,              // index 5
                        0, 1,              // end of picture
                        9, 9};             // never read
    const Bytes rle4 = {0, 5, 0x12, 0x34, 0x50, 0,  // row 0: 1 2 3 4 5 as they are, a pad byte
                        3, 0x67,                    // 6 7 6 from x 5: clipped to 6
                        0, 0,                       // end of row
                        0, 2, 2, 0,                 // jump right 2
                        2, 0x89,                    // 8 9
                        0, 1};
    const Bytes rle8Unfinished = {4, 7, 0, 0, 2, 6};  // no end-of-picture mark; row 2 never reached
    const BmpCase cases[] = {
        {"8 bits", WriteBmp({.width = 4, .height = 3, .bits = 8, .compression = 1, .colours = 8, .palette = Palette(8),
                             .data = rle8}),
         FromIndexes(4, {0, 0, 0, 5, 2, 3, 4, 0, 1, 1, 1, 1}, 8), false, 4, 3},
        {"4 bits", WriteBmp({.width = 6, .bits = 4, .compression = 2, .palette = Palette(16), .data = rle4}),
         FromIndexes(6, {0, 0, 8, 9, 0, 0, 1, 2, 3, 4, 5, 6}, 16), false, 6},
        {"8 bits, data ends early", WriteBmp({.width = 4, .height = 3, .bits = 8, .compression = 1, .colours = 8,
                                              .palette = Palette(8), .data = rle8Unfinished}),
         FromIndexes(4, {0, 0, 0, 0, 6, 6, 0, 0, 7, 7, 7, 7}, 8), false, 4, 3},
        {"8 bits, indexes past a palette of 2 entries are black",
         WriteBmp({.width = 4, .height = 1, .bits = 8, .compression = 1, .colours = 2, .palette = Palette(2),
                   .data = {2, 1, 2, 200, 0, 1}}),
         FromIndexes(4, {1, 1, 200, 200}, 2), false, 4, 1},
    };
    for (const auto& test : cases)
        ExpectBmp(test);
}

TEST(ImportBMP, RefusesUnknownKindsAndShortFiles)
{
    const Bytes rows16 = Le16s({1, 2, 3, 4});
    const Bytes rows32 = Le32s({1, 2, 3, 4});
    const BmpFile bitFields32{.bits = 32, .compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}, .data = rows32};
    BmpFile masksCutOff = bitFields32;
    masksCutOff.masks.pop_back();
    masksCutOff.data.clear();
    BmpFile plain16{.bits = 16, .data = rows16};
    plain16.data.pop_back();
    BmpFile rowsCutOff32 = bitFields32;
    rowsCutOff32.data.pop_back();
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"JPEG inside", WriteBmp({.compression = 4, .data = Bytes(16, 0)})},
        {"PNG inside", WriteBmp({.compression = 5, .data = Bytes(16, 0)})},
        {"bit fields of 24 bits", WriteBmp({.compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF},
                                            .data = Bytes(16, 0)})},
        {"bit fields of 8 bits", WriteBmp({.bits = 8, .compression = 3, .masks = {0xE0, 0x1C, 0x03},
                                           .data = Bytes(8, 0)})},
        {"8-bit run-length coding of 4 bits", WriteBmp({.bits = 4, .compression = 1, .palette = Palette(16),
                                                        .data = {0, 1}})},
        {"4-bit run-length coding of 8 bits", WriteBmp({.bits = 8, .compression = 2, .palette = Palette(256),
                                                        .data = {0, 1}})},
        {"2 bits", WriteBmp({.bits = 2, .palette = Palette(4), .data = Bytes(8, 0)})},
        {"64 bits", WriteBmp({.bits = 64, .data = Bytes(32, 0)})},
        {"alpha bit fields of 24 bits", WriteBmp({.compression = 6, .masks = {0xFF0000, 0xFF00, 0xFF, 0},
                                                  .data = Bytes(16, 0)})},
        {"4-bit run-length coded top-down", WriteBmp({.height = -2, .bits = 4, .compression = 2, .palette = Palette(16),
                                                      .data = {2, 0x11, 0, 1}})},
        {"run-length data past the end", [] {
             Bytes file = WriteBmp({.bits = 8, .compression = 1, .colours = 2, .palette = Palette(2), .data = {}});
             file[10] = 0xF0;
             return file;
         }()},
        {"masks cut off", WriteBmp(masksCutOff)},
        {"16-bit rows cut off", WriteBmp(plain16)},
        {"32-bit bit-field rows cut off", WriteBmp(rowsCutOff32)},
        {"1-bit rows cut off", WriteBmp({.bits = 1, .palette = Palette(2), .data = Bytes(7, 0)})},
        {"4-bit palette cut off", WriteBmp({.bits = 4, .palette = Palette(15), .data = {}})},
        {"4 bits, 300 colours", WriteBmp({.bits = 4, .colours = 300, .palette = Palette(300), .data = Bytes(8, 0)})},
        {"24 bits, 1 x 16385", WriteBmp({.width = 1, .height = 16385, .data = Bytes(16385 * 4, 0)})},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GRawImage image;
        image.width = 7;
        EXPECT_FALSE(ImportBMP(test.file, PixelFormat::RGB565(), image));
        EXPECT_EQ(image.width, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

// Plain rows are whole or refused: every file cut short is refused.
TEST(ImportBMP, RefusesEveryTruncationOfPlainRows)
{
    const Bytes files[] = {
        WriteBmp({.bits = 32, .compression = 6, .masks = {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
                  .data = Le32s({1, 2, 3, 4})}),
        WriteBmp({.infoSize = 124, .bits = 16, .compression = 3, .masks = {0xE000, 0x1FF8, 7},
                  .data = Le16s({1, 2, 3, 4})}),
        WriteBmp({.width = 3, .bits = 4, .palette = Palette(16), .data = Bytes(8, 0x12)}),
        WriteBmp({.infoSize = 12, .data = Bytes(16, 0x34)}),
    };
    for (const Bytes& file : files) {
        GRawImage whole;
        ASSERT_TRUE(ImportBMP(file, PixelFormat::RGB565(), whole));
        for (std::size_t size = 0; size < file.size(); ++size) {
            GRawImage image;
            EXPECT_FALSE(ImportBMP(std::span(file).first(size), PixelFormat::RGB565(), image)) << size << " bytes";
            EXPECT_TRUE(image.pixels.empty());
        }
    }
}

}  // namespace
