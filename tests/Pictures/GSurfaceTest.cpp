#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "GSys/Files/GMemFile.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSpanWide.h"
#include "GSys/Pictures/GSurface.h"

namespace {

struct Format {
    const char* name;
    PixelFormat format;
};

// A picture of the given colours (and alpha, depth), one row per vector.
GRawImage Picture(int width, const std::vector<std::uint16_t>& colours, const std::vector<std::uint8_t>& alpha = {},
                  const std::vector<std::uint16_t>& depth = {})
{
    GRawImage image;
    image.width = width;
    image.height = static_cast<int>(colours.size()) / width;
    image.hasAlpha = !alpha.empty();
    image.hasZ = !depth.empty();
    image.bytesPerPixel = 2 + (image.hasAlpha ? 1 : 0) + (image.hasZ ? 2 : 0);
    image.format = image.hasZ ? "r5g6b5a8z16" : image.hasAlpha ? "r5g6b5a8" : "r5g6b5";
    for (std::size_t i = 0; i < colours.size(); ++i) {
        image.pixels.push_back(static_cast<std::uint8_t>(colours[i]));
        image.pixels.push_back(static_cast<std::uint8_t>(colours[i] >> 8));
        if (image.hasAlpha)
            image.pixels.push_back(alpha[i]);
        if (image.hasZ) {
            image.pixels.push_back(static_cast<std::uint8_t>(depth[i]));
            image.pixels.push_back(static_cast<std::uint8_t>(depth[i] >> 8));
        }
    }
    return image;
}

class SurfaceTest : public ::testing::TestWithParam<Format> {
protected:
    void SetUp() override
    {
        GDisplay::Instance().Init(8, 4, GetParam().format);
        f = GetParam().format;
        S = f.Pack(200, 100, 50);
        D = f.Pack(40, 80, 120);
        T = f.Pack(10, 250, 90);
        K = f.Pack(255, 0, 255);
    }
    void TearDown() override
    {
        GDisplay::Instance().sceneDepth = nullptr;
        GDisplay::Instance().sceneZTest = false;
        GDisplay::Instance().flatZ = false;
        GDisplay::Instance().Release();
        GSpanWide_Allow(true);
    }
    void Fill(std::uint16_t colour)
    {
        GDisplay::Instance().clearColour = colour;
        GDisplay::Instance().Clear();
    }
    std::uint16_t At(int x, int y) const { return GDisplay::Instance().Target().Row(y)[x]; }
    bool Is565() const { return f.Is565(); }

    PixelFormat f;
    std::uint16_t S = 0, D = 0, T = 0, K = 0;
};

// Expected values worked out by hand from the channel rules, for a source
// (200, 100, 50) over a destination (40, 80, 120), tint (10, 250, 90).
TEST_P(SurfaceTest, DrawingModesBlendAsSpecifiedPerPixel)
{
    const struct {
        int mode, value;
        int alpha;  // -1: no alpha plane
        std::uint16_t at565, at555;  // pixel 1 after drawing; 0 stands for "unchanged"
        bool keyDrawn;               // whether the key pixel (pixel 0) changes
    } cases[] = {
        {0, 0, -1, 0xcb26, 0x6586, true},
        {1, 0, -1, 0xcb26, 0x6586, false},
        {3, 0, 5, 0, 0, false},
        {3, 0, 6, 0x2a8e, 0x154e, false},
        {3, 0, 128, 0x7aca, 0x3d6a, false},
        {3, 0, 240, 0xcb26, 0x5d66, false},  // opaque from 230 on 5-6-5, from 250 on 5-5-5
        {3, 0, 251, 0xcb26, 0x6586, false},
        {3, 0, -1, 0xcb26, 0x6586, true},
        {4, 50, -1, 0xcb26, 0x6586, true},
        {5, 0, -1, 0, 0, false},
        {5, 100, -1, 0xcb26, 0x6586, false},
        {5, 50, -1, 0x72ca, 0x394a, false},
        {6, 50, -1, 0x72ca, 0x394a, false},
        {7, 50, -1, 0x8c11, 0x45f1, true},
        {10, 20, -1, 0xdbc8, 0x6dc8, true},
        {11, -60, -1, 0x8940, 0x4480, false},
        {13, 0, -1, 0, 0, false},
        {13, 50, -1, 0x1147, 0x08a7, false},
        {14, 0, -1, 0x0fcb, 0x07eb, false},
        {15, 0, -1, 0, 0, false},
        {15, 100, -1, 0xcb26, 0x6586, false},
        {15, 50, -1, 0x150c, 0x0a8c, false},
        {99, 0, -1, 0xcb26, 0x6586, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " value " << c.value << " alpha " << c.alpha);
        GSurface surface;
        surface.Take(c.alpha < 0 ? Picture(2, {K, S}) : Picture(2, {K, S}, {0, static_cast<std::uint8_t>(c.alpha)}),
                     false);
        surface.tint = T;
        Fill(D);
        ASSERT_EQ(surface.Put(0, 0, c.mode, nullptr, true, c.value), kPutDrawn);
        const std::uint16_t expected = Is565() ? c.at565 : c.at555;
        EXPECT_EQ(At(1, 0), expected ? expected : D);
        EXPECT_EQ(At(0, 0) != D, c.keyDrawn);
        EXPECT_EQ(At(2, 0), D);
    }
}

// Copies, keyed copies and alpha blends of a 64 x 64 picture (4096 pixels:
// every alpha value, a keyed pixel in seven, scattered colours; also as
// palette indices) over a scattered, wider screen, at widths that end rows
// inside and at the edge of the 16- and 32-pixel steps, taken from a column
// inside the picture to a column inside the screen (so that the two strides
// differ), with the widest copies the processor has and with the portable
// ones: every pixel as the per-pixel rules give it.
TEST_P(SurfaceTest, WholeRowsFollowThePerPixelRules)
{
    constexpr int kSide = 64, kScreenW = kSide + 16, kAt = 7;
    GDisplay::Instance().Init(kScreenW, kSide, f);
    std::uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint16_t>(seed >> 12);
    };
    std::vector<std::uint16_t> colours(kSide * kSide), screen(kScreenW * kSide);
    std::vector<std::uint8_t> alpha(colours.size()), indices(colours.size());
    std::array<std::uint16_t, 256> palette{};
    for (std::uint16_t& entry : palette)
        entry = next();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = i % 7 == 3 ? K : next();
        alpha[i] = static_cast<std::uint8_t>(i * 37);
        indices[i] = static_cast<std::uint8_t>(i % 7 == 3 ? 0 : 1 + next() % 255);
    }
    for (std::uint16_t& pixel : screen)
        pixel = next();
    const int redShift = Is565() ? 11 : 10, greenMask = Is565() ? 0x3F : 0x1F, opaque = Is565() ? 230 : 250;
    const auto blend = [&](int d, int c, int a) {
        const auto mix = [a](int from, int to) { return from + ((to - from) * a >> 8); };
        return static_cast<std::uint16_t>(mix(d >> redShift & 0x1F, c >> redShift & 0x1F) << redShift |
                                          mix(d >> 5 & greenMask, c >> 5 & greenMask) << 5 | mix(d & 0x1F, c & 0x1F));
    };
    enum Source { kPlain, kAlpha, kPaletted };
    for (const auto& [kind, wide] : {std::pair{kPlain, true}, std::pair{kPlain, false}, std::pair{kAlpha, true},
                                     std::pair{kPaletted, true}, std::pair{kPaletted, false}}) {
        GSpanWide_Allow(wide);
        GSurface surface;
        if (kind == kPaletted)
            surface.SetPaletted(kSide, kSide, {indices.begin(), indices.end()}, palette);
        else
            surface.Take(kind == kAlpha ? Picture(kSide, colours, alpha) : Picture(kSide, colours), false);
        const bool paletted = kind == kPaletted;
        surface.key = paletted ? 0 : K;
        const auto sourceAt = [&](int i) { return paletted ? palette[indices[i]] : surface.Pixels()[i]; };
        const auto keyedAt = [&](int i) { return paletted ? indices[i] == 0 : surface.Pixels()[i] == K; };
        for (const int mode : kind == kAlpha ? std::vector<int>{3} : std::vector<int>{0, 1}) {
            for (const int width : {64, 63, 47, 33, 32, 31, 17, 16, 15, 3}) {
                const int left = (kSide - width) / 2;
                SCOPED_TRACE(::testing::Message() << "source " << kind << " wide " << wide << " mode " << mode
                                                  << " width " << width << " from column " << left);
                for (int y = 0; y < kSide; ++y)
                    std::memcpy(GDisplay::Instance().Target().Row(y), &screen[y * kScreenW], kScreenW * 2);
                const GRect part{left, 0, left + width, kSide};
                ASSERT_EQ(surface.Put(kAt, 0, mode, &part, true, 0), kPutDrawn);
                for (int y = 0; y < kSide; ++y) {
                    for (int x = 0; x < kScreenW; ++x) {
                        const std::uint16_t d = screen[y * kScreenW + x];
                        std::uint16_t expected = d;
                        if (x >= kAt && x < kAt + width) {
                            const int i = y * kSide + left + x - kAt;
                            const std::uint16_t c = sourceAt(i);
                            const int a = alpha[i];
                            expected = mode == 0   ? c
                                     : mode == 1   ? (keyedAt(i) ? d : c)
                                     : a <= 5      ? d
                                     : a > opaque  ? c
                                                   : blend(d, c, a);
                        }
                        ASSERT_EQ(At(x, y), expected) << "pixel " << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST_P(SurfaceTest, ClippingAndHotSpot)
{
    GSurface surface;
    surface.Take(Picture(2, {S, S, S, S}), false);
    surface.hotX = 1;
    surface.hotY = 1;
    Fill(D);
    GDisplay::Instance().SetClip({1, 1, 8, 4});
    EXPECT_EQ(surface.Put(-5, 1, 0, nullptr, true, 0), kPutNothing);  // wholly left of the clip
    EXPECT_EQ(surface.Put(1, 1, 0, nullptr, false, 0), kPutDrawn);    // hot spot at (1, 1): covers (0..1, 0..1)
    EXPECT_EQ(At(0, 0), D);
    EXPECT_EQ(At(1, 0), D);
    EXPECT_EQ(At(0, 1), D);
    EXPECT_EQ(At(1, 1), S);
    EXPECT_EQ(At(2, 1), D);
    // A source reaching beyond the picture is cut to it: the picture's own
    // pixels stay where the larger rectangle put them.
    const GRect outside{-3, -3, 40, 40};
    Fill(D);
    EXPECT_EQ(surface.Put(3, 0, 0, &outside, true, 0), kPutDrawn);
    EXPECT_EQ(At(6, 3), S);
    EXPECT_EQ(At(7, 3), S);
    EXPECT_EQ(At(5, 3), D);
    EXPECT_EQ(surface.Put(0, 0, 0, nullptr, true, 0), kPutDrawn);
    GDisplay::Instance().Release();
    EXPECT_EQ(surface.Put(0, 0, 0, nullptr, true, 0), kPutNothing);
}

TEST_P(SurfaceTest, SceneAndScreenDepthTests)
{
    // A background whose depth byte is 10 everywhere, scale 1: the scene's
    // depth at row r is 10 + r.
    std::vector<std::uint8_t> bytes(8 * 4, 10);
    GSceneDepth scene{bytes.data(), 8, 4, 0, 0, 1.0f};
    GDisplay& display = GDisplay::Instance();
    display.sceneDepth = &scene;
    display.sceneZTest = true;
    display.zsFactor = 1.0f;

    GSurface surface;
    surface.Take(Picture(1, {K, S, S, S}), false);  // one column, four rows
    surface.hotY = 3;                                // standing on its last row
    Fill(D);
    // Foot at row 3 with offset 8: depth 11 beats rows whose scene depth is
    // below 11 (row 0 only); equal depth (row 1) does not draw.
    ASSERT_EQ(surface.PutZ(0, 3, 8, 0, nullptr, 0), kPutDrawn);
    EXPECT_EQ(At(0, 0), K);
    EXPECT_EQ(At(0, 1), D);
    EXPECT_EQ(At(0, 2), D);

    // Flat depth: every row is tested against the first visible row.
    display.flatZ = true;
    Fill(D);
    ASSERT_EQ(surface.PutZ(2, 3, 11, 0, nullptr, 0), kPutDrawn);  // depth 0 + 11 against 10 + 0
    for (int y = 1; y < 4; ++y)
        EXPECT_EQ(At(2, y), S) << y;
    display.flatZ = false;

    // Screen z-buffer: a nearer pixel wins, an equal one does not draw.
    display.sceneZTest = false;
    GSurface near, same;
    near.Take(Picture(2, {K, S}, {}, {0, 500}), false);
    same.Take(Picture(2, {K, T}, {}, {0, 500}), false);
    Fill(D);
    display.ClearZRect({0, 0, 8, 4});
    ASSERT_EQ(near.PutZ(0, 0, 0, 1, nullptr, 0), kPutDrawn);
    ASSERT_EQ(same.PutZ(0, 0, 0, 1, nullptr, 0), kPutDrawn);
    EXPECT_EQ(At(1, 0), S);
    EXPECT_EQ(display.ZRow(0)[1], 500);
}

TEST_P(SurfaceTest, StreamRecordsBuildTheirPlanes)
{
    // Two records back to back; the first ends with bytes no reader wants.
    const auto record = [](const char* format, int bpp, const std::vector<std::uint8_t>& pixels, int trailing,
                           std::uint32_t start) {
        std::vector<std::uint8_t> r(20, 0);
        std::memcpy(r.data(), "SP8v01", 6);
        const std::uint32_t size = 48 + static_cast<std::uint32_t>(pixels.size()) + trailing;
        for (int i = 0; i < 4; ++i) {
            r[12 + i] = static_cast<std::uint8_t>(start >> (8 * i));
            r[16 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        r.push_back(7);  // record byte
        std::vector<std::uint8_t> text(15, 0);
        std::memcpy(text.data(), format, std::strlen(format));
        r.insert(r.end(), text.begin(), text.end());
        const int w = static_cast<int>(pixels.size()) / bpp;
        r.insert(r.end(), {static_cast<std::uint8_t>(w), 0, 1, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF});
        r.insert(r.end(), pixels.begin(), pixels.end());
        r.insert(r.end(), static_cast<std::size_t>(trailing), 0xAA);
        return r;
    };
    // 5-6-5 white and pure green; alpha 9; depth 0x1234.
    std::vector<std::uint8_t> data = record("r5g6b5", 2, {0xFF, 0xFF, 0xE0, 0x07}, 3, 0);
    const std::vector<std::uint8_t> second =
        record("r5g6b5a8z16", 5, {0xE0, 0x07, 9, 0x34, 0x12}, 0, static_cast<std::uint32_t>(data.size()));
    data.insert(data.end(), second.begin(), second.end());
    GMemFile stream;
    stream.Attach(data.data(), data.size(), false);

    GSurface plain, full;
    plain.Load(nullptr, &stream, false);
    full.Load(nullptr, &stream, false);
    ASSERT_EQ(plain.Width(), 2);
    EXPECT_FALSE(plain.HasAlpha());
    EXPECT_FALSE(plain.HasZ());
    EXPECT_EQ(plain.key, f.Pack(255, 255, 255));
    EXPECT_EQ(plain.Pixel(1, 0), f.Pack(0, 255, 0));
    EXPECT_EQ(plain.hotX, 3);
    EXPECT_EQ(plain.hotY, -2);
    EXPECT_EQ(plain.recordByte, 7);
    ASSERT_EQ(full.Width(), 1);
    EXPECT_EQ(full.Alpha()[0], 9);
    EXPECT_EQ(full.Depth()[0], 0x1234);
    EXPECT_EQ(full.format, "r5g6b5a8z16");
    EXPECT_EQ(stream.Tell(), static_cast<std::int64_t>(data.size()));

    // A record claiming more pixels than the stream holds loads nothing.
    std::vector<std::uint8_t> truncated = record("r5g6b5", 2, {1, 2, 3, 4}, 0, 0);
    truncated[36] = 200;
    GMemFile cut;
    cut.Attach(truncated.data(), truncated.size(), false);
    GSurface none;
    none.Load(nullptr, &cut, false);
    EXPECT_EQ(none.Width(), 0);
}

TEST_P(SurfaceTest, TrimKeepsTheContentAndPointsBackToTheCentre)
{
    std::vector<std::uint16_t> pixels(5 * 4, K);
    pixels[2 * 5 + 3] = S;  // one pixel at (3, 2)
    GRawImage image = Picture(5, pixels);
    int hx = 0, hy = 0;
    GSurface::Trim(image, hx, hy);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(hx, 5 / 2 - 3);
    EXPECT_EQ(hy, 4 / 2 - 2);

    GSurface surface;
    surface.Take(Picture(5, pixels), true);
    EXPECT_EQ(surface.Width(), 1);
    EXPECT_EQ(surface.Pixel(0, 0), S);
}

TEST_P(SurfaceTest, HitTestAsksForTheKey)
{
    GSurface surface;
    surface.Take(Picture(2, {K, S}), false);
    surface.hotX = 1;
    EXPECT_TRUE(surface.HitTest(1, 0, true));
    EXPECT_FALSE(surface.HitTest(0, 0, true));   // the key
    EXPECT_TRUE(surface.HitTest(0, 0, false));   // relative to the hot spot
    EXPECT_FALSE(surface.HitTest(2, 0, true));   // outside
    EXPECT_FALSE(surface.HitTest(-2, 0, false));
}

// Sprite files and scripts may give any 32-bit hot spot or position: such a
// picture lands far off the display, without overflowing on the way.
TEST_P(SurfaceTest, ExtremeHotSpotsAndPositionsDrawNothing)
{
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    const struct {
        int hot, position;
    } cases[] = {{kMin, 8}, {kMax, -8}, {kMin, kMax}, {kMax, kMin}, {0, kMax}, {0, kMin}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.hot << " " << test.position);
        GSurface surface;
        surface.Take(Picture(2, {S, S, S, S}), false);
        surface.hotX = surface.hotY = test.hot;
        Fill(D);
        EXPECT_EQ(surface.Put(test.position, test.position, 0, nullptr, false, 0), kPutNothing);
        EXPECT_EQ(surface.PutZ(test.position, test.position, test.position, 0, nullptr, 0), kPutNothing);
        EXPECT_FALSE(surface.HitTest(test.position, test.position, false));
        EXPECT_EQ(At(0, 0), D);
    }
}

TEST_P(SurfaceTest, EdgesSoftenTheOutline)
{
    // A 3 x 3 block in a 5 x 5 key field: the centre is fully covered, the
    // corners of the block see 4 of 9 neighbours.
    std::vector<std::uint16_t> pixels(25, K);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            pixels[y * 5 + x] = S;
    GSurface surface;
    surface.Take(Picture(5, pixels), false);
    Fill(D);
    GDisplay::Instance().Init(8, 8, f);
    GDisplay::Instance().clearColour = D;
    GDisplay::Instance().Clear();
    ASSERT_EQ(surface.Put(0, 0, 2, nullptr, true, 0), kPutDrawn);
    EXPECT_EQ(surface.Edges().size(), 8u);
    EXPECT_EQ(At(2, 2), S);
    const int c = 4 * 255 / 9;
    const auto channel = [&](int s, int d) { return static_cast<std::uint8_t>((s * c >> 8) + (d * (255 - c) >> 8)); };
    EXPECT_EQ(At(1, 1), f.Pack(channel(f.Red(S), f.Red(D)), channel(f.Green(S), f.Green(D)),
                               channel(f.Blue(S), f.Blue(D))));
    EXPECT_EQ(At(0, 0), D);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SurfaceTest,
                         ::testing::Values(Format{"565", PixelFormat::RGB565()}, Format{"555", PixelFormat::RGB555()}),
                         [](const auto& info) { return std::string("rgb") + info.param.name; });

TEST(PixelFormat, MasksGiveShiftsLossesAndCodes)
{
    const PixelFormat f565 = PixelFormat::RGB565(), f555 = PixelFormat::RGB555();
    EXPECT_EQ(f565.code, PixelFormat::k565);
    EXPECT_EQ(f555.code, PixelFormat::k555);
    EXPECT_EQ(f555.greenLoss, 3);
    EXPECT_EQ(f555.redShift, 10);
    EXPECT_EQ(PixelFormat::FromMasks(0xFF0000, 0xFF00, 0xFF).code, PixelFormat::k888);
    EXPECT_EQ(PixelFormat::FromMasks(0xF, 0xF0, 0xF00).code, PixelFormat::kOther);
    // 5-6-5 white and pure green on a 5-5-5 display.
    EXPECT_EQ(f555.From565(0xFFFF), 0x7FFF);
    EXPECT_EQ(f555.From565(0x07E0), 0x03E0);
    EXPECT_EQ(f565.From565(0x1234), 0x1234);
}

}  // namespace
