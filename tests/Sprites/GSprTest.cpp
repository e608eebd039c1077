#include <cstring>
#include <lua.hpp>

#include "EngineFixture.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Pictures/GSpan.h"
#include "GSys/Sound/GSoundKit.h"
#include "GSys/Sprites/GSpr.h"

namespace {

// Writes "SP8v01" sprites with the inline layout, as a tool of the game's
// would: palette 0 magenta (the key), 1 red, 2 green, 3 blue.
class Sp8Writer {
public:
    struct Frame {
        int width, height, hotX, hotY;
        std::vector<std::uint8_t> indices;
        std::vector<std::uint8_t> depth;  // empty: no depth
    };
    struct Anim {
        std::string name;
        int fps;
        std::vector<Frame> frames;
        int trailing = 0;  // bytes no reader wants at the chunk's end
    };

    static std::string Bytes(const std::vector<Anim>& anims)
    {
        std::string out;
        Chunk(out, "SP8v01");
        std::string palette(768, '\0');
        const unsigned char colours[4][3] = {{255, 0, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        for (int i = 0; i < 4; ++i)
            std::memcpy(&palette[i * 3], colours[i], 3);
        out += palette;
        Put<std::uint32_t>(out, static_cast<std::uint32_t>(anims.size()));
        for (const Anim& a : anims) {
            const std::size_t start = out.size();
            Chunk(out, "ANMv01");
            std::string name(50, '\0');
            name.replace(0, a.name.size(), a.name);
            out += name;
            Put<std::uint16_t>(out, static_cast<std::uint16_t>(a.fps));
            Put<std::uint16_t>(out, static_cast<std::uint16_t>(a.frames.size()));
            for (const Frame& f : a.frames) {
                Put<std::uint16_t>(out, static_cast<std::uint16_t>(f.width));
                Put<std::uint16_t>(out, static_cast<std::uint16_t>(f.height));
                Put<std::int32_t>(out, f.hotX);
                Put<std::int32_t>(out, f.hotY);
                out.append(f.indices.begin(), f.indices.end());
                Put<std::uint8_t>(out, f.depth.empty() ? 0 : 1);
                if (!f.depth.empty()) {
                    Put<std::uint32_t>(out, 100);
                    Put<float>(out, 2.0f);
                    out.append(f.depth.begin(), f.depth.end());
                }
            }
            out.append(static_cast<std::size_t>(a.trailing), '\x55');
            Close(out, start);
        }
        Close(out, 0);
        return out;
    }

private:
    template <typename T>
    static void Put(std::string& out, T value)
    {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    static void Chunk(std::string& out, const char* magic)
    {
        std::string head(12, '\0');
        head.replace(0, std::strlen(magic), magic);
        out += head;
        Put<std::uint32_t>(out, static_cast<std::uint32_t>(out.size() - 12));
        Put<std::uint32_t>(out, 0);
    }
    static void Close(std::string& out, std::size_t start)
    {
        const auto size = static_cast<std::uint32_t>(out.size() - start);
        std::memcpy(&out[start + 16], &size, 4);
    }
};

const std::vector<Sp8Writer::Anim> kHero = {
    {"Walk", 12, {{2, 2, 1, 1, {0, 1, 2, 3}, {0, 10, 20, 30}}, {2, 1, 0, 0, {3, 3}, {}}}, 7},
    {"Idle", 5, {{3, 1, 1, 0, {1, 0, 2}, {}}}},
};

class SpriteTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GDisplay::Instance().Init(16, 8, PixelFormat::RGB565());
        std::filesystem::create_directories("data/graphic/animdata");
        Write("data/graphic/animdata/hero_walk.sp8", Sp8Writer::Bytes(kHero));
        PathResolver::instance().invalidate();
    }
    void TearDown() override
    {
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }
    static std::uint16_t At(int x, int y) { return GDisplay::Instance().Target().Row(y)[x]; }
    static std::vector<std::uint16_t> Screen()
    {
        const GBuffer16& b = GDisplay::Instance().Target();
        return std::vector<std::uint16_t>(b.pixels, b.pixels + b.width * b.height);
    }
    const PixelFormat f = PixelFormat::RGB565();
};

TEST_F(SpriteTest, InlineSpriteLoadsRunsItsScriptsAndDraws)
{
    Write("data/graphic/animdata/hero.inf", "GFX_ASetOffset(-5, 'walk', 3, 4)");
    Write("data/graphic/animdata/hero_walk.inf", "GFX_ASetFPS(-5, 'IDLE', 9)");
    ASSERT_EQ(LuaDoString("i = GFX_Load('animdata/Hero_Walk.sp8', 1)\n"
                          "path = GC_GPath(i) count = GFX_ACount(i) walk = GFX_AFind(i, 'WALK')\n"
                          "fps = GFX_AGetFPS(i, 1) frames = GFX_AGetFrmCount(i, 0) name = GFX_AGetName(i, 1)\n"
                          "w, h, ox, oy = GFX_AGetFrmExtent(i, 0, 0)\n"
                          "missing = GFX_AGetName(i, 7)"),
              0);
    EXPECT_EQ(LuaGetString("path"), "data/graphic/animdata/hero_walk.sp8");
    EXPECT_EQ(LuaGetNumber("count"), 2);
    EXPECT_EQ(LuaGetNumber("walk"), 0);
    EXPECT_EQ(LuaGetNumber("fps"), 9);  // set by the sprite's own script
    EXPECT_EQ(LuaGetNumber("frames"), 2);
    EXPECT_EQ(LuaGetString("name"), "Idle");
    EXPECT_EQ(LuaGetNumber("w"), 2);
    EXPECT_EQ(LuaGetNumber("ox"), 3 - 1);  // the offset from hero.inf minus the hot spot
    EXPECT_EQ(LuaGetNumber("oy"), 4 - 1);
    EXPECT_STREQ(LuaGetType("missing"), "nil");

    // Placed at (5, 5) with offset (3, 4) and hot spot (1, 1): top-left at (7, 8)
    // is off screen; absolute drawing puts the top-left at (0, 0).
    ASSERT_EQ(LuaDoString("GFX_APutXY(i, 0, 0, 0, 0, 1)"), 0);
    EXPECT_EQ(At(0, 0), 0);  // the key is not drawn
    EXPECT_EQ(At(1, 0), f.Pack(255, 0, 0));
    EXPECT_EQ(At(0, 1), f.Pack(0, 255, 0));
    EXPECT_EQ(At(1, 1), f.Pack(0, 0, 255));
    ASSERT_EQ(LuaDoString("hit = GFX_AHitTest(i, 0, 0, 1, 0) miss = GFX_AHitTest(i, 0, 0, 0, 0)"), 0);
    EXPECT_EQ(LuaGetNumber("hit"), 1);
    EXPECT_EQ(LuaGetNumber("miss"), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteTest, GeneratedIndexDrawsTheSamePixels)
{
    ASSERT_EQ(LuaDoString("i = GFX_Load('animdata/hero_walk.sp8')"), 0);
    const auto drawAll = [&](const char* sprite) {
        GDisplay::Instance().Clear();
        GDisplay::Instance().ClearZRect({0, 0, 16, 8});
        LuaDoString("GFX_APutXY(%s, 0, 0, 0, 0, 1) GFX_APutXY(%s, 4, 0, 0, 1, 1) GFX_APutXY(%s, 8, 0, 1, 0, 0)"
                    " GFX_PutXYZ(%s, 4, 6, 3, 0, 0, 1)",
                    sprite, sprite, sprite, sprite);
        return Screen();
    };
    const std::vector<std::uint16_t> inline_ = drawAll("i");

    ASSERT_EQ(LuaDoString("GD_GenerateLayersDesc()"), 0);
    ASSERT_TRUE(std::filesystem::exists("animdata.pck"));
    ASSERT_TRUE(std::filesystem::exists("data/graphic/animdesc/hero_walk.sp8"));
    ASSERT_EQ(LuaDoString("j = GFX_Load('animdata/hero_walk.sp8') path = GC_GPath(j)"
                          " k = GFX_Load('AnimData\\\\Hero_Walk.SP8')"), 0);
    EXPECT_EQ(LuaGetString("path"), "data/graphic/animdesc/hero_walk.sp8");
    EXPECT_EQ(LuaGetNumber("k"), LuaGetNumber("j"));  // a script's backslashes and case name the same sprite
    EXPECT_EQ(drawAll("j"), inline_);
    EXPECT_EQ(Log(), "");
}

TEST_F(SpriteTest, SoundKitsPickAmongTheFramesPassed)
{
    std::filesystem::create_directories("sprites");
    Write("sprites/orc.sp8", Sp8Writer::Bytes(kHero));
    Write("sprites/orc.snd", "GFX_AAddSndFX(-5, 'Walk', 1, 'step1') GFX_AAddSndFX(-5, 'Walk', 2, 'step2')\n"
                             "GFX_AAddSndFX(-5, 'Walk', 5, 'step5') GFX_AAddSndFX(3, 'Walk', 0, 'ignored')");
    ASSERT_EQ(LuaDoString("GFX_Load('/sprites/orc.sp8')"), 0);
    ASSERT_EQ(LuaDoString("i = GFX_Load('/sprites/orc.sp8')\n"
                          "a = GFX_AGetSndFX(i, 0, 3, 1) same = GFX_AGetSndFX(i, 0, 3, 3)\n"
                          "later = GFX_AGetSndFX(i, 0, 6, 3) none = GFX_AGetSndFX(i, 0, 1, 0)\n"
                          "kit = GFX_GetSoundKit('SPRITES/ORC.SND') other = GFX_AGetSndFX(i, 0, 6, 3, kit)"),
              0);
    const auto a = LuaGetString("a");
    ASSERT_TRUE(a);
    EXPECT_TRUE(*a == "step1" || *a == "step2") << *a;
    EXPECT_STREQ(LuaGetType("same"), "nil");
    EXPECT_EQ(LuaGetString("later"), "step5");
    EXPECT_STREQ(LuaGetType("none"), "nil");
    EXPECT_NE(LuaGetNumber("kit"), 0);
    EXPECT_EQ(LuaGetString("other"), "step5");

    GSoundKit* kit = GSoundKit::Find("sprites/orc.snd");
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->PickEffect("walk", 6, 3), "");  // kit entries keep their case

    // Loaded again and again, the sprite fills its one kit anew: a changed
    // sound script is taken, and no kit piles up.
    Write("sprites/orc.snd", "GFX_AAddSndFX(-5, 'Walk', 5, 'stomp')");
    const std::size_t kits = GSoundKit::Count();
    for (int i = 0; i < 1000; ++i) {
        GSpr sprite;
        ASSERT_TRUE(sprite.LoadFrom("sprites/orc.sp8"));
    }
    EXPECT_EQ(GSoundKit::Count(), kits);
    EXPECT_EQ(GSoundKit::Find("sprites/orc.snd"), kit);
    EXPECT_EQ(kit->PickEffect("Walk", 6, 3), "stomp");
}

TEST_F(SpriteTest, PictureSpritesAreTrimmedWithTheHotSpotAtTheOldCentre)
{
    if (std::system("convert -size 6x4 xc:'rgb(255,0,255)' -fill red -draw 'point 4,1' -type TrueColor pic.bmp") != 0)
        GTEST_SKIP() << "ImageMagick convert is missing";
    ASSERT_EQ(LuaDoString("i = GFX_Load('/pic.bmp') n = GFX_ACount(i) name = GFX_AGetName(i, 0)"
                          " fps = GFX_AGetFPS(i, 0) w, h, ox, oy = GFX_AGetFrmExtent(i, 0, 0)"),
              0);
    EXPECT_EQ(LuaGetNumber("n"), 1);
    EXPECT_EQ(LuaGetString("name"), "Default");
    EXPECT_EQ(LuaGetNumber("fps"), 15);
    EXPECT_EQ(LuaGetNumber("w"), 1);
    EXPECT_EQ(LuaGetNumber("ox"), -(6 / 2 - 4));
    EXPECT_EQ(LuaGetNumber("oy"), -(4 / 2 - 1));
}

TEST_F(SpriteTest, PalettedDepthPassesTheScreenTestAndShadows)
{
    GDisplay& display = GDisplay::Instance();
    const std::uint16_t grey = f.Pack(200, 200, 200);
    display.clearColour = grey;
    display.Clear();
    display.ClearZRect({0, 0, 16, 8});
    // Frame 0 of "Walk": depth bytes 0, 10, 20, 30 with base 100 and divisor 2;
    // its hot spot (1, 1) lands on (1, 1), so the frame covers (0..1, 0..1).
    ASSERT_EQ(LuaDoString("i = GFX_Load('animdata/hero_walk.sp8') GFX_PutXYZ(i, 1, 1, 0, 0, 0, 1)"), 0);
    EXPECT_EQ(At(0, 0), grey);  // the key
    EXPECT_EQ(At(1, 0), f.Pack(255, 0, 0));
    EXPECT_EQ(display.ZRow(0)[1], 105);
    EXPECT_EQ(display.ZRow(1)[1], 115);
    // Equal depth does not pass; a shadow where nothing was drawn yet darkens.
    ASSERT_EQ(LuaDoString("GFX_PutXYZ(i, 1, 1, 0, 0, 0, 13, 50) GFX_PutXYZ(i, 5, 1, 0, 0, 0, 13, 50)"), 0);
    EXPECT_EQ(At(1, 0), f.Pack(255, 0, 0));
    const auto half = static_cast<std::uint8_t>(200 * (255 - 127) >> 8);
    EXPECT_EQ(At(5, 0), f.Pack(half, half, half));
    EXPECT_EQ(At(4, 0), grey);
}

TEST_F(SpriteTest, PatternsAndTileGrids)
{
    GDisplay::Instance().clearColour = 0;
    const std::uint16_t blue = f.Pack(0, 0, 255);
    ASSERT_EQ(LuaDoString("i = GFX_Load('animdata/hero_walk.sp8') GFX_AFillPattern(i, 0, 0, 5, 2, 0, 1, 0)"), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(x, y), blue) << x << "," << y;
    EXPECT_EQ(At(5, 0), 0);
    EXPECT_EQ(At(0, 2), 0);

    GDisplay::Instance().Clear();
    // Tiles of frame 0's size (2 x 2): the first shows frame 1, the second frame 0.
    ASSERT_EQ(LuaDoString("GFX_PutFOWXY(i, 8, 4, 0, {1, 0}, 2, 1, 0)"), 0);
    EXPECT_EQ(At(8, 4), blue);
    EXPECT_EQ(At(9, 4), blue);
    EXPECT_EQ(At(8, 5), 0);
    EXPECT_EQ(At(11, 4), f.Pack(255, 0, 0));
    EXPECT_NE(LuaDoString("GFX_PutFOWXY(i, 8, 4, 0, 7, 2, 1, 0)"), 0);  // not a table

    // Areas and grids as large as the int range: the copies on the screen
    // are drawn, the billions off it are never visited.
    const struct {
        const char* statement;
        int x, y;  // a pixel that ends blue
    } huge[] = {
        {"GFX_AFillPattern(i, -2147483648, -2147483648, 2147483647, 2147483647, 0, 1, 0)", 15, 7},
        {"GFX_FillPattern(i, -2147483647, -2147483647, 2147483647, 2147483647, 0, 1, 0)", 15, 7},
        {"GFX_PutFOWXY(i, -2147483648, 0, 0, {}, 2147483647, 2147483647, 0)", -1, -1},
        {"GFX_PutFOWXY(i, 0, 0, 0, {1, 1, 1}, 2147483647, 2147483647, 0)", 5, 0},
        {"GFX_AFillPattern(i, 2147483647, 2147483647, -2147483648, -2147483648, 0, 1, 0)", -1, -1},
    };
    for (const auto& c : huge) {
        GDisplay::Instance().Clear();
        ASSERT_EQ(LuaDoString("%s", c.statement), 0) << c.statement;
        if (c.x >= 0)
            EXPECT_EQ(At(c.x, c.y), blue) << c.statement;
        else
            EXPECT_EQ(At(0, 0), 0) << c.statement;
    }
}

// A frame scaled to a size no picture may have keeps its own, and says so.
TEST_F(SpriteTest, ScalingBeyondAnyPictureIsRefused)
{
    ASSERT_EQ(LuaDoString("i = GFX_Load('animdata/hero_walk.sp8') w0, h0 = GFX_AGetFrmExtent(i, 0, 0)"
                          " GFX_Scale(i, 0, 0, 2147483647, 2147483647) w, h = GFX_AGetFrmExtent(i, 0, 0)"),
              0);
    EXPECT_EQ(LuaGetNumber("w"), LuaGetNumber("w0"));
    EXPECT_EQ(LuaGetNumber("h"), LuaGetNumber("h0"));
    EXPECT_NE(Log().find("GFX_Scale: a frame of 2147483647 x 2147483647 cannot be made"), std::string::npos);
}

TEST_F(SpriteTest, MixBackBlendsTowardTheScreenCopy)
{
    GDisplay& display = GDisplay::Instance();
    const std::uint16_t red = f.Pack(255, 0, 0), blue = f.Pack(0, 0, 255), green = f.Pack(0, 255, 0);
    display.clearColour = blue;
    display.Clear();
    ASSERT_EQ(LuaDoString("mix = GFX_GetScreen(0, 0, 16, 8)"), 0);
    // A picture of alphas 0 (the key), 255, 128 and 3, all green.
    GRawImage image;
    image.width = 4;
    image.height = 1;
    image.hasAlpha = true;
    image.bytesPerPixel = 3;
    image.format = "r5g6b5a8";
    for (int alpha : {0, 255, 128, 3})
        image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(green >> 8),
                                                 static_cast<std::uint8_t>(alpha)});
    GSurface glass;
    glass.Take(std::move(image), false);

    display.clearColour = red;
    display.Clear();
    glass.Put(0, 0, 16, nullptr, true, 0);  // no mix-back set: a copy
    EXPECT_EQ(At(1, 0), green);
    ASSERT_EQ(LuaDoString("GFX_SetMixBack(mix)"), 0);
    display.Clear();
    glass.Put(0, 0, 16, nullptr, true, 0);
    EXPECT_EQ(At(0, 0), red);
    EXPECT_EQ(At(1, 0), blue);
    EXPECT_EQ(At(2, 0), GSpan_Blend(red, blue, 128, f));
    EXPECT_EQ(At(3, 0), red);
    glass.Put(14, 0, 16, nullptr, true, 0);  // beyond the 15-pixel copy: the source is copied
    EXPECT_EQ(At(15, 0), green);
}

TEST_F(SpriteTest, MalformedSpritesFailWithAMessage)
{
    const std::string good = Sp8Writer::Bytes(kHero);
    const auto patched = [&](std::size_t at, std::string bytes) { return good.substr(0, at) + bytes + good.substr(at + bytes.size()); };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated in a frame", good.substr(0, 20 + 768 + 4 + 20 + 50 + 4 + 14)},
        {"animation count larger than the file", patched(20 + 768, std::string("\xff\xff\xff\x0f", 4))},
        {"frame larger than the file", patched(20 + 768 + 4 + 20 + 50 + 4, std::string("\xff\xff\xff\xff", 4))},
        {"chunk end past the file", patched(20 + 768 + 4 + 16, std::string("\xff\xff\xff\x00", 4))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.sp8", c.bytes);
        std::filesystem::remove("gsys.log");
        ASSERT_EQ(LuaDoString("bad = GFX_Load('/bad.sp8')"), 0);
        EXPECT_EQ(LuaGetNumber("bad"), -1);
        EXPECT_NE(Log().find("bad.sp8 is malformed"), std::string::npos) << Log();
    }
    ASSERT_EQ(LuaDoString("gone = GFX_Load('/nothing.sp8') GFX_PutXY(gone, 0, 0, 0, 0, 1) GFX_PutXY(77, 0, 0, 0, 0, 1)"), 0);
    EXPECT_EQ(LuaGetNumber("gone"), -1);
}

}  // namespace
