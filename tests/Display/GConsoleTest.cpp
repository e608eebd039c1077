#include "EngineFixture.h"
#include "GSys/Display/GConsole.h"
#include "GSys/Input/GInput.h"
#include "GSys/Pictures/GDisplay.h"

namespace {

enum : int { kBackspace = 8, kTab = 9, kEnter = 13, kAlt = 18, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38,
             kRight = 39, kDown = 40, kInsert = 45, kDelete = 46 };

class ConsoleTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        console.Reset();
    }
    void TearDown() override
    {
        console.Reset();
        EngineFixture::TearDown();
    }
    // One frame with the key down (or up): the keyboard's update, then the console's.
    bool Frame(int key = -1, bool down = true)
    {
        if (key >= 0)
            GKeyboard::Instance().SetDown(key, down);
        GKeyboard::Instance().Update();
        return console.Update();
    }
    // Down for a frame, up, and a frame apart: a key pressed again right after
    // its release shows no pressed step.
    void Tap(int key)
    {
        Frame(key, true);
        Frame(key, false);
        Frame();
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            console.Character(static_cast<unsigned char>(c));
    }
    void Open()
    {
        Tap(kTab);
        ASSERT_TRUE(console.IsEnabled());
    }

    GConsole& console = GConsole::Instance();
};

TEST_F(ConsoleTest, TabOpensAndClosesUnlessAltIsDown)
{
    EXPECT_FALSE(Frame());
    Open();
    Type("ab");
    GKeyboard::Instance().SetDown(kAlt, true);
    Tap(kTab);
    EXPECT_TRUE(console.IsEnabled());
    console.Character(kTab);  // with Alt, a tab character
    GKeyboard::Instance().SetDown(kAlt, false);
    Frame();
    console.Character(kTab);  // without Alt, nothing
    EXPECT_EQ(console.Line(console.Current()), "ab\t");
    Tap(kTab);
    EXPECT_FALSE(console.IsEnabled());
    console.Character('x');  // typing into a closed console does nothing
    EXPECT_EQ(console.Line(console.Current()), "ab\t");
}

TEST_F(ConsoleTest, EditingKeys)
{
    Open();
    Type("hello");
    Tap(kHome);
    EXPECT_EQ(console.Cursor(), 0);
    Tap(kDelete);
    EXPECT_EQ(console.Line(0), "ello");
    Tap(kEnd);
    EXPECT_EQ(console.Cursor(), 4);
    console.Character(kBackspace);
    EXPECT_EQ(console.Line(0), "ell");
    Tap(kLeft);
    Tap(kInsert);
    EXPECT_FALSE(console.InsertMode());
    Type("LX");  // overwrites, then appends at the end
    EXPECT_EQ(console.Line(0), "elLX");
    Tap(kHome);
    console.Character(kBackspace);  // at column 0: nothing
    EXPECT_EQ(console.Line(0), "elLX");
}

TEST_F(ConsoleTest, HeldLeftActsOnFirstFifthSeventhAndNinthUpdate)
{
    Open();
    Type(std::string(20, 'x'));
    std::vector<int> moved;
    int before = console.Cursor();
    for (int update = 1; update <= 9; ++update) {
        Frame(kLeft, true);
        if (console.Cursor() != before)
            moved.push_back(update);
        before = console.Cursor();
    }
    EXPECT_EQ(moved, (std::vector<int>{1, 5, 7, 9}));
}

TEST_F(ConsoleTest, LinesStopAt254Characters)
{
    Open();
    Type(std::string(254, 'a'));
    console.Character('b');
    EXPECT_EQ(console.Line(0).size(), 254u);
}

TEST_F(ConsoleTest, EnterRunsTheLineAndRemembersIt)
{
    Open();
    Type("answer = 6 * 7");
    console.Character(kEnter);
    EXPECT_EQ(LuaGetNumber("answer"), 42);
    EXPECT_EQ(console.Current(), 1);
    EXPECT_EQ(console.Line(0), "answer = 6 * 7");
    console.Character(kEnter);  // an empty line runs and moves on
    EXPECT_EQ(console.Current(), 2);
    Type("%d %s");  // never a format
    console.Character(kEnter);
    EXPECT_NE(Log().find("%d %s"), std::string::npos);
    Tap(kUp);
    EXPECT_EQ(console.Line(console.Current()), "%d %s");
    Tap(kUp);
    Tap(kUp);
    EXPECT_EQ(console.Line(console.Current()), "answer = 6 * 7");
    Tap(kDown);
    EXPECT_EQ(console.Line(console.Current()), "");
}

// Enter pressed twice on a mistyped line: two errors at once, logged, and the
// game goes on.
TEST_F(ConsoleTest, TypedErrorsNeverCloseTheGame)
{
    GErrorReporter::Instance().SetClock([] { return 1000u; });
    Open();
    Type("x = = 1");
    console.Character(kEnter);
    Type("x = = 1");
    console.Character(kEnter);
    EXPECT_EQ(closeRequests_, 0);
    EXPECT_FALSE(GErrorReporter::Instance().Braked());
    const std::string log = Log();
    const std::size_t first = log.find("LUA: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("LUA: ", first + 1), std::string::npos);
    EXPECT_EQ(log.find("Too many errors"), std::string::npos);
}

TEST_F(ConsoleTest, HistoryRoundTrip)
{
    // The file's first line is the one being typed; Up recalls the second.
    Write("console.hst", "n = 1\nnewest\nolder\n");
    console.Load();
    Open();
    EXPECT_EQ(console.Line(console.Current()), "n = 1");
    Tap(kEnd);
    Type(" + 1");
    console.Character(kEnter);
    EXPECT_EQ(LuaGetNumber("n"), 2);

    GDisplay::Instance().Init(640, 480);
    console.Draw();  // a console that was shown saves its history
    console.Save();
    console.Reset();
    console.Load();
    Open();
    Tap(kUp);
    EXPECT_EQ(console.Line(console.Current()), "n = 1 + 1");
    Tap(kUp);
    EXPECT_EQ(console.Line(console.Current()), "newest");
    Tap(kUp);
    EXPECT_EQ(console.Line(console.Current()), "older");
    GDisplay::Instance().Release();
}

TEST_F(ConsoleTest, NotShownMeansNotSaved)
{
    console.Save();
    EXPECT_FALSE(std::filesystem::exists("console.hst"));
}

TEST_F(ConsoleTest, DrawsTheLinesAndTheCursor)
{
    GDisplay::Instance().Init(640, 480);
    GDisplay::Instance().Clear();
    console.Draw();  // closed: nothing
    EXPECT_EQ(GDisplay::Instance().Target().Row(417)[35], 0);
    Open();
    console.Draw();
    EXPECT_EQ(GDisplay::Instance().Target().Row(417)[35], 0xFFFF);  // the cursor at column 0
    GDisplay::Instance().Release();
}

}  // namespace
