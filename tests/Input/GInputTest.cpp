#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Input/GInput.h"
#include "GSys/Input/GTimer.h"
#include "GSys/Pictures/GDisplay.h"

namespace {

constexpr int kKeyA = 65;

// The engine with a 64 x 48 display; scripts are run through the engine's
// Lua functions, the game window's events are fed as its host feeds them.
class InputTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        OpenDisplay(false);
    }
    void TearDown() override
    {
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }

    static void OpenDisplay(bool windowed) { GDisplay::Instance().Init(64, 48, PixelFormat::RGB565(), windowed); }
    static void Run(const std::string& code) { ASSERT_EQ(LuaDoString("%s", code.c_str()), 0) << code; }
    static double Number(const std::string& expression)
    {
        Run("result = " + expression);
        return LuaGetNumber("result");
    }
    static std::string Text(const std::string& expression)
    {
        Run("result = " + expression);
        return LuaGetString("result").value_or("<not a string>");
    }
    static GKeyboard& Keyboard() { return GKeyboard::Instance(); }
    static GMouse& Mouse() { return GMouse::Instance(); }
    static void Click(GMouseButton button, GButtonEvent event) { Mouse().Button(button, event); }
};

TEST_F(InputTest, KeyStatesFollowTheKeyAcrossUpdates)
{
    // 'D' key down, 'U' key up, 'u' GK_Update, 'r' GK_Reset; the key's state
    // is read after every update and reset.
    const struct {
        const char* steps;
        std::vector<int> states;
    } cases[] = {
        {"DuuuuUuu", {1, 2, 2, 2, 3, 0}},
        {"DuUuDu", {1, 3, 2}},  // pressed again right after its release: no pressed step
        {"Duru", {1, 3, 2}},    // reset while held: never 1 again
        {"DuUr", {1, 0}},
    };
    for (const auto& c : cases) {
        Keyboard().Reset();
        std::vector<int> states;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            case 'D':
            case 'U':
                Keyboard().SetDown(kKeyA, *step == 'D');
                continue;
            case 'u':
                Run("GK_Update()");
                break;
            case 'r':
                Run("GK_Reset()");
                break;
            }
            states.push_back(static_cast<int>(Number("GK_Key(65)")));
        }
        EXPECT_EQ(states, c.states) << c.steps;
    }
}

TEST_F(InputTest, KeyCodesOutsideTheTableAnswerZero)
{
    for (int code : {-1, 256, INT_MIN, INT_MAX})
        Keyboard().SetDown(code, true);
    Keyboard().SetDown(0, true);
    Keyboard().SetDown(255, true);
    Run("GK_Update()");
    EXPECT_EQ(Number("GK_Key(0)"), 1);
    EXPECT_EQ(Number("GK_Key(255)"), 1);
    for (const char* code : {"-1", "256", "1e12", "-1e12"})
        EXPECT_EQ(Number(std::string("GK_Key(") + code + ")"), 0) << code;
    EXPECT_FALSE(Keyboard().IsDown(256));
    EXPECT_NE(LuaDoString("GK_Key('not a key')"), 0);
}

TEST_F(InputTest, TypedCharactersAreAnsweredOnce)
{
    Keyboard().AddCharacter('a', 1);
    Keyboard().AddCharacter('b', 3);
    Keyboard().AddCharacter('c', 0);
    Keyboard().AddCharacter('d', -2);
    EXPECT_EQ(Text("GK_CharsBuf()"), "abbb");
    EXPECT_EQ(Text("GK_CharsBuf()"), "");

    Keyboard().AddCharacter('x', 1);
    Run("GK_Reset()");
    EXPECT_EQ(Text("GK_CharsBuf()"), "");
}

TEST_F(InputTest, CharacterBufferHoldsAThousand)
{
    Keyboard().AddCharacter('a', GKeyboard::kMaxCharacters - 2);
    Keyboard().AddCharacter('b', 5);
    Keyboard().AddCharacter('c', 1);
    const std::string typed = Keyboard().TakeCharacters();
    EXPECT_EQ(typed.size(), 1000u);
    EXPECT_EQ(typed.substr(typed.size() - 3), "abb");
    Keyboard().AddCharacter('d', 70000);
    EXPECT_EQ(Keyboard().TakeCharacters(), std::string(1000, 'd'));
}

TEST_F(InputTest, MinimisedWindowDropsMessagesButNotPhysicalState)
{
    Mouse().Move(3, 4);
    Mouse().SetMinimised(true);
    Keyboard().AddCharacter('x', 1);
    Mouse().Move(7, 8);
    Click(GMouseButton::Left, GButtonEvent::Down);
    Click(GMouseButton::Right, GButtonEvent::DoubleClick);
    EXPECT_EQ(Text("GK_CharsBuf()"), "");
    EXPECT_EQ(Number("GMouse_GetX()"), 3);
    EXPECT_EQ(Number("GMouse_LState()"), GMouse::kNone);
    EXPECT_EQ(Number("GMouse_RState()"), GMouse::kNone);

    // The keys and the cursor are the device's own: the next snapshot sees them.
    Run("GK_Update() GMouse_Update()");
    EXPECT_EQ(Number("GK_Key(1)"), 1);
    EXPECT_EQ(Number("GK_Key(2)"), 1);
    EXPECT_EQ(Number("GMouse_GetX()"), 7);
    EXPECT_EQ(Number("GMouse_Press()"), 2);

    Mouse().SetMinimised(false);
    Keyboard().AddCharacter('y', 1);
    EXPECT_EQ(Text("GK_CharsBuf()"), "y");
}

TEST_F(InputTest, ButtonFlagsOfEachUpdate)
{
    // Button events before each update ('L', 'R' down; 'l', 'r' up), then
    // what the snapshot answers: went down, held, went up.
    const struct {
        const char* events;
        int down, press, up;
    } steps[] = {
        {"LR", 2, 2, 0},  // both in one update: right wins
        {"", 0, 2, 0},
        {"r", 0, 1, 2},
        {"R", 2, 2, 0},
        {"lr", 0, 0, 2},
        {"L", 1, 1, 0},
        {"l", 0, 0, 1},
    };
    Mouse().Move(10, 10);
    for (const auto& step : steps) {
        for (const char* e = step.events; *e; ++e) {
            const GMouseButton button = (*e == 'L' || *e == 'l') ? GMouseButton::Left : GMouseButton::Right;
            Click(button, (*e == 'L' || *e == 'R') ? GButtonEvent::Down : GButtonEvent::Up);
        }
        Run("GMouse_Update()");
        EXPECT_EQ(Number("GMouse_Down()"), step.down) << step.events;
        EXPECT_EQ(Number("GMouse_Press()"), step.press) << step.events;
        EXPECT_EQ(Mouse().WentUp(), step.up) << step.events;
    }
}

TEST_F(InputTest, ResetButtonStaysUnpressedWhileHeld)
{
    Mouse().Move(10, 10);
    Click(GMouseButton::Left, GButtonEvent::Down);
    Run("GMouse_Update() GMouse_Reset()");
    EXPECT_EQ(Number("GMouse_Down()"), 0);
    EXPECT_EQ(Number("GMouse_Press()"), 0);
    Run("GMouse_Update()");
    EXPECT_EQ(Number("GMouse_Down()"), 0);  // the same press does not count twice
    EXPECT_EQ(Number("GMouse_Press()"), 1);
}

TEST_F(InputTest, ClicksCountOnTheClientAreaEdgesIncluded)
{
    const struct {
        int x, y;
        bool counts;
    } cases[] = {
        {0, 0, true}, {64, 48, true}, {64, 0, true}, {0, 48, true},
        {65, 10, false}, {10, 49, false}, {-1, 10, false}, {10, -1, false},
    };
    for (bool windowed : {false, true}) {
        OpenDisplay(windowed);
        for (const auto& c : cases) {
            Keyboard().Reset();
            Mouse().Reset();
            Mouse().SetFocus(true);
            Mouse().Move(c.x, c.y);
            Click(GMouseButton::Left, GButtonEvent::Down);
            Run("GMouse_Update()");
            const std::string where = std::to_string(c.x) + "," + std::to_string(c.y) + (windowed ? " windowed" : "");
            EXPECT_EQ(Number("GMouse_Press()"), c.counts ? 1 : 0) << where;
            EXPECT_EQ(Number("GMouse_Down()"), c.counts ? 1 : 0) << where;
            EXPECT_EQ(Number("GMouse_GetX()"), c.x) << where;
            EXPECT_EQ(Number("GMouse_GetY()"), c.y) << where;
        }
    }
}

TEST_F(InputTest, WindowedDisplayNeedsTheFocus)
{
    const struct {
        bool windowed, focused;
        int press;
    } cases[] = {{false, false, 1}, {true, true, 1}, {true, false, 0}};
    for (const auto& c : cases) {
        OpenDisplay(c.windowed);
        Keyboard().Reset();
        Mouse().Reset();
        Mouse().SetFocus(c.focused);
        Mouse().Move(5, 5);
        Click(GMouseButton::Left, GButtonEvent::Down);
        Run("GMouse_Update()");
        EXPECT_EQ(Number("GMouse_Press()"), c.press) << c.windowed << c.focused;
    }
    // A button held while the focus was away counts as pressed once it returns.
    Mouse().SetFocus(true);
    Run("GMouse_Update()");
    EXPECT_EQ(Number("GMouse_Down()"), 1);
    EXPECT_EQ(Number("GMouse_Press()"), 1);
}

TEST_F(InputTest, MessageStatesAndThePostUpdate)
{
    // 'L', 'M', 'R' down, 'l', 'm', 'r' up, 'D' left double click,
    // 'p' GControl_PostUpdate; then the left, middle and right states.
    const struct {
        const char* actions;
        int left, middle, right;
    } steps[] = {
        {"L", 1, 0, 0}, {"p", 3, 0, 0}, {"p", 3, 0, 0}, {"l", 4, 0, 0}, {"p", 0, 0, 0},
        {"D", 2, 0, 0}, {"p", 3, 0, 0},
        {"MR", 3, 1, 1}, {"p", 3, 1, 1},  // only the left state moves on
        {"mr", 3, 4, 4}, {"p", 3, 4, 4},
    };
    for (const auto& step : steps) {
        for (const char* a = step.actions; *a; ++a) {
            switch (*a) {
            case 'p': Run("GControl_PostUpdate()"); break;
            case 'L': Click(GMouseButton::Left, GButtonEvent::Down); break;
            case 'l': Click(GMouseButton::Left, GButtonEvent::Up); break;
            case 'D': Click(GMouseButton::Left, GButtonEvent::DoubleClick); break;
            case 'M': Click(GMouseButton::Middle, GButtonEvent::Down); break;
            case 'm': Click(GMouseButton::Middle, GButtonEvent::Up); break;
            case 'R': Click(GMouseButton::Right, GButtonEvent::Down); break;
            case 'r': Click(GMouseButton::Right, GButtonEvent::Up); break;
            }
        }
        EXPECT_EQ(Number("GMouse_LState()"), step.left) << step.actions;
        EXPECT_EQ(Number("GMouse_MState()"), step.middle) << step.actions;
        EXPECT_EQ(Number("GMouse_RState()"), step.right) << step.actions;
    }
}

TEST_F(InputTest, LosingTheWindowReleasesHeldKeysAndButtons)
{
    // Alt held while the player switches windows: its release goes elsewhere.
    GKeyboard::Instance().SetDown(18, true);
    GKeyboard::Instance().SetDown(164, true);
    Click(GMouseButton::Left, GButtonEvent::Down);
    Click(GMouseButton::Right, GButtonEvent::Down);
    Run("GK_Update()");
    ASSERT_EQ(Number("GK_Key(18)"), 1);
    GKeyboard::Instance().ReleaseAll();
    GMouse::Instance().ReleaseButtons();
    Run("GK_Update()");
    EXPECT_EQ(Number("GK_Key(18)"), 3);
    EXPECT_EQ(Number("GK_Key(164)"), 3);
    EXPECT_FALSE(GKeyboard::Instance().IsDown(GMouse::kLeftKey));
    EXPECT_EQ(Number("GMouse_LState()"), GMouse::kUp);
    EXPECT_EQ(Number("GMouse_RState()"), GMouse::kUp);
    Run("GK_Update()");
    EXPECT_EQ(Number("GK_Key(18)"), 0);
}

TEST_F(InputTest, PositionFollowsMovesAndSetPos)
{
    Mouse().Move(5, 6);
    EXPECT_EQ(Number("GMouse_GetX()"), 5);  // a move message sets it before any update
    Run("GControl_PostUpdate()");
    EXPECT_EQ(Mouse().PreviousX(), 5);
    EXPECT_EQ(Mouse().PreviousY(), 6);

    std::vector<std::pair<int, int>> moved;
    Mouse().SetCursorHook([&](int x, int y) { moved.emplace_back(x, y); });
    Mouse().SetClientOrigin(100, 200);
    Run("GMouse_SetPos(10, 20) GMouse_Update()");
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{110, 220}}));
    EXPECT_EQ(Number("GMouse_GetX()"), 10);
    EXPECT_EQ(Number("GMouse_GetY()"), 20);

    Run("GMouse_SetPos(1e10, -1e10)");
    EXPECT_EQ(moved.back(), std::make_pair(INT_MAX, INT_MIN + 200));
    EXPECT_EQ(Mouse().X(), INT_MAX);
}

// A quick press and drag: the frame after the press sees the cursor where
// the drag went, and the press where the button went down.
TEST_F(InputTest, ThePressPositionIsWhereTheButtonWentDown)
{
    Mouse().SetFocus(true);
    Mouse().Move(10, 12);
    Click(GMouseButton::Left, GButtonEvent::Down);
    Mouse().Move(30, 40);
    Run("GMouse_Update()");
    EXPECT_EQ(Number("GMouse_Down()"), 1);
    EXPECT_EQ(Number("GMouse_GetX()"), 30);
    EXPECT_EQ(Number("GMouse_GetPressX()"), 10);
    EXPECT_EQ(Number("GMouse_GetPressY()"), 12);
    // The release keeps it; the next press, even minimised, does not move it.
    Click(GMouseButton::Left, GButtonEvent::Up);
    EXPECT_EQ(Number("GMouse_GetPressX()"), 10);
    Mouse().SetMinimised(true);
    Mouse().Move(50, 5);
    Click(GMouseButton::Right, GButtonEvent::Down);
    EXPECT_EQ(Number("GMouse_GetPressY()"), 12);
    Mouse().SetMinimised(false);
    Click(GMouseButton::Right, GButtonEvent::DoubleClick);
    EXPECT_EQ(Number("GMouse_GetPressX()"), 50);
}

TEST_F(InputTest, WindowHandleFromScripts)
{
    const struct {
        const char* argument;
        std::uintptr_t handle;
    } cases[] = {{"123456789", 123456789u}, {"0", 0u}, {"-5", 0u}, {"1e30", 0u}, {"0/0", 0u}};
    for (const auto& c : cases) {
        Mouse().SetWindow(77);
        Run(std::string("GMouse_SetHWND(") + c.argument + ")");
        EXPECT_EQ(Mouse().Window(), c.handle) << c.argument;
    }
}

TEST_F(InputTest, ShutdownStartsTheNextRunClean)
{
    Keyboard().SetDown(kKeyA, true);
    Keyboard().AddCharacter('q', 1);
    Click(GMouseButton::Left, GButtonEvent::Down);
    Mouse().SetWindow(9);
    Mouse().SetFocus(true);
    GTimer::Instance().SetClock([] { return 0.0; });
    Run("GK_Update() GMouse_Update() GTimer_Setup(60)");

    GSys_Shutdown();
    GSys_Start({.packsOptional = true});
    GSys_StartModules();
    EXPECT_EQ(Number("GK_Key(65)"), 0);
    EXPECT_EQ(Text("GK_CharsBuf()"), "");
    EXPECT_FALSE(Keyboard().IsDown(kKeyA));
    EXPECT_EQ(Number("GMouse_Press()"), 0);
    EXPECT_EQ(Number("GMouse_LState()"), 0);
    EXPECT_EQ(Mouse().Window(), 0u);
    EXPECT_EQ(GTimer::Instance().Rate(), 30);
    EXPECT_GT(Number("GTimer_GetTime()"), 0);  // the steady clock again
}

TEST_F(InputTest, ClockAnswersBeforeSetup)
{
    const double first = Number("GTimer_GetTime()");
    const double second = Number("GTimer_GetTime()");
    EXPECT_TRUE(std::isfinite(first));
    EXPECT_GT(first, 0);
    EXPECT_GE(second, first);
    // Counted from the engine's start, not from the clock's origin.
    Run("GTimer_Update()");
    EXPECT_GE(Number("GTimer_LogicCount()"), 0);
    EXPECT_LT(Number("GTimer_LogicCount()"), 30 * 60);
}

class TimerTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        GTimer::Instance().SetClock([this] { return seconds_; });
    }
    double seconds_ = 0;
};

TEST_F(TimerTest, LogicStepsOfEachFrame)
{
    // Frame lengths are exact binary fractions, so the sums carry no rounding.
    const struct {
        const char* rate;
        double frame;
        std::vector<int> counts;
    } cases[] = {
        {"30", 0.05, {1, 2}},  // 1.5 steps, then 1.5 + the carried 0.5
        {"2.9", 1, {2, 2}},  // whole ticks per second only
        {"64", 1.0 / 128, {0, 1, 0, 1}},
        {"60", 1.0 / 64, {0, 1, 1, 1, 1}},  // 0.9375 a frame
        {"32", 0.25, {8, 8}},
        {"0", 1, {0, 0}},
    };
    for (const auto& c : cases) {
        seconds_ = 0;
        Run(std::string("GTimer_Setup(") + c.rate + ")");
        std::vector<int> counts;
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            seconds_ += c.frame;
            Run("GTimer_Update()");
            counts.push_back(static_cast<int>(Number("GTimer_LogicCount()")));
        }
        EXPECT_EQ(counts, c.counts) << c.rate;
    }
    EXPECT_EQ(GTimer::Instance().Rate(), 0);
}

TEST_F(TimerTest, ResetRestartsWithoutABacklog)
{
    Run("GTimer_Setup(30)");
    seconds_ += 0.05;
    Run("GTimer_Update()");
    EXPECT_FLOAT_EQ(GTimer::Instance().Fraction(), 0.5f);
    seconds_ += 10;  // a pause, e.g. while the game may not run
    Run("GTimer_Reset()");
    EXPECT_EQ(Number("GTimer_LogicCount()"), 0);
    EXPECT_EQ(GTimer::Instance().Fraction(), 0);
    seconds_ += 0.05;
    Run("GTimer_Update()");
    EXPECT_EQ(Number("GTimer_LogicCount()"), 1);
    EXPECT_EQ(Number("GTimer_GetTime()"), seconds_);
}

}  // namespace
