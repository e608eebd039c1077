#include <lua.hpp>

#include "EngineFixture.h"
#include "GSys/Cache/GCache.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"
#include "GSys/Sprites/GSprIndex.h"
#include "GSys/Sprites/GSprWriter.h"

namespace {

constexpr std::uint32_t kKey = 0x00FF00;
constexpr std::uint32_t kClear = 0x00000000;

// Two animations in eight directions, frames of different sizes: walk (three
// frames, 12 per second, offset (2, -3)) and stand (one frame with depth, 5
// per second). Transparent pixels are a diagonal band, by alpha or by the key
// colour; frame 1 of walk_2 is opaque at its top-left corner.
GSprSource MakeSource(bool keyed)
{
    GSprSource source;
    if (keyed)
        source.key = kKey;
    const struct { const char* name; int frames, fps; bool depth; } kinds[] = {{"walk", 3, 12, false}, {"stand", 1, 5, true}};
    for (int k = 0; k < 2; ++k)
        for (int d = 0; d < 8; ++d) {
            GSprAnimIn a{std::string(kinds[k].name) + "_" + std::to_string(d), kinds[k].fps, k ? 0 : 2, k ? 0 : -3, {}};
            for (int f = 0; f < kinds[k].frames; ++f) {
                GSprFrameIn frame{3 + f, 4 + d % 2, {}, (3 + f) / 2, 3 + d % 2, {}, 100, 2.0f};
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width; ++x) {
                        const bool clear = (x + y) % 3 == 0 && !(k == 0 && d == 2 && f == 1 && x + y == 0);
                        const std::uint32_t colour = 0xFF000000u | std::uint32_t(k * 120 + d * 12) << 16 |
                                                     std::uint32_t(f * 60) << 8 | std::uint32_t((x + y) % 3 * 70);
                        frame.argb.push_back(clear ? (keyed ? 0xFF000000u | kKey : kClear) : colour);
                        if (kinds[k].depth)
                            frame.depth.push_back(static_cast<std::uint8_t>(x * 10 + y));
                    }
                a.frames.push_back(std::move(frame));
            }
            source.animations.push_back(std::move(a));
        }
    source.sounds = {{"walk_0", 1, "step"}};
    return source;
}

class SpriteWriterTest : public EngineFixture, public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GDisplay::Instance().Init(16, 8, PixelFormat::RGB565());
    }
    void TearDown() override
    {
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }
    static GSpr* Loaded(const std::string& name)
    {
        EXPECT_EQ(LuaDoString("i = GFX_Load('%s') path = GC_GPath(i)", name.c_str()), 0);
        return dynamic_cast<GSpr*>(GCache::Instance().Get(static_cast<int>(LuaGetNumber("i"))));
    }
    // Every frame of `source` as `sprite` holds it, pixel by pixel in the display's colours.
    static void ExpectSame(GSpr& sprite, const GSprSource& source)
    {
        const PixelFormat format = PixelFormat::RGB565();
        ASSERT_EQ(sprite.AnimationCount(), static_cast<int>(source.animations.size()));
        for (int a = 0; a < sprite.AnimationCount(); ++a) {
            const GSprAnimIn& in = source.animations[static_cast<std::size_t>(a)];
            const GAnimation& out = *sprite.Animation(a);
            EXPECT_EQ(out.name.Str(), in.name);
            EXPECT_EQ(out.fps, in.fps);
            EXPECT_EQ(std::make_pair(out.offsetX, out.offsetY), std::make_pair(in.offsetX, in.offsetY)) << in.name;
            ASSERT_EQ(out.frames.size(), in.frames.size());
            for (std::size_t f = 0; f < in.frames.size(); ++f) {
                const GSprFrameIn& want = in.frames[f];
                GSurface& got = *sprite.GetFrame(a, static_cast<int>(f));
                // A packed frame's pixels come from "animdata.pck" when first asked for.
                ASSERT_TRUE(got.IsPaletted() && (got.Indices() != nullptr || got.Restore()));
                const bool opaqueCorner = (want.argb[0] >> 24) != 0 && (want.argb[0] & 0xFFFFFF) != kKey;
                const int pad = opaqueCorner ? 1 : 0;  // a transparent row above keeps the key free
                ASSERT_EQ(got.Width(), want.width);
                ASSERT_EQ(got.Height(), want.height + pad);
                EXPECT_EQ(got.hotX, want.hotX);
                EXPECT_EQ(got.hotY, want.hotY + pad);
                EXPECT_EQ(got.Depth8() != nullptr, !want.depth.empty());
                const std::uint8_t key = got.Indices()[0];
                for (int y = 0; y < want.height; ++y)
                    for (int x = 0; x < want.width; ++x) {
                        const std::size_t at = static_cast<std::size_t>(y * want.width + x);
                        const std::size_t there = at + static_cast<std::size_t>(pad * want.width);
                        const std::uint32_t p = want.argb[at];
                        const bool clear = (p >> 24) < 128 || (p & 0xFFFFFF) == kKey;
                        const std::uint8_t index = got.Indices()[there];
                        const std::uint16_t wanted = clear ? got.Palette()[key] : format.Pack(p >> 16, p >> 8, p);
                        EXPECT_EQ(clear, index == key) << in.name << " frame " << f << " at " << x << "," << y;
                        EXPECT_EQ(got.Palette()[index], wanted) << in.name << " frame " << f << " at " << x << "," << y;
                        if (!want.depth.empty()) {
                            EXPECT_EQ(got.Depth8()[there], want.depth[at]);
                        }
                    }
                if (!want.depth.empty()) {
                    EXPECT_EQ(std::make_pair(int{got.zBase}, got.zDivisor), std::make_pair(100, 2.0f));
                }
            }
        }
    }
};

// Each layout (inline under animdata, or packed through the index) with
// each kind of transparency (alpha, colour key).
TEST_P(SpriteWriterTest, WrittenSpritesReadBackFrameByFrame)
{
    const auto [packed, keyed] = GetParam();
    const GSprSource source = MakeSource(keyed);
    std::string error;
    if (packed) {
        // Another sprite already in the index stays in the rebuilt one.
        GSprSource other;
        other.animations = {{"Default", 15, 0, 0, {{1, 1, {0xFF102030u}, 0, 0, {}, 0, 1.0f}}}};
        ASSERT_TRUE(GSprIndex::Add("other", other, &error)) << error;
        // A sprite of animdata whose index lies elsewhere (a pack) gets no
        // loose index when another sprite is added.
        ASSERT_TRUE(GSprWriter::Write("data/graphic/animdata/unindexed.sp8", other, &error)) << error;
        ASSERT_TRUE(GSprIndex::Add("hero", source, &error)) << error;
        EXPECT_TRUE(std::filesystem::exists("animdata.pck"));
        EXPECT_FALSE(std::filesystem::exists("data/graphic/animdesc/unindexed.sp8"));
        EXPECT_TRUE(std::filesystem::exists("data/graphic/animdesc/hero.inf"));
    } else {
        ASSERT_TRUE(GSprWriter::Write("data/graphic/animdata/hero.sp8", source, &error)) << error;
    }
    PathResolver::instance().invalidate();
    GSpr* hero = Loaded("animdata/hero.sp8");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(LuaGetString("path"), packed ? "data/graphic/animdesc/hero.sp8" : "data/graphic/animdata/hero.sp8");
    ExpectSame(*hero, source);
    if (packed) {
        EXPECT_NE(Loaded("animdata/other.sp8"), nullptr);
        EXPECT_EQ(LuaGetString("path"), "data/graphic/animdesc/other.sp8");
    }
    EXPECT_EQ(Log(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpriteWriterTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Packed" : "Inline") +
                                    (std::get<1>(info.param) ? "Keyed" : "Alpha");
                         });

TEST_F(SpriteWriterTest, ScriptsSetOffsetsAndSoundsAndOnlyTheBuildersAreRemoved)
{
    GSprSource source = MakeSource(false);
    std::string error;
    ASSERT_TRUE(GSprWriter::Write("sprites/hero.sp8", source, &error)) << error;
    std::ifstream inf("sprites/hero.inf"), snd("sprites/hero.snd");
    const std::string infText((std::istreambuf_iterator<char>(inf)), {});
    const std::string sndText((std::istreambuf_iterator<char>(snd)), {});
    EXPECT_NE(infText.find("GFX_ASetOffset(-5, \"walk_7\", 2, -3)\n"), std::string::npos);
    EXPECT_EQ(infText.find("stand"), std::string::npos);
    EXPECT_NE(sndText.find("GFX_AAddSndFX(-5, \"walk_0\", 1, \"step\")\n"), std::string::npos);

    // Without offsets or sounds the builder's own scripts go; a person's stays.
    source.sounds.clear();
    for (GSprAnimIn& a : source.animations)
        a.offsetX = a.offsetY = 0;
    Write("sprites/hero.snd", "GFX_AAddSndFX(-5, 'walk_0', 0, 'mine')\n");
    ASSERT_TRUE(GSprWriter::Write("sprites/hero.sp8", source, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists("sprites/hero.inf"));
    EXPECT_TRUE(std::filesystem::exists("sprites/hero.snd"));
}

TEST_F(SpriteWriterTest, ManyColoursAreReducedToNearOnes)
{
    GSprSource source;
    GSprFrameIn frame{32, 32, {}, 16, 31, {}, 0, 1.0f};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            frame.argb.push_back(x + y == 0 ? 0u : 0xFF000000u | std::uint32_t(x * 8) << 16 | std::uint32_t(y * 8) << 8);
    source.animations = {{"Default", 15, 0, 0, {frame}}};
    std::string error;
    ASSERT_TRUE(GSprWriter::Write("many.sp8", source, &error)) << error;
    GSpr sprite;
    ASSERT_TRUE(sprite.LoadFrom("many.sp8"));
    const GSurface& got = *sprite.GetFrame(0, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const std::uint8_t index = got.Indices()[y * 32 + x];
            if (x + y == 0)
                continue;
            ASSERT_NE(index, got.Indices()[0]) << x << "," << y;  // never taken for the key
            const std::uint16_t p = got.Palette()[index];
            EXPECT_NEAR((p >> 11) * 8, x * 8, 16) << x << "," << y;
            EXPECT_NEAR(((p >> 5) & 63) * 4, y * 8, 16) << x << "," << y;
        }
}

TEST_F(SpriteWriterTest, SourcesTheFileCannotHoldAreRefusedWithTheirReason)
{
    const GSprFrameIn pixel{1, 1, {0xFF112233u}, 0, 0, {}, 0, 1.0f};
    const struct { const char* what; GSprSource source; const char* reason; } cases[] = {
        {"nothing", {}, "no animation"},
        {"no frames", {{{"walk", 15, 0, 0, {}}}, {}, {}}, "no frames"},
        {"long name", {{{std::string(50, 'a'), 15, 0, 0, {pixel}}}, {}, {}}, "longer than 49"},
        {"no rate", {{{"walk", 0, 0, 0, {pixel}}}, {}, {}}, "frames per second"},
        {"no size", {{{"walk", 15, 0, 0, {{0, 0, {}, 0, 0, {}, 0, 1.0f}}}}, {}, {}}, "no size"},
        {"short pixels", {{{"walk", 15, 0, 0, {{2, 1, {0}, 0, 0, {}, 0, 1.0f}}}}, {}, {}}, "fewer or more pixels"},
        {"far hot spot", {{{"walk", 15, 0, 0, {{1, 1, {0}, 0, 40000, {}, 0, 1.0f}}}}, {}, {}}, "hot spot out of"},
        {"too large", {{{"walk", 15, 0, 0, {{1000, 501, std::vector<std::uint32_t>(501000), 0, 0, {}, 0, 1.0f}}}}, {}, {}},
         "too large"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(GSprWriter::Write("bad.sp8", c.source, &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(std::filesystem::exists("bad.sp8")) << c.what;
    }
}

}  // namespace
