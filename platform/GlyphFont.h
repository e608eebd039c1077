// The one font all text on pictures is drawn in: DejaVu Sans (or the
// sans-serif fontconfig offers in its place) at 13 pixels, each Windows-1250
// byte rendered once through FreeType into an 8-bit coverage map. Built on
// first use and never changed after, so any thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

struct Glyph {
    int left = 0;  // from the pen to the map's left column, pixels
    int top = 0;   // from the baseline up to the map's top row, pixels
    int width = 0;
    int rows = 0;
    std::int32_t advance = 0;            // 26.6 pixels, unhinted
    std::vector<std::uint8_t> coverage;  // rows * width, 0 (none) to 255 (full)
};

class GlyphFont {
public:
    static const GlyphFont& instance();

    int ascent() const { return ascent_; }
    int height() const { return height_; }

    // Walks the text as the pen moves: place(glyph, pen) for each byte that
    // shows, pen being its distance from the start in 26.6 pixels (kerned,
    // tabs stop every 80 pixels, line breaks take no room); returns the
    // advance of the whole text in 26.6 pixels.
    template <class Place>
    std::int64_t layout(std::string_view text, Place&& place) const
    {
        std::int64_t pen = 0;
        unsigned char previous = 0;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte == '\t') {
                pen = (pen / kTabStop + 1) * kTabStop;
            } else {
                pen += kerning_.empty() ? 0 : kerning_[previous << 8 | byte];
                place(glyphs_[byte], pen);
                pen += glyphs_[byte].advance;
            }
            previous = byte;
        }
        return pen;
    }

private:
    static constexpr std::int64_t kTabStop = 80 * 64;

    GlyphFont();

    std::array<Glyph, 256> glyphs_;
    std::vector<std::int16_t> kerning_;  // 26.6 pixels by (left << 8 | right); empty when the font has none
    int ascent_ = 0;
    int height_ = 0;
};
