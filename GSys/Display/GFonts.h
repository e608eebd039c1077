// Bitmap fonts for game text. A font is one picture holding its glyphs side
// by side on a row, separated by empty columns, plus a language file whose
// first line lists the characters those glyphs stand for, in order. Fonts are
// registered once (usually by scripts), addressed by their index in the font
// list, and all freed together at shutdown.
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "GSys/Pictures/GSurface.h"

class GFont : public GSurface {
public:
    // Extra pixels after every character, kept within 0..65535.
    explicit GFont(int spacing);

    // The glyphs of the loaded picture, left to right: each maximal run of
    // columns holding ink spans the picture's full height.
    GVector<GRect> FindGlyphs() const;
    // The i-th byte of the line gets glyphs[i]; a character listed twice
    // keeps its last glyph, characters not listed get an empty rectangle.
    void MapCharacters(std::string_view line, const GVector<GRect>& glyphs);

    // What a character draws; a space is never drawn but measures as "J".
    const GRect& Glyph(unsigned char c) const { return glyphs_[c == ' ' ? 'J' : c]; }
    // Pixels the pen moves on after the character.
    int Advance(unsigned char c) const { return Glyph(c).Width() + spacing_; }

private:
    bool ColumnHasInk(int x) const;

    std::uint16_t spacing_;
    // Character code -> its glyph's rectangle in the picture.
    std::array<GRect, 256> glyphs_{};
};

namespace GFonts {

// The drawing value of text drawn in the plain modes.
constexpr int kDefaultValue = 50;

// Loads the picture and the language file (both names through the graphics
// folder) and appends the font to the list. Its index, or -1 after reporting
// why through GSys_Error.
int Register(std::string_view picture, std::string_view language, int spacing);

// Draws with the top-left corner of the first character at (x, y). Pictures
// without alpha draw their glyphs in `mode` with colour as tint (mode -1 is
// the silhouette: every glyph pixel in the colour); pictures with alpha always
// blend (mode 3). Nothing for a bad font index.
void DrawText(int font, int x, int y, std::string_view text, std::uint16_t colour, int mode, int value);
// The text in colour with a black outline: four diagonal shadows first, then
// a plain copy of the glyphs on top.
void DrawOutlined(int font, int x, int y, std::string_view text, std::uint16_t colour);

// Width in pixels (spacing after every character included); saturates at
// INT_MAX. Pass text.substr(0, n) to measure a prefix. 0 for a bad font index.
int TextWidth(int font, std::string_view text);
// Where to break the text to fit `width` pixels: the index of the first
// newline, else of the last space before the overflowing character (or that
// character itself when no space precedes it), else the text's length.
// 0 for a bad font index.
std::size_t SplitPoint(int font, std::string_view text, int width);
// The picture's height; 0 for a bad font index.
int Height(int font);

// Frees every font; indices start again from 0.
void Reset();

}  // namespace GFonts
