#include "platform/GlyphFont.h"

#include "platform/Windows1250.h"

#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <string>

namespace {

constexpr char kFamily[] = "DejaVu Sans";
constexpr int kPixelSize = 13;

struct FontFile {
    std::string path;
    int index = 0;
};

// The file fontconfig picks for the family: the family itself, or the
// nearest sans-serif when it is not installed. Empty with no fonts at all.
FontFile FindFontFile()
{
    FontFile found;
    if (!FcInit())
        return found;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

// Hinted vertically only (FreeType's light hinting), as desktop text is:
// rows stay crisp and the letters keep their designed widths.
// Grey-blended, not 1-bit: at 13 pixels 1-bit strokes break up, and the game's
// text sits on pictures, where smoothed edges read best.
Glyph Render(FT_Face face, unsigned char byte)
{
    Glyph glyph;
    const char32_t character = Windows1250_ToUnicode(byte);
    if (character == '\n' || character == '\r')
        return glyph;
    // A control character shows as the font's box for a missing character.
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.advance = static_cast<std::int32_t>((slot->linearHoriAdvance + 512) >> 10);  // 16.16 to 26.6
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows));
    for (int row = 0; row < glyph.rows; ++row)
        std::memcpy(glyph.coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(glyph.width),
                    bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch,
                    static_cast<std::size_t>(glyph.width));
    return glyph;
}

}  // namespace

const GlyphFont& GlyphFont::instance()
{
    static const GlyphFont font;
    return font;
}

// Everything is taken from FreeType here; no FreeType state outlives this.
GlyphFont::GlyphFont()
{
    const FontFile file = FindFontFile();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (file.path.empty() || FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "No font for text on pictures: fontconfig found none like \"%s\"\n", kFamily);
        return;
    }
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
        std::fprintf(stderr, "No font for text on pictures: FreeType cannot read %s\n", file.path.c_str());
        FT_Done_FreeType(library);
        return;
    }
    // The font's own ascent and descent, each rounded to whole pixels: where
    // the baseline lies below the text's top, and the height of its box.
    const FT_Fixed scale = face->size->metrics.y_scale;
    ascent_ = static_cast<int>((FT_MulFix(face->ascender, scale) + 32) >> 6);
    height_ = ascent_ + static_cast<int>((FT_MulFix(-face->descender, scale) + 32) >> 6);
    std::array<FT_UInt, 256> indices{};
    for (int byte = 0; byte < 256; ++byte) {
        glyphs_[byte] = Render(face, static_cast<unsigned char>(byte));
        indices[byte] = FT_Get_Char_Index(face, Windows1250_ToUnicode(static_cast<unsigned char>(byte)));
    }
    if (FT_HAS_KERNING(face)) {
        kerning_.assign(256 * 256, 0);
        for (int left = 0; left < 256; ++left)
            for (int right = 0; right < 256; ++right) {
                FT_Vector delta{};
                if (indices[left] && indices[right] &&
                    FT_Get_Kerning(face, indices[left], indices[right], FT_KERNING_UNFITTED, &delta) == 0)
                    kerning_[left << 8 | right] = static_cast<std::int16_t>(delta.x);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
