// Text, lines and circles drawn on a 16-bit picture in memory, the way the
// original drew them with the platform's graphics device interface: one font
// for all text (GlyphFont), pens of a width and colour, no anti-aliasing for
// pens. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct Glyph;

class BufferPainter {
public:
    BufferPainter(std::uint16_t* pixels, int width, int height, int pitch, bool is565);

    // Text with its top-left corner at (x, y), on a transparent background.
    void Text(int x, int y, std::string_view text, std::uint32_t colour);
    // Both ends drawn; a pen wider than one pixel has square ends reaching
    // half its width beyond them.
    void Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour);
    // An outline only; a radius of 0 draws nothing.
    void Circle(int x, int y, int radius, int penWidth, std::uint32_t colour);

    // Width and height of the text in the font; no picture is needed.
    static std::pair<int, int> TextExtent(std::string_view text);

private:
    void Stamp(const Glyph& glyph, std::int64_t left, std::int64_t top, std::uint32_t colour);
    void Plot(std::int64_t x, std::int64_t y, std::uint16_t pixel);
    void Run(std::int64_t y, std::int64_t from, std::int64_t to, std::uint16_t pixel);
    void Span(int y, double from, double to, std::uint16_t pixel);
    void FillConvex(const double (&corners)[4][2], std::uint16_t pixel);
    void ThinLine(int x1, int y1, int x2, int y2, std::uint16_t pixel);
    void WideLine(int x1, int y1, int x2, int y2, int pen, std::uint16_t pixel);
    void ThinCircle(int x, int y, std::int64_t radius, std::uint16_t pixel);
    void Ring(int x, int y, double inner, double outer, std::uint16_t pixel);
    std::uint16_t Pack(std::uint32_t colour) const;
    void Blend(std::uint16_t& pixel, std::uint32_t colour, int coverage) const;

    std::uint16_t* pixels_;
    int width_;
    int height_;
    int pitch_;  // in pixels
    bool is565_;
};

// Writes rows of 16-bit pixels as an 8-bit RGB PNG file, replacing any file
// of that name only once the new one is whole; false when it cannot, with
// the reason ("<path>: <why>").
bool SavePng(const std::uint16_t* pixels, int width, int height, int pitch, bool is565, const char* path,
             std::string* reason = nullptr);
