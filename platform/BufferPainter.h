// Text, lines and arcs drawn on a 16-bit picture in memory, the way the
// original drew them with the platform's graphics device interface: one font
// for all text, pens of a width and colour. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

class QImage;
class QPainter;

class BufferPainter {
public:
    BufferPainter(std::uint16_t* pixels, int width, int height, int pitch, bool is565);
    ~BufferPainter();
    BufferPainter(const BufferPainter&) = delete;
    BufferPainter& operator=(const BufferPainter&) = delete;

    // Text with its top-left corner at (x, y), on a transparent background.
    void Text(int x, int y, std::string_view text, std::uint32_t colour);
    void Line(int x1, int y1, int x2, int y2, int penWidth, std::uint32_t colour);
    void Circle(int x, int y, int radius, int penWidth, std::uint32_t colour);

    // Width and height of the text in the font; no picture is needed.
    static std::pair<int, int> TextExtent(std::string_view text);

private:
    std::unique_ptr<QImage> image_;
    std::unique_ptr<QPainter> painter_;
};

// Writes rows of 16-bit pixels as a PNG file; false when it cannot.
bool SavePng(const std::uint16_t* pixels, int width, int height, int pitch, bool is565, const char* path);
