// Frames gathered from a folder of pictures or a sprite sheet, and the
// sprite the builder's settings make of them.
#include <QColor>
#include <QImage>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "editor/model/SpriteBuild.h"
#include "editor/model/SpriteFrames.h"

namespace fs = std::filesystem;

namespace {

// A picture whose pixel (x, y) is red x * 40, green y * 40, blue `tone`,
// transparent at the top-left corner.
QImage Picture(int width, int height, int tone)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x + y == 0 ? 0u : qRgba(x * 40, y * 40, tone, 255));
    return image;
}

// An uncompressed 32-bit TGA of the same picture, rows top first.
void WriteTga(const fs::path& path, const QImage& image)
{
    std::string out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {image.width(), image.height()})
        out += {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out += {32, 0x28};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out += {static_cast<char>(qBlue(p)), static_cast<char>(qGreen(p)), static_cast<char>(qRed(p)),
                    static_cast<char>(qAlpha(p))};
        }
    std::ofstream(path, std::ios::binary) << out;
}

class SpriteFramesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("kre_frames_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(SpriteFramesTest, AFolderGivesAnimationsByNameWithFramesInNumberOrder)
{
    // walk_3: frames 2 and 10 of different sizes (PNG, BMP), depth for 10;
    // idle: one TGA frame; notes.txt and a hidden picture are not frames.
    Picture(4, 3, 10).save(QString::fromStdString((folder_ / "walk_3_10.png").string()));
    Picture(4, 3, 0).save(QString::fromStdString((folder_ / "walk_3_10_z.png").string()));
    Picture(2, 5, 20).save(QString::fromStdString((folder_ / "walk_3_2.bmp").string()));
    WriteTga(folder_ / "idle.tga", Picture(3, 2, 248));
    std::ofstream(folder_ / "notes.txt") << "not a frame";
    Picture(1, 1, 0).save(QString::fromStdString((folder_ / ".hidden_1.png").string()));

    SpriteFrames frames;
    std::string error;
    ASSERT_TRUE(frames.FromFolder(folder_, error)) << error;
    ASSERT_EQ(frames.Animations().size(), 2u);
    const SpriteFrames::Animation& walk = *frames.Find("walk_3");
    ASSERT_EQ(walk.frames.size(), 2u);
    EXPECT_EQ(walk.files[0].filename(), "walk_3_2.bmp");
    EXPECT_EQ(std::make_pair(walk.frames[0].width, walk.frames[0].height), std::make_pair(2, 5));
    EXPECT_EQ(std::make_pair(walk.frames[1].width, walk.frames[1].height), std::make_pair(4, 3));
    EXPECT_EQ(std::make_pair(walk.frames[1].hotX, walk.frames[1].hotY), std::make_pair(2, 2));  // bottom centre
    EXPECT_EQ(walk.frames[1].argb[1 * 4 + 2], qRgba(80, 40, 10, 255));
    EXPECT_EQ(walk.frames[1].argb[0] >> 24, 0u);
    EXPECT_EQ(walk.frames[1].depth[1 * 4 + 2], 80);  // the depth picture's red
    EXPECT_TRUE(walk.frames[0].depth.empty());
    // The TGA comes in the display's 16-bit colours.
    const GSprFrameIn& idle = frames.Find("idle")->frames[0];
    EXPECT_EQ(idle.argb[1 * 3 + 2], qRgba(80, 40, 248, 255));

    SpriteSettings settings;
    settings.depth = true;
    settings.animations["idle"] = {5, 1, 2, std::make_pair(0, 0)};
    const GSprSource source = SpriteBuild::Source(frames, settings);
    ASSERT_EQ(source.animations.size(), 2u);
    const GSprAnimIn& built = source.animations[0].name == "idle" ? source.animations[0] : source.animations[1];
    EXPECT_EQ(built.fps, 5);
    EXPECT_EQ(std::make_pair(built.frames[0].hotX, built.frames[0].hotY), std::make_pair(0, 0));
    EXPECT_EQ(built.frames[0].depth.size(), 6u);  // flat depth where no depth picture was given
}

TEST_F(SpriteFramesTest, FoldersThatGiveNoSpriteSayWhy)
{
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;  // name, bytes ("" for a good picture)
        const char* reason;
    } cases[] = {
        {"empty", {}, "no frame pictures"},
        {"only text", {{"walk_1.txt", "x"}}, "no frame pictures"},
        {"broken picture", {{"walk_1.png", ""}, {"walk_2.png", "not a picture"}}, "walk_2.png: the picture cannot be read"},
        {"broken tga", {{"walk_1.tga", "\x01\x02"}}, "walk_1.tga: the picture cannot be read"},
        {"same frame twice", {{"walk_1.png", ""}, {"walk_01.png", ""}}, "are the same frame"},
        {"depth alone", {{"walk_1_z.png", ""}}, "no picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const auto& [name, bytes] : c.files)
            if (*bytes)
                std::ofstream(folder_ / name, std::ios::binary) << bytes;
            else
                Picture(2, 2, 0).save(QString::fromStdString((folder_ / name).string()));
        SpriteFrames frames;
        std::string error;
        EXPECT_FALSE(frames.FromFolder(folder_, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(SpriteFramesTest, ASheetIsCutIntoRowsAndEmptyCellsAtTheEndAreDropped)
{
    // Three rows of 4 x 4 cells: row 0 full (3 frames), row 1 two frames and
    // an empty cell, row 2 empty.
    QImage sheet(12, 12, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    for (int cell = 0; cell < 5; ++cell) {
        const int column = cell % 3, row = cell / 3;
        for (int y = 1; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                sheet.setPixel(column * 4 + x, row * 4 + y, qRgba(cell * 50, x * 60, y * 60, 255));
    }
    const fs::path path = folder_ / "hero.png";
    sheet.save(QString::fromStdString(path.string()));
    SpriteFrames frames;
    std::string error;
    ASSERT_TRUE(frames.FromSheet(path, 3, 3, error)) << error;
    ASSERT_EQ(frames.Animations().size(), 2u);
    EXPECT_EQ(frames.Animations()[0].name, "hero_0");
    EXPECT_EQ(frames.Animations()[0].frames.size(), 3u);
    EXPECT_EQ(frames.Animations()[1].frames.size(), 2u);
    const GSprFrameIn& cell = frames.Animations()[1].frames[1];  // cell 4
    EXPECT_EQ(cell.argb[2 * 4 + 1], qRgba(200, 60, 120, 255));

    EXPECT_FALSE(frames.FromSheet(path, 13, 1, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    EXPECT_FALSE(frames.FromSheet(folder_ / "missing.png", 1, 1, error));
    EXPECT_NE(error.find("missing.png: the picture cannot be read"), std::string::npos) << error;
}

TEST(SpriteBuildTest, SpritePathsChooseTheLayout)
{
    EXPECT_TRUE(SpriteBuild::IsPacked("data/graphic/AnimDesc/hero.sp8"));
    EXPECT_TRUE(SpriteBuild::IsPacked("animdesc\\hero.sp8"));
    EXPECT_FALSE(SpriteBuild::IsPacked("data/graphic/animdata/hero.sp8"));
    EXPECT_EQ(SpriteBuild::PathProblem("data/graphic/animdata/hero.SP8"), "");
    EXPECT_NE(SpriteBuild::PathProblem("data/graphic/animdata/hero.png"), "");
    EXPECT_NE(SpriteBuild::PathProblem("data/graphic/animdata/.sp8"), "");
}

}  // namespace
