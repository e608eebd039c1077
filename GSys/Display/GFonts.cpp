#include "GSys/Display/GFonts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"

namespace {

constexpr int kAlphaBlend = 3;
constexpr int kSilhouette = 14;
// Outside the drawing modes, so each glyph rectangle is copied as it is.
constexpr int kPlainCopy = 999;

struct FontDeleter {
    void operator()(GFont* font) const { GMem_Delete(font); }
};
using FontPtr = std::unique_ptr<GFont, FontDeleter>;

GVector<FontPtr>& Fonts()
{
    static GVector<FontPtr> fonts;
    return fonts;
}

GFont* FontAt(int index)
{
    const GVector<FontPtr>& fonts = Fonts();
    return index >= 0 && static_cast<std::size_t>(index) < fonts.size() ? fonts[index].get() : nullptr;
}

// The whole first line with its line end (as "\n"), or none when the file
// cannot be opened.
std::optional<std::string> ReadFirstLine(const std::string& path)
{
    GFileManager& files = GFileManager::Instance();
    GFile* file = files.Open(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::string line;
    file->ReadLine(line, SIZE_MAX);
    files.Close(file);
    return line;
}

int Clamped(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

GFont::GFont(int spacing) : spacing_(static_cast<std::uint16_t>(std::clamp(spacing, 0, 0xFFFF))) {}

bool GFont::ColumnHasInk(int x) const
{
    for (int y = 0; y < Height(); ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * Width() + x;
        const bool ink = HasAlpha() ? Alpha()[at] > 0 : IsPaletted() ? Indices()[at] != key : Pixels()[at] != key;
        if (ink)
            return true;
    }
    return false;
}

GVector<GRect> GFont::FindGlyphs() const
{
    GVector<GRect> glyphs;
    int x = 0;
    while (x < Width()) {
        if (!ColumnHasInk(x)) {
            ++x;
            continue;
        }
        const int first = x;
        while (x < Width() && ColumnHasInk(x))
            ++x;
        glyphs.push_back({first, 0, x, Height()});
    }
    return glyphs;
}

void GFont::MapCharacters(std::string_view line, const GVector<GRect>& glyphs)
{
    glyphs_.fill(GRect{});
    for (std::size_t i = 0; i < line.size() && i < glyphs.size(); ++i)
        glyphs_[static_cast<unsigned char>(line[i])] = glyphs[i];
}

namespace GFonts {

int Register(std::string_view picture, std::string_view language, int spacing)
{
    FontPtr font{G_NEW(GFont, spacing)};
    if (!font)
        return -1;
    font->Load(GFileManager::Resolve(GFileManager::kGraphic, picture).c_str(), nullptr, false);
    const GVector<GRect> glyphs = font->FindGlyphs();
    const std::string languagePath = GFileManager::Resolve(GFileManager::kGraphic, language);
    const std::optional<std::string> line = ReadFirstLine(languagePath);
    if (!line) {
        GSys_Error("Error Loading Lang File%s - ", languagePath.c_str());
        return -1;
    }
    if (line->size() != glyphs.size()) {
        GSys_Error("Font description incompatibile (number of chars):\n%s - %d\n%s - %d", std::string(language).c_str(),
                   Clamped(static_cast<std::int64_t>(line->size())), std::string(picture).c_str(),
                   Clamped(static_cast<std::int64_t>(glyphs.size())));
        return -1;
    }
    font->MapCharacters(*line, glyphs);
    Fonts().push_back(std::move(font));
    return static_cast<int>(Fonts().size() - 1);
}

void DrawText(int index, int x, int y, std::string_view text, std::uint16_t colour, int mode, int value)
{
    GFont* font = FontAt(index);
    const GRect& clip = GDisplay::Instance().Clip();
    // Rows wholly outside the clip draw nothing; checked here in 64 bits so
    // that no extreme y reaches the placement arithmetic.
    if (!font || text.empty() || y > clip.bottom || static_cast<std::int64_t>(y) + font->Height() < clip.top)
        return;
    const bool alpha = font->HasAlpha();
    font->tint = colour;
    const int drawMode = alpha ? kAlphaBlend : mode == -1 ? kSilhouette : mode;
    const int drawValue = alpha ? kDefaultValue : value;
    std::int64_t pen = x;
    for (const char c : text) {
        // The pen only moves right: once past the clip nothing more shows.
        if (pen > clip.right)
            break;
        const auto code = static_cast<unsigned char>(c);
        if (code != ' ')
            font->Put(static_cast<int>(pen), y, drawMode, &font->Glyph(code), true, drawValue);
        pen += font->Advance(code);
    }
}

void DrawOutlined(int font, int x, int y, std::string_view text, std::uint16_t colour)
{
    static constexpr int kShadows[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (const auto& shadow : kShadows)
        DrawText(font, Clamped(std::int64_t{x} + shadow[0]), Clamped(std::int64_t{y} + shadow[1]), text, 0, -1,
                 kDefaultValue);
    DrawText(font, x, y, text, colour, kPlainCopy, kDefaultValue);
}

int TextWidth(int index, std::string_view text)
{
    const GFont* font = FontAt(index);
    if (!font)
        return 0;
    std::int64_t width = 0;
    for (const char c : text)
        width += font->Advance(static_cast<unsigned char>(c));
    return Clamped(width);
}

std::size_t SplitPoint(int index, std::string_view text, int width)
{
    const GFont* font = FontAt(index);
    if (!font)
        return 0;
    std::int64_t used = 0;
    std::size_t lastSpace = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code == '\n')
            return i;
        if (code == ' ')
            lastSpace = i;
        used += font->Advance(code);
        if (used > width)
            return lastSpace > 0 ? lastSpace : i;
    }
    return text.size();
}

int Height(int index)
{
    const GFont* font = FontAt(index);
    return font ? font->Height() : 0;
}

void Reset()
{
    Fonts().clear();
}

}  // namespace GFonts
