#include "platform/BufferPainter.h"

#include "platform/FileReplace.h"
#include "platform/GlyphFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

namespace {

// Positions and sizes come from scripts as any int. Pens wider than this
// cover any picture already; text placed beyond kFar lies off every picture,
// and a circle whose radius reaches beyond it is no shape a script means, so
// nothing is drawn for them. Lines are cut to the picture first.
constexpr int kWidestPen = 256;
constexpr double kFar = 1 << 24;

int PenWidth(int width)
{
    return std::clamp(width, 0, kWidestPen);
}

struct Segment {
    double x1, y1, x2, y2;
};

// The part of the segment inside the box (Liang-Barsky), false when none.
bool ClipSegment(Segment& s, double left, double top, double right, double bottom)
{
    double t0 = 0, t1 = 1;
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {s.x1 - left, right - s.x1, s.y1 - top, bottom - s.y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    s = {s.x1 + dx * t0, s.y1 + dy * t0, s.x1 + dx * t1, s.y1 + dy * t1};
    return true;
}

// Largest x >= 0 with x * x < v; -1 when v <= 0.
std::int64_t LargestRootBelow(std::int64_t v)
{
    if (v <= 0)
        return -1;
    auto x = static_cast<std::int64_t>(std::sqrt(static_cast<double>(v)));
    while (x > 0 && x * x >= v)
        --x;
    while ((x + 1) * (x + 1) < v)
        ++x;
    return x;
}

// Smallest x >= 0 with x * x >= v.
std::int64_t SmallestRootAtLeast(std::int64_t v)
{
    return v <= 0 ? 0 : LargestRootBelow(v) + 1;
}

// Largest c >= 0 with c * (c - 1) < v, for v > 0.
std::int64_t LargestPronicBelow(std::int64_t v)
{
    auto c = static_cast<std::int64_t>((1 + std::sqrt(1 + 4 * static_cast<double>(v))) / 2);
    while (c > 0 && c * (c - 1) >= v)
        --c;
    while ((c + 1) * c < v)
        ++c;
    return c;
}

int Mix(int from, int to, int coverage)
{
    return from + (to - from) * coverage / 255;
}

}  // namespace

BufferPainter::BufferPainter(std::uint16_t* pixels, int width, int height, int pitch, bool is565)
    : pixels_(pixels), width_(width), height_(height), pitch_(pitch), is565_(is565)
{
}

void BufferPainter::Text(int x, int y, std::string_view text, std::uint32_t colour)
{
    if (std::abs(static_cast<double>(x)) > kFar || std::abs(static_cast<double>(y)) > kFar)
        return;
    const GlyphFont& font = GlyphFont::instance();
    const std::int64_t baseline = std::int64_t{y} + font.ascent();
    // Each letter starts on the whole pixel nearest its pen position.
    font.layout(text, [&](const Glyph& glyph, std::int64_t pen) {
        Stamp(glyph, x + ((pen + 32) >> 6) + glyph.left, baseline - glyph.top, colour);
    });
}

void BufferPainter::Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour)
{
    const int pen = PenWidth(penWidth);
    Segment s{static_cast<double>(x1), static_cast<double>(y1), static_cast<double>(x2), static_cast<double>(y2)};
    const double margin = pen + 1;
    if (!ClipSegment(s, -margin, -margin, width_ + margin, height_ + margin))
        return;
    // Back to whole pixels: the part inside the picture is where it was.
    const int ax = static_cast<int>(std::lround(s.x1)), ay = static_cast<int>(std::lround(s.y1));
    const int bx = static_cast<int>(std::lround(s.x2)), by = static_cast<int>(std::lround(s.y2));
    if (pen <= 1)
        ThinLine(ax, ay, bx, by, Pack(colour));
    else
        WideLine(ax, ay, bx, by, pen, Pack(colour));
}

void BufferPainter::Circle(int x, int y, int radius, int penWidth, std::uint32_t colour)
{
    const int pen = PenWidth(penWidth);
    const double r = std::abs(static_cast<double>(radius));
    const double reach = r + pen + 1;
    if (radius == 0 || reach > kFar || x + reach <= 0 || x - reach >= width_ || y + reach <= 0 ||
        y - reach >= height_)
        return;
    if (pen <= 1)
        ThinCircle(x, y, static_cast<std::int64_t>(r), Pack(colour));
    else
        Ring(x, y, r - pen / 2.0, r + pen / 2.0, Pack(colour));
}

std::pair<int, int> BufferPainter::TextExtent(std::string_view text)
{
    const GlyphFont& font = GlyphFont::instance();
    const std::int64_t advance = font.layout(text, [](const Glyph&, std::int64_t) {});
    return {static_cast<int>(std::min<std::int64_t>((advance + 32) >> 6, INT_MAX)), font.height()};
}

// The glyph's coverage blended over the picture in the text's colour.
void BufferPainter::Stamp(const Glyph& glyph, std::int64_t left, std::int64_t top, std::uint32_t colour)
{
    const std::int64_t x0 = std::max<std::int64_t>(left, 0), x1 = std::min<std::int64_t>(left + glyph.width, width_);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0), y1 = std::min<std::int64_t>(top + glyph.rows, height_);
    for (std::int64_t y = y0; y < y1; ++y) {
        const std::uint8_t* coverage = glyph.coverage.data() + (y - top) * glyph.width;
        std::uint16_t* row = pixels_ + y * pitch_;
        for (std::int64_t x = x0; x < x1; ++x)
            if (const int c = coverage[x - left])
                Blend(row[x], colour, c);
    }
}

void BufferPainter::Plot(std::int64_t x, std::int64_t y, std::uint16_t pixel)
{
    if (x >= 0 && x < width_ && y >= 0 && y < height_)
        pixels_[y * pitch_ + x] = pixel;
}

// Pixels from..to of a row, both included, those on the picture.
void BufferPainter::Run(std::int64_t y, std::int64_t from, std::int64_t to, std::uint16_t pixel)
{
    if (y < 0 || y >= height_)
        return;
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, width_ - 1);
    if (from <= to)
        std::fill(pixels_ + y * pitch_ + from, pixels_ + y * pitch_ + to + 1, pixel);
}

// The pixels of row y whose centres lie in (from, to]: a shape's edge at a
// pixel's centre counts for the pixel right of it (below, for rows).
void BufferPainter::Span(int y, double from, double to, std::uint16_t pixel)
{
    const double first = std::max(std::floor(from - 0.5) + 1, 0.0);
    const double last = std::min(std::floor(to - 0.5), static_cast<double>(width_ - 1));
    if (first <= last)
        Run(y, static_cast<std::int64_t>(first), static_cast<std::int64_t>(last), pixel);
}

// Bresenham's line, both ends included.
void BufferPainter::ThinLine(int x1, int y1, int x2, int y2, std::uint16_t pixel)
{
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        Plot(x1, y1, pixel);
        if (x1 == x2 && y1 == y2)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

// The rectangle a square pen sweeps along the segment; a point is an upright
// square of the pen's width.
void BufferPainter::WideLine(int x1, int y1, int x2, int y2, int pen, std::uint16_t pixel)
{
    const double dx = x2 - x1, dy = y2 - y1, length = std::hypot(dx, dy), half = pen / 2.0;
    const double ax = length > 0 ? dx / length * half : half;  // half a pen along the segment
    const double ay = length > 0 ? dy / length * half : 0;
    const double corners[4][2] = {{x1 - ax - ay, y1 - ay + ax},
                                  {x2 + ax - ay, y2 + ay + ax},
                                  {x2 + ax + ay, y2 + ay - ax},
                                  {x1 - ax + ay, y1 - ay - ax}};
    FillConvex(corners, pixel);
}

void BufferPainter::FillConvex(const double (&corners)[4][2], std::uint16_t pixel)
{
    double top = corners[0][1], bottom = top;
    for (const auto& c : corners) {
        top = std::min(top, c[1]);
        bottom = std::max(bottom, c[1]);
    }
    const int first = static_cast<int>(std::max(std::floor(top), 0.0));
    const int last = static_cast<int>(std::min(std::floor(bottom), height_ - 1.0));
    for (int y = first; y <= last; ++y) {
        const double at = y + 0.5;
        double from = INFINITY, to = -INFINITY;
        for (int i = 0; i < 4; ++i) {
            const double* a = corners[i];
            const double* b = corners[(i + 1) % 4];
            if (at <= std::min(a[1], b[1]) || at > std::max(a[1], b[1]))
                continue;
            const double x = a[0] + (at - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            from = std::min(from, x);
            to = std::max(to, x);
        }
        if (from <= to)
            Span(y, from, to, pixel);
    }
}

// The midpoint circle: in the octant 0 <= x <= y its pixels are
// (x, y(x)) with y(x) the largest y where x² + y(y - 1) < r². Row d off the
// centre holds the run of x with y(x) = d, and, from the mirrored octant, the
// column y(d) when d <= y(d). Work is per row of the picture, whatever the
// radius.
void BufferPainter::ThinCircle(int x, int y, std::int64_t radius, std::uint16_t pixel)
{
    const std::int64_t r2 = radius * radius;
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{y} - radius, 0);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{y} + radius, height_ - 1);
    for (std::int64_t row = first; row <= last; ++row) {
        const std::int64_t d = std::abs(row - y);
        const std::int64_t from = SmallestRootAtLeast(r2 - d * d - d);
        const std::int64_t to = std::min(LargestRootBelow(r2 - d * d + d), d);
        if (from <= to) {
            Run(row, x + from, x + to, pixel);
            Run(row, x - to, x - from, pixel);
        }
        if (d < radius) {
            const std::int64_t column = LargestPronicBelow(r2 - d * d);
            if (d <= column) {
                Plot(x + column, row, pixel);
                Plot(x - column, row, pixel);
            }
        }
    }
}

// The ring between two radii around (x, y); an inner radius at or below 0
// leaves no hole.
void BufferPainter::Ring(int x, int y, double inner, double outer, std::uint16_t pixel)
{
    const int first = static_cast<int>(std::max(std::floor(y - outer), 0.0));
    const int last = static_cast<int>(std::min(std::ceil(y + outer), height_ - 1.0));
    for (int row = first; row <= last; ++row) {
        const double dy = row + 0.5 - y;
        if (std::abs(dy) > outer)
            continue;
        const double out = std::sqrt(outer * outer - dy * dy);
        if (std::abs(dy) < inner) {
            const double in = std::sqrt(inner * inner - dy * dy);
            Span(row, x - out, x - in, pixel);
            Span(row, x + in, x + out, pixel);
        } else {
            Span(row, x - out, x + out, pixel);
        }
    }
}

std::uint16_t BufferPainter::Pack(std::uint32_t colour) const
{
    const std::uint32_t red = colour & 0xFF, green = colour >> 8 & 0xFF, blue = colour >> 16 & 0xFF;
    return static_cast<std::uint16_t>(is565_ ? (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3
                                             : (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3);
}

// Each channel moves from the pixel's towards the colour's by the coverage
// (0 to 255), at the picture's own depth.
void BufferPainter::Blend(std::uint16_t& pixel, std::uint32_t colour, int coverage) const
{
    const std::uint16_t ink = Pack(colour);
    const int greenBits = is565_ ? 6 : 5, redShift = is565_ ? 11 : 10;
    const int greenMask = (1 << greenBits) - 1;
    const int red = Mix(pixel >> redShift & 31, ink >> redShift & 31, coverage);
    const int green = Mix(pixel >> 5 & greenMask, ink >> 5 & greenMask, coverage);
    const int blue = Mix(pixel & 31, ink & 31, coverage);
    pixel = static_cast<std::uint16_t>(red << redShift | green << 5 | blue);
}

namespace {

// 5 or 6 bits to 8, the top bits repeated below so white stays white.
std::uint8_t Widen(unsigned value, int bits)
{
    return static_cast<std::uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

struct PngSource {
    const std::uint16_t* pixels;
    int width, height, pitch;
    bool is565;
};

void AppendPng(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Kept free of objects with destructors: libpng reports an error by a long
// jump back into this function.
bool EncodePng(png_structp png, png_infop info, const PngSource& source, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(source.width), static_cast<png_uint_32>(source.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int greenBits = source.is565 ? 6 : 5, redShift = source.is565 ? 11 : 10;
    for (int y = 0; y < source.height; ++y) {
        const std::uint16_t* in = source.pixels + static_cast<std::ptrdiff_t>(y) * source.pitch;
        for (int x = 0; x < source.width; ++x) {
            row[3 * x] = Widen(in[x] >> redShift & 31, 5);
            row[3 * x + 1] = Widen(in[x] >> 5 & ((1u << greenBits) - 1), greenBits);
            row[3 * x + 2] = Widen(in[x] & 31, 5);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool SavePng(const std::uint16_t* pixels, int width, int height, int pitch, bool is565, const char* path,
             std::string* reason)
{
    const auto refuse = [&](const char* why) {
        if (reason)
            *reason = std::string(path) + ": " + why;
        return false;
    };
    if (!pixels || width <= 0 || height <= 0 || pitch < width)
        return refuse("no picture to write");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return refuse("no memory for the encoder");
    }
    std::string bytes;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    png_set_write_fn(png, &bytes, AppendPng, nullptr);
    const bool encoded = EncodePng(png, info, {pixels, width, height, pitch, is565}, row.data());
    png_destroy_write_struct(&png, &info);
    return encoded ? FileReplace_Write(path, bytes, reason) : refuse("the picture cannot be encoded");
}
