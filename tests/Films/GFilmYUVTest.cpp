// The one-pass YUV writer against the colour matrices worked out in double
// precision, with every instruction set it is built for: each chroma layout,
// range and matrix, both 16-bit formats, sizes that end inside a vector, and
// rows wider than the picture whose padding must stay untouched.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "GSys/Films/GFilmYUV.h"

namespace {

constexpr std::uint16_t kPadding = 0xBEEF;

struct Layout {
    const char* name;
    AVPixelFormat format;
    int shiftX, shiftY;  // chroma subsampling, as powers of two
    bool fullRange;
};

const Layout kLayouts[] = {
    {"4:2:0", AV_PIX_FMT_YUV420P, 1, 1, false},  {"4:2:0 full", AV_PIX_FMT_YUVJ420P, 1, 1, true},
    {"4:2:2", AV_PIX_FMT_YUV422P, 1, 0, false},  {"4:2:2 full", AV_PIX_FMT_YUVJ422P, 1, 0, true},
    {"4:4:4", AV_PIX_FMT_YUV444P, 0, 0, false},  {"4:4:4 full", AV_PIX_FMT_YUVJ444P, 0, 0, true},
};

// A frame of random planes, each row with `slack` bytes past its pixels (as
// decoders leave them) or none, the planes ending with their last pixel.
struct Frame {
    std::vector<std::uint8_t> planes[3];
    AVFrame frame{};

    Frame(const Layout& layout, int width, int height, bool bt709, std::mt19937& random, int slack = 5)
    {
        frame.format = layout.format;
        frame.width = width;
        frame.height = height;
        frame.colorspace = bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_BT470BG;
        for (int p = 0; p < 3; ++p) {
            const int w = p == 0 ? width : (width + (1 << layout.shiftX) - 1) >> layout.shiftX;
            const int h = p == 0 ? height : (height + (1 << layout.shiftY) - 1) >> layout.shiftY;
            frame.linesize[p] = w + slack;
            planes[p].resize(static_cast<std::size_t>(frame.linesize[p]) * h);
            for (auto& byte : planes[p])
                byte = static_cast<std::uint8_t>(random());
            frame.data[p] = planes[p].data();
        }
    }

    int At(int plane, int x, int y) const { return planes[plane][static_cast<std::size_t>(y) * frame.linesize[plane] + x]; }
};

// The pixel's channels, 0..255, from the standard YCbCr equations.
std::array<double, 3> Expected(const Layout& layout, bool bt709, int y, int cb, int cr)
{
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
    const double luma = layout.fullRange ? y : (y - 16) * 255.0 / 219.0;
    const double scale = layout.fullRange ? 1.0 : 255.0 / 224.0;
    const double u = (cb - 128) * scale, v = (cr - 128) * scale;
    const auto clamp = [](double c) { return std::clamp(c, 0.0, 255.0); };
    return {clamp(luma + 2 * (1 - kr) * v), clamp(luma - 2 * (1 - kb) * kb / kg * u - 2 * (1 - kr) * kr / kg * v),
            clamp(luma + 2 * (1 - kb) * u)};
}

// Each channel's top bits within one step of the exact value's (the fixed
// point rounds differently near a step's edge).
void ExpectPixel(std::uint16_t pixel, const std::array<double, 3>& rgb, bool is565, const std::string& where)
{
    const int bits[3] = {5, is565 ? 6 : 5, 5};
    const int shifts[3] = {is565 ? 11 : 10, 5, 0};
    for (int c = 0; c < 3; ++c) {
        const int got = pixel >> shifts[c] & ((1 << bits[c]) - 1);
        const double want = rgb[c] / 256.0 * (1 << bits[c]);
        EXPECT_LE(std::abs(got + 0.5 - want), 1.5) << where << " channel " << c << " want " << rgb[c];
    }
}

class FilmYUVTest : public ::testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override { hwy::SetSupportedTargetsForTest(GetParam()); }
    void TearDown() override { hwy::SetSupportedTargetsForTest(0); }
};

TEST_P(FilmYUVTest, EveryLayoutRangeAndMatrixMatchesTheStandardEquations)
{
    std::mt19937 random(7);
    // The frame's size, the part written, and the slack past each plane row.
    struct Size {
        int frameWidth, frameHeight, width, height, slack;
    };
    const Size sizes[] = {{1, 1, 1, 1, 0}, {7, 3, 7, 3, 5}, {33, 5, 33, 5, 0}, {70, 4, 64, 3, 5}, {129, 9, 100, 7, 0}};
    for (const Layout& layout : kLayouts)
        for (const bool bt709 : {false, true})
            for (const bool is565 : {true, false})
                for (const Size& size : sizes) {
                    const int width = size.width, height = size.height, pitch = width + 3;
                    Frame in(layout, size.frameWidth, size.frameHeight, bt709, random, size.slack);
                    std::vector<std::uint16_t> rows(static_cast<std::size_t>(pitch) * height, kPadding);
                    ASSERT_TRUE(GFilmYUV::Write(in.frame, is565, rows.data(), pitch, width, height));
                    for (int y = 0; y < height; ++y) {
                        for (int x = 0; x < width; ++x) {
                            const int cx = x >> layout.shiftX, cy = y >> layout.shiftY;
                            const std::string where = std::string(layout.name) +
                                                      (bt709 ? " 709 " : " 601 ") + std::to_string(width) + "x" +
                                                      std::to_string(height) + " at " + std::to_string(x) + "," +
                                                      std::to_string(y);
                            ExpectPixel(rows[static_cast<std::size_t>(y) * pitch + x],
                                        Expected(layout, bt709, in.At(0, x, y), in.At(1, cx, cy), in.At(2, cx, cy)),
                                        is565, where);
                        }
                        for (int x = width; x < pitch; ++x)
                            ASSERT_EQ(rows[static_cast<std::size_t>(y) * pitch + x], kPadding) << "written past a row";
                    }
                }
}

// Greys have no chroma to blur the result: each level comes out as the exact
// level's rounding would.
TEST_P(FilmYUVTest, GreysComeOutAsTheExactLevelRounded)
{
    std::mt19937 random(5);
    for (const Layout& layout : {kLayouts[4], kLayouts[5]}) {
        Frame in(layout, 256, 1, false, random, 0);
        for (int level = 0; level < 256; ++level) {
            in.planes[0][level] = static_cast<std::uint8_t>(level);
            in.planes[1][level] = in.planes[2][level] = 128;
        }
        std::vector<std::uint16_t> rows(256);
        ASSERT_TRUE(GFilmYUV::Write(in.frame, true, rows.data(), 256, 256, 1));
        for (int level = 0; level < 256; ++level) {
            const double exact = Expected(layout, false, level, 128, 128)[0];
            const int rounded = static_cast<int>(std::lround(exact));
            const int red = rows[level] >> 11, green = rows[level] >> 5 & 63, blue = rows[level] & 31;
            EXPECT_EQ(red, rounded >> 3) << layout.name << " level " << level;
            EXPECT_EQ(green, rounded >> 2) << layout.name << " level " << level;
            EXPECT_EQ(blue, rounded >> 3) << layout.name << " level " << level;
        }
    }
}

TEST_P(FilmYUVTest, FramesItCannotTakeWriteNothing)
{
    std::mt19937 random(3);
    Frame in(kLayouts[0], 16, 4, false, random);
    std::vector<std::uint16_t> rows(16 * 4, kPadding);
    const auto untouched = [&] { return std::all_of(rows.begin(), rows.end(), [](auto p) { return p == kPadding; }); };
    EXPECT_FALSE(GFilmYUV::Write(in.frame, true, rows.data(), 16, 17, 4)) << "wider than the frame";
    EXPECT_FALSE(GFilmYUV::Write(in.frame, true, rows.data(), 16, 16, 5)) << "taller than the frame";
    EXPECT_FALSE(GFilmYUV::Write(in.frame, true, rows.data(), 16, 0, 4)) << "no width";
    in.frame.format = AV_PIX_FMT_NV12;
    EXPECT_FALSE(GFilmYUV::Write(in.frame, true, rows.data(), 16, 16, 4)) << "chroma interleaved";
    EXPECT_TRUE(untouched());
}

std::string TargetName(const ::testing::TestParamInfo<std::int64_t>& info)
{
    std::string name = hwy::TargetName(info.param);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
               name.end());
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachInstructionSet, FilmYUVTest, ::testing::ValuesIn(hwy::SupportedAndGeneratedTargets()),
                         TargetName);

}  // namespace
