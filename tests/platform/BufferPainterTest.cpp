#include "platform/BufferPainter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint16_t kWhite565 = 0xFFFF;

// A small 5-6-5 picture, black, with its pixels shown as rows of '#' (set)
// and '.' (untouched) for comparing shapes.
struct Picture {
    int width, height;
    std::vector<std::uint16_t> pixels = std::vector<std::uint16_t>(static_cast<std::size_t>(width * height), 0);

    BufferPainter painter(bool is565 = true) { return BufferPainter(pixels.data(), width, height, width, is565); }
    std::uint16_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    std::string art() const
    {
        std::string rows;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                rows += at(x, y) ? '#' : '.';
            rows += '\n';
        }
        return rows;
    }
    long changed() const
    {
        return std::count_if(pixels.begin(), pixels.end(), [](std::uint16_t p) { return p != 0; });
    }
};

}  // namespace

// Scripts place text, lines and circles anywhere in the int range: what lies
// on the picture is drawn, the rest costs nothing and computes nothing out of
// range.
TEST(BufferPainterTest, FarPositionsDrawOnlyWhatIsOnThePicture)
{
    constexpr int kMax = 2147483647, kMin = -kMax - 1;
    const struct {
        const char* name;
        void (*draw)(BufferPainter&);
        int x, y;  // a pixel that must change, or -1 for none at all
    } cases[] = {
        {"line across the whole range", [](BufferPainter& p) { p.Line(kMin, 5, kMax, 5, 1, 0xFFFFFF); }, 0, 5},
        {"steep line from far away", [](BufferPainter& p) { p.Line(3, kMin, 3, kMax, 1, 0xFFFFFF); }, 3, 15},
        {"line beside the picture", [](BufferPainter& p) { p.Line(kMin, -50, kMax, -50, 1, 0xFFFFFF); }, -1, -1},
        {"widest pen", [](BufferPainter& p) { p.Line(0, 0, 1, 1, kMax, 0xFFFFFF); }, 15, 15},
        {"wide line across the whole range", [](BufferPainter& p) { p.Line(kMin, kMin, kMax, kMax, 9, 0xFFFFFF); }, 10, 12},
        {"text at the far end", [](BufferPainter& p) { p.Text(kMax, kMax, "far", 0xFFFFFF); }, -1, -1},
        {"text at the near end", [](BufferPainter& p) { p.Text(kMin, kMin, "far", 0xFFFFFF); }, -1, -1},
        {"text ending just left of the picture", [](BufferPainter& p) { p.Text(-1000, 2, "far", 0xFFFFFF); }, -1, -1},
        {"circle of the largest radius", [](BufferPainter& p) { p.Circle(kMin, kMin, kMax, kMax, 0xFFFFFF); }, -1, -1},
        {"circle of the smallest radius", [](BufferPainter& p) { p.Circle(10, 10, kMin, 1, 0xFFFFFF); }, -1, -1},
        {"circle around the picture", [](BufferPainter& p) { p.Circle(10, 10, 4, 1, 0xFFFFFF); }, 14, 10},
        {"huge circle whose edge crosses the picture", [](BufferPainter& p) { p.Circle(10, 10000010, 10000000, 1, 0xFFFFFF); }, 10, 10},
        {"huge ring whose edge crosses the picture", [](BufferPainter& p) { p.Circle(10, 10000010, 10000000, 4, 0xFFFFFF); }, 10, 10},
        {"circle far off to the side", [](BufferPainter& p) { p.Circle(kMax, 10, 1000, 1, 0xFFFFFF); }, -1, -1},
    };
    for (const auto& c : cases) {
        Picture picture{20, 20};
        BufferPainter painter = picture.painter();
        c.draw(painter);
        if (c.x < 0)
            EXPECT_EQ(picture.changed(), 0) << c.name;
        else
            EXPECT_NE(picture.at(c.x, c.y), 0) << c.name << "\n" << picture.art();
    }
}

// Pens as the original's device drew them: one-pixel lines with both ends,
// wider pens with square ends half their width beyond the end points,
// circles as outlines around their centre.
TEST(BufferPainterTest, PensDrawTheirShapes)
{
    const struct {
        const char* name;
        void (*draw)(BufferPainter&);
        const char* art;
    } cases[] = {
        {"thin lines, both ends",
         [](BufferPainter& p) {
             p.Line(1, 1, 6, 1, 1, 0xFFFFFF);
             p.Line(1, 3, 1, 5, 0, 0xFFFFFF);
             p.Line(3, 3, 5, 5, 1, 0xFFFFFF);
             p.Line(7, 4, 7, 4, 1, 0xFFFFFF);
         },
         "........\n"
         ".######.\n"
         "........\n"
         ".#.#....\n"
         ".#..#..#\n"
         ".#...#..\n"},
        {"a four-pixel pen along a row",
         [](BufferPainter& p) { p.Line(2, 3, 5, 3, 4, 0xFFFFFF); },
         "........\n"
         "#######.\n"
         "#######.\n"
         "#######.\n"
         "#######.\n"
         "........\n"},
        {"a three-pixel pen on one point",
         [](BufferPainter& p) { p.Line(3, 2, 3, 2, 3, 0xFFFFFF); },
         "........\n"
         "..###...\n"
         "..###...\n"
         "..###...\n"
         "........\n"
         "........\n"},
    };
    for (const auto& c : cases) {
        Picture picture{8, 6};
        BufferPainter painter = picture.painter();
        c.draw(painter);
        EXPECT_EQ(picture.art(), c.art) << c.name;
    }
}

TEST(BufferPainterTest, CirclesAreOutlinesOfTheirRadius)
{
    Picture thin{17, 17};
    thin.painter().Circle(8, 8, 6, 1, 0xFFFFFF);
    EXPECT_EQ(thin.art(),
              ".................\n"
              ".................\n"
              "......#####......\n"
              ".....#.....#.....\n"
              "....#.......#....\n"
              "...#.........#...\n"
              "..#...........#..\n"
              "..#...........#..\n"
              "..#...........#..\n"
              "..#...........#..\n"
              "..#...........#..\n"
              "...#.........#...\n"
              "....#.......#....\n"
              ".....#.....#.....\n"
              "......#####......\n"
              ".................\n"
              ".................\n");
    // A pen of three: the ring from 4.5 to 7.5 pixels around the centre.
    Picture wide{17, 17};
    wide.painter().Circle(8, 8, -6, 3, 0xFFFFFF);
    EXPECT_EQ(wide.art(),
              ".................\n"
              "....########.....\n"
              "...##########....\n"
              "..############...\n"
              ".####......####..\n"
              ".###........###..\n"
              ".###........###..\n"
              ".###........###..\n"
              ".###........###..\n"
              ".###........###..\n"
              ".###........###..\n"
              ".####......####..\n"
              "..############...\n"
              "...##########....\n"
              "....########.....\n"
              ".................\n"
              ".................\n");
    Picture none{5, 5};
    none.painter().Circle(2, 2, 0, 3, 0xFFFFFF);
    EXPECT_EQ(none.changed(), 0);
}

// Text keeps to its box (TextExtent from the given corner), lies on a
// transparent background, and its fully covered pixels carry exactly the
// colour; bytes are Windows-1250 letters.
TEST(BufferPainterTest, TextIsDrawnInItsColourInsideItsBox)
{
    const auto [width, height] = BufferPainter::TextExtent("Hg\xb3");  // "Hgł"
    ASSERT_GT(width, 10);
    ASSERT_GT(height, 10);
    for (const bool is565 : {true, false}) {
        Picture picture{40, 24};
        std::fill(picture.pixels.begin(), picture.pixels.end(), 0x0001);  // a background the text must keep
        picture.painter(is565).Text(3, 2, "Hg\xb3", 0x0000FF);  // red
        const std::uint16_t red = is565 ? 0xF800 : 0x7C00;
        long full = 0, blended = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const std::uint16_t p = picture.at(x, y);
                if (p == 0x0001)
                    continue;
                EXPECT_TRUE(x >= 3 && x < 3 + width && y >= 2 && y < 2 + height) << x << "," << y;
                EXPECT_EQ(p & (is565 ? 0x07E0 : 0x83E0), 0) << "no green, and the 5-5-5 top bit stays clear";
                (p == red ? full : blended) += 1;
            }
        EXPECT_GT(full, 5) << is565;
        EXPECT_GT(blended, 0) << is565;
    }
    // "Ł" is a letter of its own, not a stand-in.
    Picture letter{12, 16}, mark{12, 16};
    letter.painter().Text(0, 0, "\xa3", 0xFFFFFF);
    mark.painter().Text(0, 0, "?", 0xFFFFFF);
    EXPECT_NE(letter.art(), mark.art());
}

TEST(BufferPainterTest, TextExtentFollowsTheLetters)
{
    const int height = BufferPainter::TextExtent("").second;
    const auto width = [](const char* text) { return BufferPainter::TextExtent(text).first; };
    EXPECT_EQ(width(""), 0);
    EXPECT_GT(height, 0);
    EXPECT_EQ(BufferPainter::TextExtent("W\xb3").second, height);  // one line height for all text
    EXPECT_NEAR(width("ab"), width("a") + width("b"), 1);
    EXPECT_EQ(width("a\nb"), width("ab"));  // a line break takes no room
    EXPECT_EQ(width("a\tb"), 80 + width("b"));  // tabs stop every 80 pixels
    EXPECT_GT(width("\x01"), 0);  // a control character shows as a box
    EXPECT_LT(width("AV"), width("A") + width("V"));  // kerned
}

TEST(BufferPainterTest, SavePngWritesThePixelsWholeOrNothing)
{
    const fs::path folder = fs::temp_directory_path() / ("kre_png_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "shot.png";
    // 5-6-5 white, red, green, blue; 5-5-5 white, red, green, blue. The pitch
    // is wider than the picture: the extra pixels are not written.
    const std::uint16_t pixels565[] = {kWhite565, 0xF800, 0x07E0, 0x001F, 0x1234};
    const std::uint16_t pixels555[] = {0x7FFF, 0x7C00, 0x03E0, 0x001F, 0x1234};
    const std::uint8_t expected[] = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    for (const bool is565 : {true, false}) {
        ASSERT_TRUE(SavePng(is565 ? pixels565 : pixels555, 4, 1, 5, is565, path.c_str()));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
        EXPECT_EQ(image.width, 4u);
        EXPECT_EQ(image.height, 1u);
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
        EXPECT_EQ(read, std::vector<std::uint8_t>(std::begin(expected), std::end(expected))) << is565;
    }
    // A picture that cannot be written leaves the old file as it was.
    const auto size = fs::file_size(path);
    EXPECT_FALSE(SavePng(pixels565, 0, 1, 5, true, path.c_str()));
    EXPECT_FALSE(SavePng(pixels565, 4, 1, 5, true, (folder / "missing" / "shot.png").c_str()));
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}
