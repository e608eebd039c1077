#include <cstdlib>
#include <lua.hpp>

#include "EngineFixture.h"
#include "GSys/Display/GWeather.h"
#include "GSys/Pictures/GDisplay.h"
#include "platform/Presenter.h"

namespace {

class DisplayTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_EQ(LuaDoString("GD_InitFullScreen(0, 64, 48, 16)"), 0);
    }
    void TearDown() override
    {
        GDisplay::Instance().SetPresenter(nullptr);
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }
    static GDisplay& Display() { return GDisplay::Instance(); }
    static std::uint16_t At(int x, int y) { return Display().Target().Row(y)[x]; }
    // Pixels of the rectangle that are not `colour`.
    static int Changed(GRect r, std::uint16_t colour)
    {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += At(x, y) != colour;
        return count;
    }
    static HeadlessPresenter& Headless() { return static_cast<HeadlessPresenter&>(Display().GetPresenter()); }
};

TEST_F(DisplayTest, ClipIsKeptOnTheScreen)
{
    ASSERT_EQ(LuaDoString("GD_SetClip(-10, -10, 5000, 5000)"), 0);
    EXPECT_EQ(Display().Clip().left, 0);
    EXPECT_EQ(Display().Clip().top, 0);
    EXPECT_EQ(Display().Clip().right, 64);
    EXPECT_EQ(Display().Clip().bottom, 48);
    ASSERT_EQ(LuaDoString("GD_SetClip(30, 30, 10, 10)"), 0);  // inside out: nothing left
    EXPECT_EQ(Display().Clip().Width(), 0);
    // Corners far off the screen: the clip still lies on it, and the editor's
    // grid over it draws a screenful of lines.
    ASSERT_EQ(LuaDoString("GD_SetClip(2147483647, 2147483647, 2147483647, 2147483647) GDraw_DrawGrid()"), 0);
    EXPECT_EQ(Display().Clip().left, 64);
    EXPECT_EQ(Display().Clip().bottom, 48);
}

TEST_F(DisplayTest, FlipShowsTheFrameThroughTheGammaRamp)
{
    ASSERT_EQ(LuaDoString("GD_SetGamma(1)"), 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(Headless().Gamma()[i], i * 65535 / 255) << i;
    ASSERT_EQ(LuaDoString("GD_ClearFrame() GDraw_DrawRect(1, 1, 5, 5, 1, GDraw_RGB24(255, 0, 0), 0) GDraw_Flip()"), 0);
    const std::vector<std::uint16_t> frame = Headless().LastFrame();
    ASSERT_EQ(frame.size(), 64u * 48u);
    EXPECT_TRUE(std::equal(frame.begin(), frame.end(), Display().BackBuffer().pixels));

    ASSERT_EQ(LuaDoString("GD_SetGamma(2) GDraw_Flip()"), 0);
    const PixelFormat f = Display().Format();
    const std::uint16_t red = Display().BackBuffer().Row(1)[3];
    const std::uint16_t shown = Headless().LastFrame()[64 + 3];
    EXPECT_EQ(f.Red(red), 248);
    EXPECT_EQ(f.Red(shown), 248);  // full red stays full
    ASSERT_EQ(LuaDoString("GD_SetGamma(-3)"), 0);
    EXPECT_EQ(Display().Gamma(), 0.0f);
}

TEST_F(DisplayTest, StatisticsAppearAfterMoreThanOneSecond)
{
    std::uint32_t now = 10000;
    Display().SetClock([&] { return now; });
    Display().ShowStats();  // the first call starts the measuring
    const float first = Display().FramesPerSecond();
    for (int i = 0; i < 30; ++i) {
        now += 33;  // 30 frames in 990 ms
        Display().ShowStats();
    }
    EXPECT_EQ(Display().FramesPerSecond(), first);
    now += 20;  // past one second
    Display().ShowStats();
    EXPECT_NEAR(Display().FramesPerSecond(), 31 / 1.01, 0.1);
    Display().SetClock(nullptr);
}

TEST_F(DisplayTest, RenderSurfacesTakeTheDrawingAndComeBack)
{
    ASSERT_EQ(LuaDoString("s = GD_CreateSurface(8, 4) GD_SetRenderSurface(s)\n"
                          "w, h = GD_TextSize('x') GD_SetClip(0, 0, 100, 100)"),
              0);
    EXPECT_EQ(Display().Target().width, 8);
    EXPECT_EQ(Display().Clip().right, 8);  // the clip follows the target
    Display().clearColour = Display().Format().Pack(0, 255, 0);
    ASSERT_EQ(LuaDoString("GD_ClearFrame() GD_SetDefaultRenderSurface()"), 0);
    EXPECT_EQ(Display().Target().width, 64);
    EXPECT_EQ(Display().Clip().right, 64);
    Display().clearColour = 0;
    ASSERT_EQ(LuaDoString("GD_ClearFrame() GD_PutSurfaceXY(s, 60, 10)"), 0);
    EXPECT_EQ(At(60, 10), Display().Format().Pack(0, 255, 0));
    EXPECT_EQ(At(63, 13), Display().Format().Pack(0, 255, 0));
    EXPECT_EQ(At(59, 10), 0);
    // A deleted surface stops being the target and its handle does nothing.
    ASSERT_EQ(LuaDoString("GD_SetRenderSurface(s) GD_DeleteSurface(s) GD_SetRenderSurface(s) GD_PutSurfaceXY(s, 0, 0)"
                          " GD_DeleteSurface(0) bad = GD_CreateSurface(0, 5)"
                          " long = GD_CreateSurface(67108864, 1) wide = GD_CreateSurface(16385, 16)"),
              0);
    EXPECT_EQ(Display().Target().width, 64);
    // No surface larger than a display: 0, none.
    EXPECT_EQ(LuaGetNumber("bad"), 0);
    EXPECT_EQ(LuaGetNumber("long"), 0);
    EXPECT_EQ(LuaGetNumber("wide"), 0);
    EXPECT_GT(LuaGetNumber("w"), 0);
}

TEST_F(DisplayTest, PensTextAndFills)
{
    const PixelFormat f = Display().Format();
    ASSERT_EQ(LuaDoString("GD_ClearFrame()\n"
                          "GDraw_DrawRect(2, 2, 20, 10, 1, GDraw_RGB24(0, 0, 255), 0)\n"
                          "GDraw_DrawCircle(40, 24, 6, 1, GDraw_RGB24(0, 255, 0))\n"
                          "GDraw_Text(2, 30, 'Hi')"),
              0);
    EXPECT_EQ(At(10, 2), f.Pack(0, 0, 255));
    EXPECT_EQ(At(2, 6), f.Pack(0, 0, 255));
    EXPECT_EQ(At(10, 6), 0);  // an outline only
    EXPECT_EQ(At(46, 24), f.Pack(0, 255, 0));
    EXPECT_EQ(At(40, 24), 0);
    EXPECT_GT(Changed({2, 30, 30, 48}, 0), 5);  // white text over its black shadow
    EXPECT_EQ(Changed({30, 32, 64, 48}, 0), 0);  // and nothing anywhere else

    ASSERT_EQ(LuaDoString("GDraw_DrawRect(0, 0, 64, 48, 1, 0, 1)"), 0);  // a filled rectangle is black
    EXPECT_EQ(Changed({0, 0, 64, 48}, 0), 0);
    Display().SetClip({0, 0, 10, 10});
    Display().Box(8, 8, 6, 0xFFFF);  // kept one short of the clip's edge
    EXPECT_EQ(At(8, 8), 0xFFFF);
    EXPECT_EQ(At(9, 9), 0);
    EXPECT_EQ(At(5, 5), 0xFFFF);
    Display().BlendPixel(0, 0, f.Pack(255, 255, 255), 128);
    EXPECT_EQ(f.Red(At(0, 0)), 120);
    Display().BlendPixel(-1, 500, 0xFFFF, 128);  // outside: nothing
}

TEST_F(DisplayTest, WrappedTextBreaksAtSpaces)
{
    // Three lines of at most 10 characters: rows 0, 20 and 40 get ink.
    ASSERT_EQ(LuaDoString("GD_ClearFrame() GDraw_WText(0, 0, 'one two three four five', GDraw_RGB24(255, 255, 255), 10)"),
              0);
    EXPECT_GT(Changed({0, 0, 64, 16}, 0), 0);
    EXPECT_GT(Changed({0, 20, 64, 36}, 0), 0);
    EXPECT_GT(Changed({0, 40, 64, 48}, 0), 0);
    ASSERT_EQ(LuaDoString("GD_ClearFrame() GDraw_WText(0, 0, 'unbroken', 0, 0) GDraw_WText(0, 0, '', 0, 3)"), 0);
}

TEST_F(DisplayTest, CapturesAreNumberedScaledAndPng)
{
    ASSERT_EQ(LuaDoString("GD_SaveScreen() GD_SaveScreen() GD_SaveScreenEx(32, 24, 'small.png')"
                          " GD_SaveScreenEx(16, 12, 'small.bmp')"),
              0);
    EXPECT_TRUE(std::filesystem::exists("buf_0000.bmp"));
    EXPECT_TRUE(std::filesystem::exists("buf_0001.bmp"));
    std::ifstream png("small.png", std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_EQ(std::filesystem::file_size("small.bmp"), 54u + 16u * 12u * 3u);
}

TEST_F(DisplayTest, RainAndSnowFall)
{
    ASSERT_EQ(LuaDoString("GD_RainFX_Set(5000, 15, 5) GD_ClearFrame() GD_RainFX_Update() GD_RainFX_Draw()"), 0);
    EXPECT_EQ(GWeather::Instance().RainCount(), 800);
    ASSERT_EQ(LuaDoString("GD_ClearFrame() for i = 1, 3 do GD_SnowFX_Update() end GD_SnowFX_Draw()"), 0);
    EXPECT_GT(Changed({0, 0, 64, 48}, 0), 0);
    // Bases at the ends of the int range fall and blow as fast as allowed.
    for (const char* set : {"GD_RainFX_Set(10, 2147483647, -2147483648)", "GD_RainFX_Set(10, -2147483648, 2147483647)"}) {
        ASSERT_EQ(LuaDoString((std::string(set) + " for i = 1, 3 do GD_RainFX_Update() end GD_RainFX_Draw()").c_str()), 0)
            << set;
    }
}

TEST_F(DisplayTest, FilmsPlayToTheirEnd)
{
    if (std::system("ffmpeg -v error -f lavfi -i color=c=red:size=32x16:rate=30 -t 0.3 -c:v mjpeg clip.avi") != 0)
        GTEST_SKIP() << "ffmpeg is missing";
    const int before = Headless().Frames();
    ASSERT_EQ(LuaDoString("GD_PlayAVI('clip.avi')"), 0);
    EXPECT_GT(Headless().Frames(), before + 3);
    // The last frame shown holds the film, centred.
    const std::uint16_t middle = Headless().LastFrame()[24 * 64 + 32];
    EXPECT_GT(Display().Format().Red(middle), 200);
    EXPECT_LT(Display().Format().Green(middle), 60);
    EXPECT_EQ(Headless().LastFrame()[0], 0);
    ASSERT_EQ(LuaDoString("GD_PlayAVI('not_a_film.txt')"), 0);  // shows a cleared screen, no film
}

// A presenter that cannot show anything.
class RefusingPresenter : public HeadlessPresenter {
public:
    bool Open(std::uintptr_t, int, int, bool) override { return false; }
};

TEST_F(DisplayTest, APresenterThatRefusesIsAScriptError)
{
    RefusingPresenter refusing;
    Display().Release();
    Display().SetPresenter(&refusing);
    EXPECT_NE(LuaDoString("GD_InitFullScreen(0, 64, 48, 16)"), 0);
    EXPECT_NE(Log().find("DirectDrawCreateEx FAILED"), std::string::npos);
    EXPECT_FALSE(Display().IsReady());
    ASSERT_EQ(LuaDoString("GDraw_Flip() GD_ClearFrame() GDraw_Text(0, 0, 'x') GD_SaveScreen()"), 0);
}

// Calls a mod's script may make: a size no screen has is refused with a
// message and the script goes on; text at the far end of the int range draws
// nothing and computes nothing out of range; a window handle no number can
// hold is none. The display keeps working afterwards.
TEST_F(DisplayTest, EdgeArgumentsAreRefusedOrDrawNothing)
{
    const struct {
        const char* statement;
        const char* refusal;  // the logged reason, or null when the call runs
    } cases[] = {
        {"GD_InitFullScreen(0, 65535, 65535, 16)", "SetDisplayMode FAILED"},
        {"GDraw_InitWindow(0, 16385, 2)", "SetDisplayMode FAILED"},
        {"GDraw_InitWindow(0, 8192, 8193)", "SetDisplayMode FAILED"},
        {"GD_InitFullScreen(-1e300, 64, 48, 16)", nullptr},
        {"GDraw_Text(2147483647, 2147483647, 'x')", nullptr},
        {"GDraw_WText(2147483647, 2147483647, 'a b c d', 0, 1)", nullptr},
        {"GD_SetGamma(0/0) GD_SetGamma(1e300) GD_SetGamma(-1e300)", nullptr},
        {"GD_SnowFX_Update() GD_Scroll(-2147483648, 0) GD_SnowFX_Update() GD_Scroll(2147483647, 0) GD_SnowFX_Update()",
         nullptr},
        {"GD_SaveScreenEx(2147483647, 600, 'huge.bmp') GD_SaveScreenEx(4097, 16, 'huge.bmp')", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_EQ(LuaDoString("GD_InitFullScreen(0, 64, 48, 16)"), 0);
        std::filesystem::remove("gsys.log");
        EXPECT_EQ(LuaDoString("%s", c.statement) != 0, c.refusal != nullptr);
        if (c.refusal) {
            EXPECT_NE(Log().find(c.refusal), std::string::npos) << Log();
            EXPECT_FALSE(Display().IsReady());
        }
        EXPECT_FALSE(std::filesystem::exists("huge.bmp"));
        EXPECT_EQ(LuaDoString("GD_InitFullScreen(0, 64, 48, 16) GD_ClearFrame() GDraw_Flip()"), 0);
        EXPECT_TRUE(Display().IsReady());
    }
}

}  // namespace
