#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Display/GFonts.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSpan.h"

namespace {

using Rows = std::vector<std::string>;  // one character per pixel, top row first

struct Rgba {
    std::uint8_t r, g, b, a;
};

// A picture's pixels by character: '.' is the background, which as the
// top-left pixel is also the colour key.
const std::map<char, Rgba> kFontColours = {{'.', {255, 0, 255, 0}}, {'#', {255, 255, 255, 255}}};
// An alpha picture: one colour everywhere, so only the alpha tells ink apart.
const std::map<char, Rgba> kAlphaColours = {
    {'.', {0, 255, 0, 0}}, {'+', {0, 255, 0, 128}}, {'#', {0, 255, 0, 255}}};

// An uncompressed true-colour TGA (24 bits, or 32 with alpha), bottom row first.
std::string Tga(const Rows& rows, const std::map<char, Rgba>& colours, bool alpha)
{
    std::string file(18, '\0');
    file[2] = 2;
    const auto width = static_cast<std::uint16_t>(rows[0].size());
    const auto height = static_cast<std::uint16_t>(rows.size());
    file[12] = static_cast<char>(width);
    file[13] = static_cast<char>(width >> 8);
    file[14] = static_cast<char>(height);
    file[15] = static_cast<char>(height >> 8);
    file[16] = alpha ? 32 : 24;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (const char pixel : *row) {
            const Rgba c = colours.at(pixel);
            file += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
            if (alpha)
                file += static_cast<char>(c.a);
        }
    }
    return file;
}

// Three glyphs: 1, 2 and 3 columns wide, the last reaching the right edge.
// Glyphs 1 to 3 stand for "a", "J" and "c" in "font.lng".
const Rows kFont = {
    ".#.##..#.#",
    "...#...###",
    ".#.##..#.#",
};

class FontTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GDisplay::Instance().Init(14, 7, PixelFormat::RGB565());
        GDisplay::Instance().clearColour = Colour('.');
        GDisplay::Instance().Clear();
        std::filesystem::create_directories("data/graphic");
        Write("data/graphic/font.tga", Tga(kFont, kFontColours, false));
        Write("data/graphic/font.lng", "aJc");
        PathResolver::instance().invalidate();
    }

    void TearDown() override
    {
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }

    static std::uint16_t Colour(char name)
    {
        const PixelFormat& f = GDisplay::Instance().Format();
        switch (name) {
        case '.':
            return f.Pack(0, 0, 255);
        case 'R':
            return f.Pack(255, 0, 0);
        case 'W':
            return f.Pack(255, 255, 255);
        case 'M':
            return f.Pack(255, 0, 255);
        case 'G':
            return f.Pack(0, 255, 0);
        case 'h':
            return GSpan_Blend(Colour('.'), Colour('G'), 128, f);
        default:
            return 0;  // 'K', black
        }
    }

    // The screen's pixels named as in Colour(); '?' for any other colour.
    static Rows Screen()
    {
        const GBuffer16& target = GDisplay::Instance().Target();
        Rows rows;
        for (int y = 0; y < target.height; ++y) {
            std::string row;
            for (int x = 0; x < target.width; ++x) {
                char name = '?';
                for (const char candidate : std::string(".RWMGhK"))
                    if (target.Row(y)[x] == Colour(candidate))
                        name = candidate;
                row += name;
            }
            rows.push_back(row);
        }
        return rows;
    }

    static double Eval(const std::string& expression)
    {
        EXPECT_EQ(LuaDoString("result = %s", expression.c_str()), 0) << expression;
        return LuaGetNumber("result");
    }

    static void Run(const std::string& statement) { ASSERT_EQ(LuaDoString("%s", statement.c_str()), 0) << statement; }
};

TEST_F(FontTest, RegisterChecksTheLanguageLineAgainstTheGlyphs)
{
    struct Case {
        const char* language;  // null: no language file
        bool registers;
        const char* report;  // what lands in the log, empty for none
    };
    const Case cases[] = {
        {"aJc", true, ""},
        // Only the first line counts; its line end is a character of its own.
        {"aJ\nsecond line", true, ""},
        {"aJ\r\n", true, ""},
        {"aJ\r", true, ""},
        {"aJc\n", false, "Font description incompatibile (number of chars):\nlang.lng - 4\nfont.tga - 3\n"},
        {"aJcd", false, "Font description incompatibile (number of chars):\nlang.lng - 4\nfont.tga - 3\n"},
        {"", false, "Font description incompatibile (number of chars):\nlang.lng - 0\nfont.tga - 3\n"},
        {nullptr, false, "Error Loading Lang Filedata/graphic/lang.lng - \n"},
    };
    int registered = 0;
    for (const Case& c : cases) {
        std::filesystem::remove("data/graphic/lang.lng");
        if (c.language)
            Write("data/graphic/lang.lng", c.language);
        PathResolver::instance().invalidate();
        const std::size_t logged = Log().size();
        const double index = Eval("GF_Register('font.tga', 'lang.lng')");
        const char* name = c.language ? c.language : "(no file)";
        EXPECT_EQ(index, c.registers ? registered++ : -1) << name;
        EXPECT_EQ(Log().substr(logged), c.report) << name;
    }
}

TEST_F(FontTest, AMissingPictureHasNoGlyphs)
{
    EXPECT_EQ(Eval("GF_Register('none.tga', 'font.lng')"), -1);
    EXPECT_NE(Log().find("font.lng - 3\nnone.tga - 0"), std::string::npos) << Log();
}

TEST_F(FontTest, InkIsTheAlphaInPicturesWithAlpha)
{
    Write("data/graphic/alpha.tga", Tga({".#.+#", ".+.#."}, kAlphaColours, true));
    Write("data/graphic/alpha.lng", "ab");
    PathResolver::instance().invalidate();
    EXPECT_EQ(Eval("GF_Register('alpha.tga', 'alpha.lng')"), 0) << Log();
    EXPECT_EQ(Eval("GF_TextWidth(0, 'ab')"), 5);
}

TEST_F(FontTest, TextWidthAddsGlyphWidthsAndSpacing)
{
    // Fonts 0, 1, 2 with spacing 1 (the default), 0 and 3; font 3 has no "J".
    Write("data/graphic/nj.lng", "abc");
    PathResolver::instance().invalidate();
    Run("GF_Register('font.tga', 'font.lng') GF_Register('font.tga', 'font.lng', 0) "
        "GF_Register('font.tga', 'font.lng', 3) GF_Register('font.tga', 'nj.lng', 2)");
    struct Case {
        int font;
        const char* text;
        int width;
    };
    const Case cases[] = {
        {0, "", 0},
        {0, "a", 2},
        {0, "aJc", 9},
        {1, "aJc", 6},
        {2, "aJc", 15},
        // Spaces measure as "J"; characters without a glyph as the spacing alone.
        {0, "   ", 9},
        {1, " ", 2},
        {0, "xy\n", 3},
        {1, "xy", 0},
        {3, "  ", 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("GF_TextWidth(" + std::to_string(c.font) + ", " + LuaQuote(c.text) + ")"), c.width)
            << c.font << " '" << c.text << "'";
    EXPECT_EQ(Eval("GF_GetHeight(0)"), 3);
}

TEST_F(FontTest, DivFindsWhereToBreak)
{
    // "a" advances 2 pixels, a space 3.
    Run("GF_Register('font.tga', 'font.lng')");
    struct Case {
        const char* text;
        int width;
        int index;
    };
    const Case cases[] = {
        {"aaaa", 5, 2},  // no space: the first character that does not fit
        {"aa aa", 7, 2},
        {"a aaaa", 6, 1},
        {"aa aa aa", 12, 5},  // the overflowing space itself is the last space seen
        {" aaaa", 5, 2},      // a space at index 0 is no break
        {"aa aa", 100, 5},
        {"aa\naa", 100, 2},
        {"a\naaaa", 3, 1},
        {"aa aa\naa", 5, 2},  // an overflow before the newline
        {"", 10, 0},
        {"aaaa", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval("GF_Div(0, " + LuaQuote(c.text) + ", " + std::to_string(c.width) + ")"), c.index)
            << "'" << c.text << "' in " << c.width;
}

TEST_F(FontTest, DrawingPlacesEachGlyphAndAdvancesThePen)
{
    Run("GF_Register('font.tga', 'font.lng') red = GDraw_RGB(255, 0, 0)");
    struct Case {
        const char* call;
        Rows screen;
    };
    // "x" has no glyph: it moves the pen by the spacing; the space moves it as "J" would.
    const Case cases[] = {
        {"GF_PutXY(0, 1, 1, 'aJx c', red)",
         {
             "..............",
             ".R.RR.....R.R.",
             "...R......RRR.",
             ".R.RR.....R.R.",
             "..............",
             "..............",
             "..............",
         }},
        {"GF_FXPutXY(0, 1, 1, 'aJx c', red, 999, 0)",
         {
             "..............",
             ".W.WW.....WMW.",
             ".M.WM.....WWW.",
             ".W.WW.....WMW.",
             "..............",
             "..............",
             "..............",
         }},
        // Four black shadows on the diagonals, then a plain copy on top.
        {"GF_PutXY2(0, 2, 2, 'a', red)",
         {
             "..............",
             ".K.K..........",
             "..W...........",
             ".KMK..........",
             "..W...........",
             ".K.K..........",
             "..............",
         }},
        // Clipped at the right edge and the bottom.
        {"GF_PutXY(0, 10, 5, 'cc', red)",
         {
             "..............",
             "..............",
             "..............",
             "..............",
             "..............",
             "..........R.R.",
             "..........RRR.",
         }},
    };
    for (const Case& c : cases) {
        GDisplay::Instance().Clear();
        Run(c.call);
        EXPECT_EQ(Screen(), c.screen) << c.call;
    }
}

TEST_F(FontTest, AlphaFontsAlwaysBlend)
{
    Write("data/graphic/alpha.tga", Tga({".#.+#", ".+.#."}, kAlphaColours, true));
    Write("data/graphic/alpha.lng", "ab");
    PathResolver::instance().invalidate();
    Run("GF_Register('alpha.tga', 'alpha.lng')");
    // Full alpha copies the picture's green, half alpha blends it halfway.
    const Rows blended = {
        "G.hG..........",
        "h.G...........",
        "..............",
        "..............",
        "..............",
        "..............",
        "..............",
    };
    for (const char* call : {"GF_PutXY(0, 0, 0, 'ab', 0)", "GF_FXPutXY(0, 0, 0, 'ab', 0, 14, 0)"}) {
        GDisplay::Instance().Clear();
        Run(call);
        EXPECT_EQ(Screen(), blended) << call;
    }
}

TEST_F(FontTest, BadArgumentsGiveNeutralResults)
{
    Run("GF_Register('font.tga', 'font.lng')");
    const Rows before = Screen();
    for (const char* font : {"-1", "1", "1e300", "-1e300"}) {
        const std::string f = font;
        EXPECT_EQ(Eval("GF_TextWidth(" + f + ", 'aJc')"), 0) << font;
        EXPECT_EQ(Eval("GF_Div(" + f + ", 'aJc', 1)"), 0) << font;
        EXPECT_EQ(Eval("GF_GetHeight(" + f + ")"), 0) << font;
        Run("GF_PutXY(" + f + ", 0, 0, 'aJc', 0) GF_FXPutXY(" + f + ", 0, 0, 'aJc', 0, 1, 50) GF_PutXY2(" + f +
            ", 1, 1, 'aJc', 0)");
    }
    // Coordinates far outside the screen, up to the ends of the int range.
    for (const char* at : {"1e300, 1e300", "-1e300, -1e300", "2147483647, 2147483647", "0, 2147483647",
                           "0, -2147483648", "-2147483648, 0"})
        Run(std::string("GF_PutXY2(0, ") + at + ", 'aJc', 0)");
    EXPECT_EQ(Screen(), before);
    EXPECT_NE(LuaDoString("GF_PutXY(0, 0, 0)"), 0);  // a missing text is a script error
}

TEST_F(FontTest, LongTexts)
{
    Run("GF_Register('font.tga', 'font.lng') GF_Register('font.tga', 'font.lng', 70000)");
    ASSERT_EQ(LuaSetString("text", std::string(100000, 'a')), 0);
    EXPECT_EQ(Eval("GF_TextWidth(0, text)"), 200000);
    EXPECT_EQ(Eval("GF_Div(0, text, 1000)"), 500);
    EXPECT_EQ(Eval("GF_Div(0, text, 1000000)"), 100000);
    // Spacing is capped at 65535; the width saturates instead of wrapping.
    EXPECT_EQ(Eval("GF_TextWidth(1, text)"), 2147483647);
    EXPECT_EQ(GFonts::TextWidth(1, "aa"), 2 * (1 + 65535));

    Run("GF_PutXY(0, 0, 0, text, GDraw_RGB(255, 0, 0))");
    EXPECT_EQ(Screen()[0], "R.R.R.R.R.R.R.");
    // Started far to the left, only the text's last glyphs reach the screen.
    GDisplay::Instance().Clear();
    Run("GF_PutXY(0, -199990, 0, text, GDraw_RGB(255, 0, 0))");
    EXPECT_EQ(Screen()[0], "R.R.R.R.R.....");
}

TEST_F(FontTest, TheSampleFontDrawsEveryPolishLetter)
{
    // The sample game's own font, as its generator made it.
    for (const char* file : {"village.tga", "village.txt"})
        std::filesystem::copy_file(std::string(KRE_SAMPLE_TREE "/data/graphic/fonts/") + file,
                                   std::string("data/graphic/") + file);
    PathResolver::instance().invalidate();
    // No spacing: a character without a glyph measures 0.
    const int font = GFonts::Register("village.tga", "village.txt", 0);
    ASSERT_GE(font, 0) << Log();
    // "RYNEK: ŻÓŁW I ŁĄKA" and every other Polish letter, in Windows-1250.
    const std::string text = "RYNEK: \xAF\xD3\xA3W I \xA3\xA5KA \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF "
                             "\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF";
    for (const char c : text) {
        SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(c)));
        EXPECT_GT(GFonts::TextWidth(font, std::string(1, c)), 0) << "no glyph";
    }
}

}  // namespace

