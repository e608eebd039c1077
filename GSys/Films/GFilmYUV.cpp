#include "GSys/Films/GFilmYUV.h"

#include <algorithm>
#include <cstddef>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}
#include <libyuv/convert_argb.h>

#include "GSys/Core/GVectorClones.h"

namespace {

// Even, so that 4:2:0 chroma rows line up with every strip; 8 rows of a
// 640-pixel film are 20 KB.
constexpr int kStripRows = 8;

using ToARGB = int (*)(const std::uint8_t*, int, const std::uint8_t*, int, const std::uint8_t*, int, std::uint8_t*,
                       int, const libyuv::YuvConstants*, int, int);

struct Layout {
    AVPixelFormat format;
    bool fullRange;
    ToARGB convert;
    int chromaRowShift;  // chroma row = luma row >> shift
};

const Layout kLayouts[] = {
    {AV_PIX_FMT_YUV420P, false, libyuv::I420ToARGBMatrix, 1}, {AV_PIX_FMT_YUVJ420P, true, libyuv::I420ToARGBMatrix, 1},
    {AV_PIX_FMT_YUV422P, false, libyuv::I422ToARGBMatrix, 0}, {AV_PIX_FMT_YUVJ422P, true, libyuv::I422ToARGBMatrix, 0},
    {AV_PIX_FMT_YUV444P, false, libyuv::I444ToARGBMatrix, 0}, {AV_PIX_FMT_YUVJ444P, true, libyuv::I444ToARGBMatrix, 0},
};

const libyuv::YuvConstants* Matrix(const AVFrame& frame, bool fullRange)
{
    fullRange = fullRange || frame.color_range == AVCOL_RANGE_JPEG;
    if (frame.colorspace == AVCOL_SPC_BT709)
        return fullRange ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    return fullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
}

// libyuv's 32-bit pixels read 0xAARRGGBB; the top bits of each channel are
// kept, as a 16-bit display keeps them.
KRE_VECTOR_CLONES
void Pack(const std::uint32_t* __restrict in, std::uint16_t* __restrict out, int count, bool is565)
{
    if (is565) {
        for (int x = 0; x < count; ++x)
            out[x] = static_cast<std::uint16_t>((in[x] >> 8 & 0xF800) | (in[x] >> 5 & 0x07E0) | (in[x] >> 3 & 0x001F));
    } else {
        for (int x = 0; x < count; ++x)
            out[x] = static_cast<std::uint16_t>((in[x] >> 9 & 0x7C00) | (in[x] >> 6 & 0x03E0) | (in[x] >> 3 & 0x001F));
    }
}

}  // namespace

bool GFilmYUV::Write(const AVFrame& frame, bool is565, std::uint16_t* rows, int pitch, int width, int height)
{
    const auto layout = std::find_if(std::begin(kLayouts), std::end(kLayouts),
                                     [&](const Layout& l) { return l.format == frame.format; });
    if (layout == std::end(kLayouts) || width <= 0 || height <= 0 || width > frame.width || height > frame.height)
        return false;
    const libyuv::YuvConstants* matrix = Matrix(frame, layout->fullRange);
    strip_.resize(static_cast<std::size_t>(width) * kStripRows);
    auto* strip = reinterpret_cast<std::uint8_t*>(strip_.data());
    for (int top = 0; top < height; top += kStripRows) {
        const int count = std::min(kStripRows, height - top);
        const auto plane = [&](int index, int row) {
            return frame.data[index] + static_cast<std::ptrdiff_t>(row) * frame.linesize[index];
        };
        const int chromaRow = top >> layout->chromaRowShift;
        if (layout->convert(plane(0, top), frame.linesize[0], plane(1, chromaRow), frame.linesize[1], plane(2, chromaRow),
                            frame.linesize[2], strip, width * 4, matrix, width, count) != 0)
            return false;
        for (int y = 0; y < count; ++y)
            Pack(&strip_[static_cast<std::size_t>(y) * width], rows + static_cast<std::ptrdiff_t>(top + y) * pitch, width,
                 is565);
    }
    return true;
}
