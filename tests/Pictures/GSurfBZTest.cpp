#include <bit>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Cache/GCache.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GPack.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSurface.h"
#include "GSys/Pictures/GSurfBZ.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    std::uint8_t r, g, b;
};
using Picture = std::vector<std::vector<Rgb>>;  // rows, top first

// Every channel a multiple of 8, so 5-5-5 and 5-6-5 both hold it exactly.
Rgb BackgroundColour(int x, int y)
{
    return {static_cast<std::uint8_t>(40 * x + 8), static_cast<std::uint8_t>(48 * y + 16),
            static_cast<std::uint8_t>(200 - 24 * x)};
}

// The depth byte is the red channel; green and blue differ from it.
std::uint8_t DepthByte(int x, int y)
{
    return static_cast<std::uint8_t>(8 * (x + 4 * y) + 8);
}

Picture Make(int width, int height, const std::function<Rgb(int, int)>& colour)
{
    Picture picture(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture[y].push_back(colour(x, y));
    return picture;
}

const Picture kBackground = Make(4, 3, BackgroundColour);
const Picture kDepth = Make(4, 3, [](int x, int y) { return Rgb{DepthByte(x, y), 255, 3}; });

void Put16(std::string& s, std::size_t at, std::uint16_t v)
{
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

void Put32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

std::uint32_t U32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

// A 24-bit uncompressed TGA, rows stored bottom first.
std::string Tga(const Picture& picture)
{
    std::string file(18, '\0');
    file[2] = 2;
    Put16(file, 12, static_cast<std::uint16_t>(picture[0].size()));
    Put16(file, 14, static_cast<std::uint16_t>(picture.size()));
    file[16] = 24;
    for (auto row = picture.rbegin(); row != picture.rend(); ++row)
        for (const Rgb& c : *row)
            file += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
    return file;
}

// An 8-bit BMP whose pixel i (row by row, top first) has palette entry i.
std::string Bmp8(const Picture& picture)
{
    const int width = static_cast<int>(picture[0].size()), height = static_cast<int>(picture.size());
    const int rowBytes = (width + 3) / 4 * 4;
    std::string file(54 + 1024, '\0');
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 10, 54 + 1024);
    Put32(file, 14, 40);
    Put32(file, 18, static_cast<std::uint32_t>(width));
    Put32(file, 22, static_cast<std::uint32_t>(height));
    file[26] = 1;
    file[28] = 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = picture[y][x];
            const std::size_t entry = 54 + 4 * static_cast<std::size_t>(y * width + x);
            file[entry] = static_cast<char>(c.b);
            file[entry + 1] = static_cast<char>(c.g);
            file[entry + 2] = static_cast<char>(c.r);
        }
    for (int y = height - 1; y >= 0; --y) {
        std::string row(static_cast<std::size_t>(rowBytes), '\0');
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<char>(y * width + x);
        file += row;
    }
    Put32(file, 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class SurfBZTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GSurfBZ::ResetMappedMode();
        GSurfBZ::Scroll(0, 0);
        GDisplay::Instance().Init(8, 6, f);
        Write("bg.tga", Tga(kBackground));
        Write("depth.tga", Tga(kDepth));
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        GDisplay& display = GDisplay::Instance();
        display.sceneZTest = false;
        display.flatZ = false;
        display.zsFactor = 0.055f;
        display.backgroundIndex = -1;
        display.Release();
        GSurfBZ::ResetMappedMode();
    }

    static void Lua(const std::string& code) { ASSERT_EQ(LuaDoString("%s", code.c_str()), 0) << code; }
    static void SetMapped(bool mapped)
    {
        Lua("bug = bug or {} bug.background_mapping = " + std::to_string(mapped ? 1 : 0));
        GSurfBZ::ResetMappedMode();
    }
    static std::uint16_t At(int x, int y) { return GDisplay::Instance().Target().Row(y)[x]; }
    // GD_LoadBackground's three results, and the object when it loaded.
    struct Loaded {
        int index, width, height;
        GSurfBZ* surface;
    };
    static Loaded LoadBackground(const std::string& path)
    {
        Lua("i, w, h = GD_LoadBackground('" + path + "')");
        const int index = static_cast<int>(LuaGetNumber("i"));
        CacheObj* entry = GCache::Instance().Peek(index);
        return {index, static_cast<int>(LuaGetNumber("w")), static_cast<int>(LuaGetNumber("h")),
                entry && entry->IsBackground() ? static_cast<GSurfBZ*>(entry) : nullptr};
    }
    // The whole background drawn at (0, 0) shows the expected colours.
    void ExpectColours(GSurfBZ& surface, const PixelFormat& format)
    {
        surface.Put(0, 0, false);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const Rgb c = BackgroundColour(x, y);
                EXPECT_EQ(At(x, y), format.Pack(c.r, c.g, c.b)) << x << "," << y;
            }
    }

    PixelFormat f = PixelFormat::RGB565();
};

TEST_F(SurfBZTest, BuildSaveAndLoadKeepColoursAndDepth)
{
    Write("bg.bmp", Bmp8(kBackground));
    Write("depth.bmp", Bmp8(kDepth));
    const struct {
        const char *background, *depth;
        int kind, bytesPerPixel;
        std::size_t fileSize;
    } cases[] = {
        {"bg.tga", "depth.tga", GSurfBZ::k565, 3, 30 + 12 * 3},
        {"bg.bmp", "depth.bmp", GSurfBZ::kPaletted, 2, 30 + 768 + 12 * 2},
    };
    int n = 0;
    for (const auto& c : cases)
        for (bool mapped : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.background << (mapped ? " mapped" : ""));
            const std::string out = "scene" + std::to_string(n++) + ".bgz";
            Lua(std::string("GFX_MakeBZ('") + c.background + "', '" + c.depth + "', 2.5, '" + out + "')");
            const std::string file = Read(out);
            ASSERT_EQ(file.size(), c.fileSize);
            EXPECT_EQ(file.substr(0, 10), std::string("SURFBZv01", 10));
            EXPECT_EQ(U32(file, 12), 0u);
            EXPECT_EQ(U32(file, 16), c.fileSize);
            EXPECT_EQ(file[20], c.kind);
            EXPECT_EQ(file[21], 1);
            EXPECT_EQ(file.substr(22, 4), std::string("\x04\x00\x03\x00", 4));
            EXPECT_EQ(std::bit_cast<float>(U32(file, 26)), 2.5f);
            EXPECT_FALSE(fs::exists("." + out + ".part"));

            SetMapped(mapped);
            const Loaded loaded = LoadBackground(out);
            ASSERT_NE(loaded.surface, nullptr);
            EXPECT_EQ(loaded.width, 4);
            EXPECT_EQ(loaded.height, 3);
            GSurfBZ& surface = *loaded.surface;
            EXPECT_EQ(surface.IsMapped(), mapped);
            EXPECT_EQ(surface.Kind(), c.kind);
            EXPECT_EQ(surface.BytesPerPixel(), c.bytesPerPixel);
            EXPECT_EQ(surface.ZScale(), 2.5f);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    EXPECT_EQ(surface.Depth(x, y), DepthByte(x, y)) << x << "," << y;
            ExpectColours(surface, f);
        }
    EXPECT_EQ(Log(), "");
}

TEST_F(SurfBZTest, BuildAndSaveFailuresReportOnceAndWriteNothing)
{
    Write("small.tga", Tga(Make(2, 2, BackgroundColour)));
    fs::create_directory("taken");  // a directory where the file should go: the last step fails
    const struct {
        const char *background, *depth, *out, *message;
    } cases[] = {
        {"none.tga", "depth.tga", "out.bgz", "Error Loading: none.tga"},
        {"bg.tga", "none.tga", "out.bgz", "Error Loading: none.tga"},
        {"bg.tga", "small.tga", "out.bgz", "Back and Zbuf dimensions is not the same !!!"},
        {"bg.tga", "depth.tga", "taken", "Cannot write: taken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove("gsys.log");
        Lua(std::string("GFX_MakeBZ('") + c.background + "', '" + c.depth + "', 1, '" + c.out + "')");
        EXPECT_EQ(Log(), std::string(c.message) + "\n");
        EXPECT_FALSE(fs::is_regular_file(c.out));
        EXPECT_FALSE(fs::exists("." + std::string(c.out) + ".part"));
    }
}

TEST_F(SurfBZTest, FileMadeOnTheOtherDisplayFormatIsConvertedFromItsOwn)
{
    const struct {
        PixelFormat made, loaded;
        bool mapped;
    } cases[] = {
        {PixelFormat::RGB555(), PixelFormat::RGB565(), false},
        {PixelFormat::RGB565(), PixelFormat::RGB555(), false},
        {PixelFormat::RGB555(), PixelFormat::RGB565(), true},
        {PixelFormat::RGB565(), PixelFormat::RGB555(), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "made on " << c.made.code << (c.mapped ? " mapped" : ""));
        const std::string out = "made" + std::to_string(n++) + ".bgz";
        GDisplay::Instance().Init(8, 6, c.made);
        Lua("GFX_MakeBZ('bg.tga', 'depth.tga', 1, '" + out + "')");
        GDisplay::Instance().Init(8, 6, c.loaded);
        SetMapped(c.mapped);
        const Loaded loaded = LoadBackground(out);
        ASSERT_NE(loaded.surface, nullptr);
        EXPECT_EQ(loaded.surface->Kind(), c.loaded.code);
        EXPECT_FALSE(loaded.surface->IsMapped());  // converted bytes cannot stay in the read-only mapping
        ExpectColours(*loaded.surface, c.loaded);
        EXPECT_EQ(loaded.surface->Depth(3, 2), DepthByte(3, 2));
    }
}

TEST_F(SurfBZTest, DepthRasterClearsTheBytesItsFlagsTurnOff)
{
    // 10 x 9 pixels, so that both ways the flags start over after 8.
    Write("bg10.tga", Tga(Make(10, 9, BackgroundColour)));
    Write("depth10.tga", Tga(Make(10, 9, [](int, int) { return Rgb{40, 0, 0}; })));
    Lua("GFX_MakeBZ('bg10.tga', 'depth10.tga', 1, 'raster.bgz')");
    const std::string file = Read("raster.bgz");
    const auto checker = [](int x, int y) { return (x % 8 + y % 8) % 2 == 0; };
    const struct {
        const char* name;
        const char* script;
        std::function<bool(int, int)> kept;
    } cases[] = {
        {"off", "bug.zraster = 0", [](int, int) { return true; }},
        {"checkerboard", "bug.zraster = 1", checker},
        {"first two flags from the table", "bug.zraster = 1 ZRasterTab = {0, 1}",
         [&](int x, int y) { return y % 8 == 0 && x % 8 < 2 ? x % 8 == 1 : checker(x, y); }},
        {"at most 64 flags", "bug.zraster = 1 ZRasterTab = {} for k = 1, 70 do ZRasterTab[k] = 0 end",
         [](int, int) { return false; }},
    };
    int n = 0;
    for (const auto& c : cases)
        for (bool mapped : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (mapped ? " mapped" : ""));
            const std::string name = "raster" + std::to_string(n++) + ".bgz";
            Write(name, file);
            Lua(std::string("bug = {} ZRasterTab = nil ") + c.script);
            SetMapped(mapped);
            const Loaded loaded = LoadBackground(name);
            ASSERT_NE(loaded.surface, nullptr);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 10; ++x)
                    EXPECT_EQ(loaded.surface->Depth(x, y), c.kept(x, y) ? 40 : 0) << x << "," << y;
        }
}

TEST_F(SurfBZTest, SpriteDepthTestReadsTheBackgroundUnderTheScrolledScreen)
{
    // Background pixel (0, 0) reaches 200 x 0.5 x ZS above its row; all others 0.
    GDisplay::Instance().Init(160, 100, f);
    Write("tall.tga", Tga(Make(4, 3, [](int x, int y) { return Rgb{x == 0 && y == 0 ? std::uint8_t{200} : std::uint8_t{0}, 9, 9}; })));
    Lua("GFX_MakeBZ('bg.tga', 'tall.tga', 0.5, 'scene.bgz')");
    const Loaded loaded = LoadBackground("scene.bgz");
    ASSERT_NE(loaded.surface, nullptr);

    // A sprite whose second pixel lands on screen (100, 50), its foot on row 50.
    const std::uint16_t white = f.Pack(255, 255, 255);
    GRawImage picture;
    picture.width = 2;
    picture.height = 1;
    picture.bytesPerPixel = 2;
    picture.format = "r5g6b5";
    picture.pixels = {0, 0, static_cast<std::uint8_t>(white), static_cast<std::uint8_t>(white >> 8)};
    GSurface sprite;
    sprite.Take(std::move(picture), false);

    const struct {
        const char* script;
        int zOffset;
        bool visible;
    } cases[] = {
        // Scale 0.5 x 0.25: the scenery at (100, 50) reaches depth 50 + 25.
        {"GD_PutBackground(i, 100, 50, 0)", 25, false},
        {"GD_PutBackground(i, 100, 50, 0)", 26, true},
        {"ZS(0.5) GD_PutBackground(i, 100, 50, 0)", 26, false},
        {"GD_PutBackground(i, 99, 50, 0)", 1, true},
        {"GD_PutBackground(i, 100, 50, 0) GD_Scroll(0, 0)", 1, true},
        {"GD_Scroll(-100, -50)", 25, false},
        {"GD_PutBackground(i, 100, 50, 0) GD_EnableSceneZTest(0)", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.script << " offset " << c.zOffset);
        GDisplay::Instance().Clear();
        Lua(std::string("ZS(0.25) GD_EnableSceneZTest(1) ") + c.script);
        ASSERT_EQ(sprite.PutZ(99, 50, c.zOffset, 1, nullptr, 0), kPutDrawn);
        EXPECT_EQ(At(100, 50) == white, c.visible);
    }
}

TEST_F(SurfBZTest, PutClipsAndShowsDepthAsGrey)
{
    Lua("GFX_MakeBZ('bg.tga', 'depth.tga', 1, 'scene.bgz')");
    const Loaded loaded = LoadBackground("scene.bgz");
    ASSERT_NE(loaded.surface, nullptr);
    const auto grey = [&](int x, int y) { return f.Pack(DepthByte(x, y), DepthByte(x, y), DepthByte(x, y)); };
    GDisplay::Instance().clearColour = 1;
    GDisplay::Instance().Clear();

    Lua("GD_PutBackground(i, -1, -1, 1)");
    EXPECT_EQ(At(0, 0), grey(1, 1));
    EXPECT_EQ(At(2, 1), grey(3, 2));
    EXPECT_EQ(At(3, 0), 1);
    EXPECT_EQ(At(0, 2), 1);

    Lua("GD_PutBackground(i, 6, 4, 0)");
    const Rgb c = BackgroundColour(1, 1);
    EXPECT_EQ(At(7, 5), f.Pack(c.r, c.g, c.b));
    EXPECT_EQ(At(5, 5), 1);

    // Positions at the ends of the int range put the background off the
    // screen: nothing drawn, nothing computed out of range.
    GDisplay::Instance().Clear();
    for (const char* at : {"-2147483648, -2147483648", "2147483647, 2147483647", "-1e300, 1e300"}) {
        Lua(std::string("GD_PutBackground(i, ") + at + ", 0)");
        EXPECT_EQ(At(0, 0), 1) << at;
    }
}

TEST_F(SurfBZTest, CurrentBackgroundFollowsLoadsUnloadsAndRefusals)
{
    GDisplay& display = GDisplay::Instance();
    Lua("GFX_MakeBZ('bg.tga', 'depth.tga', 1, 'scene.bgz')");
    Lua("GD_Scroll(5, 7)");
    Loaded loaded = LoadBackground("Scene.BGZ");
    ASSERT_NE(loaded.surface, nullptr);
    EXPECT_EQ(loaded.surface->GetPath(), "scene.bgz");
    EXPECT_EQ(display.sceneDepth, &loaded.surface->Scene());
    EXPECT_EQ(display.backgroundIndex, loaded.index);
    EXPECT_EQ(loaded.surface->Scene().scrollX, 0);  // every load starts unscrolled
    Lua("GD_Scroll(5, 7)");
    EXPECT_EQ(loaded.surface->Scene().scrollX, 5);
    EXPECT_EQ(loaded.surface->Scene().scrollY, 7);

    // Unloaded by the cache: the depth test must not read freed bytes; the
    // next draw loads it again and it is current again.
    GCache::Instance().UnloadAll();
    EXPECT_EQ(display.sceneDepth, nullptr);
    Lua("GD_PutBackground(i, 1, 2, 0)");
    EXPECT_EQ(display.sceneDepth, &loaded.surface->Scene());
    EXPECT_EQ(loaded.surface->Scene().scrollX, -1);
    EXPECT_EQ(loaded.surface->Scene().scrollY, -2);

    // Not a ".bgz": refused without touching the disk or the cache.
    const int entries = GCache::Instance().Count();
    const Loaded refused = LoadBackground("bg.tga");
    EXPECT_EQ(refused.index, -1);
    EXPECT_EQ(refused.width, 0);
    EXPECT_EQ(refused.height, 0);
    EXPECT_EQ(display.sceneDepth, nullptr);
    EXPECT_EQ(display.backgroundIndex, -1);
    EXPECT_EQ(GCache::Instance().Count(), entries);
    EXPECT_EQ(Log(), "");

    EXPECT_EQ(LoadBackground("missing.bgz").index, -1);
    EXPECT_NE(Log().find("missing.bgz"), std::string::npos);

    // Deleted with the cache while current: the display forgets it.
    LoadBackground("scene.bgz");
    ASSERT_NE(display.sceneDepth, nullptr);
    GCache::Instance().Reset();
    EXPECT_EQ(display.sceneDepth, nullptr);
}

TEST_F(SurfBZTest, MappedModeExtractsPackedFilesToAPrivateCopy)
{
    fs::create_directories("packsrc");
    Lua("GFX_MakeBZ('bg.tga', 'depth.tga', 1, 'packsrc/one.bgz')");
    Write("depth2.tga", Tga(Make(4, 3, [](int, int) { return Rgb{16, 0, 0}; })));
    Lua("GFX_MakeBZ('bg.tga', 'depth2.tga', 1, 'packsrc/two.bgz')");
    ASSERT_EQ(BuildPlainPack("levels.kre", "packsrc"), 2u);
    fs::remove_all("packsrc");
    PathResolver::instance().invalidate();
    ASSERT_NE(GFileManager::Instance().RegisterPack(G_NEW(GPack), "levels.kre", "data/levels/", true), nullptr);

    SetMapped(true);
    const Loaded one = LoadBackground("data/levels/one.bgz");
    const Loaded two = LoadBackground("data/levels/two.bgz");
    ASSERT_NE(one.surface, nullptr);
    ASSERT_NE(two.surface, nullptr);
    EXPECT_TRUE(one.surface->IsMapped());
    // The second extraction must not have overwritten the first one's bytes.
    EXPECT_EQ(one.surface->Depth(3, 2), DepthByte(3, 2));
    EXPECT_EQ(two.surface->Depth(3, 2), 16);
    ExpectColours(*one.surface, f);
    EXPECT_FALSE(fs::exists("data.tmp"));

    EXPECT_EQ(LoadBackground("data/levels/none.bgz").index, -1);
    EXPECT_FALSE(fs::exists("data.tmp"));
}

TEST_F(SurfBZTest, MalformedFilesFailWithALogLine)
{
    Write("bg.bmp", Bmp8(kBackground));
    Lua("GFX_MakeBZ('bg.tga', 'depth.tga', 1, 'rgb.bgz')");
    Lua("GFX_MakeBZ('bg.bmp', 'depth.tga', 1, 'pal.bgz')");
    const std::string rgb = Read("rgb.bgz"), pal = Read("pal.bgz");
    // Cut to `size` bytes with the chunk size still telling the truth.
    const auto cut = [](std::string file, std::size_t size) {
        file.resize(size);
        if (size >= 20)
            Put32(file, 16, static_cast<std::uint32_t>(size));
        return file;
    };
    const auto with = [](std::string file, std::size_t at, std::string bytes) {
        return file.replace(at, bytes.size(), bytes);
    };
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"empty", ""},
        {"header cut", cut(rgb, 29)},
        {"pixels cut", cut(rgb, rgb.size() - 1)},
        {"palette cut", cut(pal, 30 + 700)},
        {"chunk past the end", with(rgb, 16, std::string("\x43\x00\x00\x00", 4))},
        {"chunk start past the end", with(rgb, 12, std::string("\xff\xff\xff\xff", 4))},
        {"kind 0", with(rgb, 20, std::string(1, '\0'))},
        {"kind 4", with(rgb, 20, "\x04")},
        {"size beyond the file", with(rgb, 22, "\xff\xff\xff\xff")},
        {"no pixels", with(rgb, 22, std::string("\x00\x00\x03\x00", 4))},
        {"scale not a number", with(rgb, 26, std::string("\x00\x00\xc0\x7f", 4))},
    };
    int n = 0;
    for (const auto& c : cases)
        for (bool mapped : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (mapped ? " mapped" : ""));
            const std::string name = "bad" + std::to_string(n++) + ".bgz";
            Write(name, c.file);
            SetMapped(mapped);
            const Loaded loaded = LoadBackground(name);
            EXPECT_EQ(loaded.index, -1);
            EXPECT_EQ(loaded.width, 0);
            EXPECT_EQ(GDisplay::Instance().sceneDepth, nullptr);
            EXPECT_NE(Log().find("Error Loading: " + name), std::string::npos);
        }
}

}  // namespace
