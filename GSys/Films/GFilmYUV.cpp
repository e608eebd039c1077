// Compiled once for each instruction set (Highway's foreach_target includes
// this file again for each); the part under HWY_ONCE is compiled once.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "GSys/Films/GFilmYUV.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#ifndef KRE_FILM_YUV_SHARED
#define KRE_FILM_YUV_SHARED

namespace GFilmYUVKernel {

// Channels are worked out as 64ths. Luma carries -kHeadroom, so that every
// sum of the widest matrix stays inside 16 bits without saturating adds
// (|sum| < 27,000), and +32, so that dropping the 64ths rounds.
constexpr int kHeadroom = 8192;
constexpr int kTop = 255 * 64 + 63;  // 255.98: still 255 once the 64ths go

struct Matrix {
    std::uint16_t yScale;  // luma gain in 16,384ths: 64ths of a level from 256ths
    std::int16_t yBias, rv, gu, gv, bu;
};

// Where a channel's top bits go in the 16-bit pixel. A channel arrives as
// 0..kTop; its top five (or six) bits are bits 9..13 (8..13).
struct Packing {
    int redLeft;
    std::uint16_t redMask;
    int greenRight;
    std::uint16_t greenMask;
};

struct Job {
    Matrix matrix;
    Packing packing;
    bool halfChroma;  // chroma is half the width (4:2:0, 4:2:2)
};

struct Planes {
    const std::uint8_t* y[2];
    const std::uint8_t* u;
    const std::uint8_t* v;
    std::uint16_t* out[2];
    int rows;  // luma rows sharing this chroma row: 1 or 2
};

}  // namespace GFilmYUVKernel

#endif

HWY_BEFORE_NAMESPACE();
namespace GFilmYUVKernel {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;
using D16 = hn::ScalableTag<std::int16_t>;
using V16 = hn::Vec<D16>;

// One chroma sample for each pixel, or for each pair of pixels.
HWY_INLINE V16 Chroma(const std::uint8_t* from, bool halfChroma)
{
    const D16 d16;
    if (!halfChroma)
        return hn::PromoteTo(d16, hn::LoadU(hn::Rebind<std::uint8_t, D16>(), from));
    const hn::Repartition<std::uint32_t, D16> d32;
    const auto wide = hn::PromoteTo(d32, hn::LoadU(hn::Rebind<std::uint8_t, decltype(d32)>(), from));
    return hn::BitCast(d16, hn::Or(wide, hn::ShiftLeft<16>(wide)));
}

// 0..kTop from a sum carrying -kHeadroom.
HWY_INLINE hn::Vec<hn::RebindToUnsigned<D16>> Channel(V16 sum)
{
    const D16 d16;
    sum = hn::Min(hn::Max(sum, hn::Set(d16, -kHeadroom)), hn::Set(d16, kTop - kHeadroom));
    return hn::BitCast(hn::RebindToUnsigned<D16>(), hn::Add(sum, hn::Set(d16, kHeadroom)));
}

// One vector of pixels at `x` in each of the planes' rows.
HWY_INLINE void Block(const Job& job, const Planes& p, int x)
{
    const D16 d16;
    const hn::RebindToUnsigned<D16> du16;
    const Matrix& m = job.matrix;
    const int c = job.halfChroma ? x / 2 : x;
    const V16 u = hn::Sub(Chroma(p.u + c, job.halfChroma), hn::Set(d16, 128));
    const V16 v = hn::Sub(Chroma(p.v + c, job.halfChroma), hn::Set(d16, 128));
    const V16 red = hn::Mul(v, hn::Set(d16, m.rv));
    const V16 green = hn::Add(hn::Mul(u, hn::Set(d16, m.gu)), hn::Mul(v, hn::Set(d16, m.gv)));
    const V16 blue = hn::Mul(u, hn::Set(d16, m.bu));
    for (int r = 0; r < p.rows; ++r) {
        // Luma's gain wants more than 64ths (255/219 is 74.52 of them): the
        // level in 256ths times the gain in 16,384ths, high half.
        const auto y = hn::PromoteTo(du16, hn::LoadU(hn::Rebind<std::uint8_t, D16>(), p.y[r] + x));
        const auto gained = hn::MulHigh(hn::ShiftLeft<8>(y), hn::Set(du16, m.yScale));
        const V16 luma = hn::Sub(hn::BitCast(d16, gained), hn::Set(d16, m.yBias));
        const auto R = Channel(hn::Add(luma, red)), G = Channel(hn::Sub(luma, green)), B = Channel(hn::Add(luma, blue));
        const auto pixels =
            hn::Or(hn::Or(hn::And(hn::ShiftLeftSame(R, job.packing.redLeft), hn::Set(du16, job.packing.redMask)),
                          hn::And(hn::ShiftRightSame(G, job.packing.greenRight), hn::Set(du16, job.packing.greenMask))),
                   hn::ShiftRight<9>(B));
        hn::StoreU(pixels, du16, p.out[r] + x);
    }
}

// The last pixels of a row, fewer than a vector: copied into vectors of
// their own, so nothing past the planes is read or past the row written.
HWY_INLINE void Tail(const Job& job, const Planes& p, int x, int count)
{
    constexpr std::size_t kMost = HWY_MAX_BYTES / 2;
    alignas(HWY_MAX_BYTES) std::uint8_t y[2][kMost] = {}, u[kMost] = {}, v[kMost] = {};
    alignas(HWY_MAX_BYTES) std::uint16_t out[2][kMost];
    const int chroma = job.halfChroma ? (count + 1) / 2 : count;
    const int c = job.halfChroma ? x / 2 : x;
    std::memcpy(u, p.u + c, chroma);
    std::memcpy(v, p.v + c, chroma);
    for (int r = 0; r < p.rows; ++r)
        std::memcpy(y[r], p.y[r] + x, count);
    Block(job, Planes{{y[0], y[1]}, u, v, {out[0], out[1]}, p.rows}, 0);
    for (int r = 0; r < p.rows; ++r)
        std::memcpy(p.out[r] + x, out[r], count * sizeof(std::uint16_t));
}

// The job and planes are copies, so that the compiler knows the rows it
// writes do not change them and keeps them in registers.
void Rows(const Job job, const Planes planes, int width)
{
    const int lanes = static_cast<int>(hn::Lanes(D16()));
    const int whole = width / lanes * lanes;
    for (int x = 0; x < whole; x += lanes)
        Block(job, planes, x);
    if (whole < width)
        Tail(job, planes, whole, width - whole);
}

}  // namespace HWY_NAMESPACE
}  // namespace GFilmYUVKernel
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

#include "GSys/Films/GFilmYUV.h"

namespace GFilmYUVKernel {

HWY_EXPORT(Rows);

namespace {

constexpr std::int16_t Sixty4ths(double value)
{
    return static_cast<std::int16_t>(value * 64 + 0.5);
}

// The YCbCr matrix of luma weights kr and kb; limited range spans luma
// 16..235 and chroma 16..240, full range 0..255.
constexpr Matrix MakeMatrix(double kr, double kb, bool fullRange)
{
    const double kg = 1 - kr - kb;
    const double chroma = fullRange ? 1.0 : 255.0 / 224.0;
    const double yGain = fullRange ? 1.0 : 255.0 / 219.0;
    const int yOffset = fullRange ? 0 : 16;
    return {static_cast<std::uint16_t>(yGain * 16384 + 0.5),
            static_cast<std::int16_t>(Sixty4ths(yOffset * yGain) + kHeadroom - 32),
            Sixty4ths(2 * (1 - kr) * chroma),
            Sixty4ths(2 * (1 - kb) * kb / kg * chroma),
            Sixty4ths(2 * (1 - kr) * kr / kg * chroma),
            Sixty4ths(2 * (1 - kb) * chroma)};
}

constexpr Matrix kMatrices[2][2] = {
    {MakeMatrix(0.299, 0.114, false), MakeMatrix(0.299, 0.114, true)},     // BT.601
    {MakeMatrix(0.2126, 0.0722, false), MakeMatrix(0.2126, 0.0722, true)},  // BT.709
};

constexpr Packing k565{2, 0xF800, 3, 0x07E0};
constexpr Packing k555{1, 0x7C00, 4, 0x03E0};

struct Layout {
    AVPixelFormat format;
    bool fullRange;
    int chromaRowShift;  // chroma row = luma row >> shift
    bool halfChroma;
};

const Layout kLayouts[] = {
    {AV_PIX_FMT_YUV420P, false, 1, true},  {AV_PIX_FMT_YUVJ420P, true, 1, true},
    {AV_PIX_FMT_YUV422P, false, 0, true},  {AV_PIX_FMT_YUVJ422P, true, 0, true},
    {AV_PIX_FMT_YUV444P, false, 0, false}, {AV_PIX_FMT_YUVJ444P, true, 0, false},
};

}  // namespace
}  // namespace GFilmYUVKernel

bool GFilmYUV::Write(const AVFrame& frame, bool is565, std::uint16_t* rows, int pitch, int width, int height)
{
    using namespace GFilmYUVKernel;
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&](const Layout& l) { return l.format == frame.format; });
    if (layout == std::end(kLayouts) || width <= 0 || height <= 0 || width > frame.width || height > frame.height)
        return false;
    const bool fullRange = layout->fullRange || frame.color_range == AVCOL_RANGE_JPEG;
    const Job job{kMatrices[frame.colorspace == AVCOL_SPC_BT709][fullRange], is565 ? k565 : k555,
                  layout->halfChroma};
    const int step = 1 << layout->chromaRowShift;
    const auto row = [&](int plane, int y) {
        return frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
    };
    for (int top = 0; top < height; top += step) {
        const int chromaRow = top >> layout->chromaRowShift;
        const int count = std::min(step, height - top);
        std::uint16_t* out = rows + static_cast<std::ptrdiff_t>(top) * pitch;
        const Planes planes{{row(0, top), row(0, top + count - 1)},
                            row(1, chromaRow),
                            row(2, chromaRow),
                            {out, out + static_cast<std::ptrdiff_t>(count - 1) * pitch},
                            count};
        HWY_DYNAMIC_DISPATCH(Rows)(job, planes, width);
    }
    return true;
}

#endif  // HWY_ONCE
