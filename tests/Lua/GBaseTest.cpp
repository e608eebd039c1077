#include <lua.hpp>

#include "EngineFixture.h"
#include "GSys/Core/GClock.h"
#include "GSys/Core/GRandom.h"
#include "GSys/Lua/GBaseLib.h"

namespace {

// Sequences worked out with an independent model of the generator.
TEST(GRandom, FollowsTheKnownSequences)
{
    GRandom random(12345);
    for (std::uint32_t expected : {0xc9a45d0du, 0x9ed7b507u, 0x495a93ccu, 0x3305c9a3u, 0x2501d266u})
        EXPECT_EQ(random.Next(), expected);

    // The first words after the state is regenerated.
    random.Seed(12345);
    for (int i = 0; i < GRandom::kWords; ++i)
        random.Next();
    for (std::uint32_t expected : {0xef63dfd6u, 0x9d61958cu, 0x97dfdbafu})
        EXPECT_EQ(random.Next(), expected);

    random.Seed(0);
    for (std::uint32_t expected : {0x9fe04ff0u, 0x92e4987au, 0xf65fddbeu})
        EXPECT_EQ(random.Next(), expected);

    random.Seed(7);
    for (double expected : {0.761493124300614, 0.2988149793818593, 0.924566860543564})
        EXPECT_DOUBLE_EQ(random.Real(), expected);
}

TEST(GRandom, RangesStayInsideTheirBounds)
{
    GRandom random(99);
    for (int i = 0; i < 2000; ++i) {
        const int value = random.Range(1, 5);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 5);
    }
    EXPECT_EQ(random.Range(3, 1), INT32_MIN);
    EXPECT_EQ(random.Range(7, 7), 7);
    const int wide = random.Range(INT32_MIN, INT32_MAX);
    EXPECT_GE(wide, INT32_MIN);
}

TEST(IsoDist, ScalesRowsAndTruncates)
{
    const struct {
        double x1, y1, x2, y2, distance;
    } cases[] = {
        {0, 1, 0, 0, 1},     // 1.4142 truncates to 1
        {0, 10, 0, 0, 14},
        {3, 0, 0, 0, 3},
        {3.9, 0, 0.5, 0, 3},  // x truncated first
        {-3, 0, 0, 0, 3},
        {0, 0, 3, 10, 14.317821063276353},  // sqrt(9 + 196)
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GSys_IsoDist(c.x1, c.y1, c.x2, c.y2), c.distance)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
}

using BaseFunctionsTest = EngineFixture;

TEST_F(BaseFunctionsTest, RandomInItsThreeForms)
{
    ASSERT_EQ(LuaDoString("randomseed(7)\n"
                          "r = {} for i = 1, 10 do r[i] = random(1, 6) end\n"
                          "randomseed(7) real = random()\n"
                          "low = 6 for i = 1, 1000 do local v = random(5) if v < low then low = v end end\n"
                          "bad = random(3, 1)\n"
                          "big = random(2147483647)"),
              0);
    const int expected[] = {5, 2, 6, 3, 1, 1, 5, 5, 2, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(LuaGetNumber(("r." + std::to_string(i + 1)).c_str()), expected[i]) << i;
    EXPECT_DOUBLE_EQ(LuaGetNumber("real"), 0.761493124300614);
    EXPECT_EQ(LuaGetNumber("low"), 1);
    EXPECT_EQ(LuaGetNumber("bad"), -2147483648.0);
    EXPECT_GE(LuaGetNumber("big"), 1);
    EXPECT_EQ(Log(), "");
}

TEST_F(BaseFunctionsTest, ArgumentErrorsAreScriptErrors)
{
    EXPECT_NE(LuaDoString("random(1, 2, 3)"), 0);
    EXPECT_NE(LuaDoString("IsoDist(1, 2, 3)"), 0);
    EXPECT_NE(LuaDoString("randomseed('seven')"), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("wrong number of arguments"), std::string::npos) << log;
    EXPECT_NE(log.find("bad argument #4 to 'IsoDist'"), std::string::npos) << log;
    EXPECT_NE(log.find("bad argument #1 to 'randomseed'"), std::string::npos) << log;
}

TEST_F(BaseFunctionsTest, PrintJoinsWhatTostringGivesWithTabs)
{
    GOutputCapture capture;
    ASSERT_EQ(LuaDoString("print(1, nil, 'two', 2.5) print()"
                          " print(setmetatable({}, {__tostring = function() return 'obj' end}))"),
              0);
    EXPECT_NE(LuaDoString("print('a', setmetatable({}, {__tostring = function() error('no text') end}))"), 0);
    EXPECT_NE(LuaDoString("print(setmetatable({}, {__tostring = function() return {} end}))"), 0);
    ASSERT_EQ(LuaDoString("print('after')"), 0);
    // The failing lines print nothing; their errors are captured too.
    const std::string text = capture.Text();
    EXPECT_EQ(text.rfind("1\tnil\ttwo\t2.5\n\nobj\nLUA: error: ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 7), "\nafter\n") << text;
    const std::string log = Log();
    EXPECT_NE(log.find("no text"), std::string::npos) << log;
    EXPECT_NE(log.find("must return a string to `print'"), std::string::npos) << log;
}

TEST_F(BaseFunctionsTest, MessagesGoToTheLogAsTheyAre)
{
    ASSERT_EQ(LuaDoString("MsgBox('100%% done')\n_ALERT('second')"), 0);
    EXPECT_EQ(Log(), "LUA: 100% done\nLUA: second\n");
}

TEST_F(BaseFunctionsTest, ShellFunctions)
{
    ASSERT_EQ(LuaDoString("v = KRE_Version() KRE_Refresh(1, 2) KRE_SelectGO() KRE_AdjustScrollBars() "
                          "KRE_GOProperties('x') KRE_Exit()"),
              0);
    EXPECT_EQ(LuaGetString("v"), "2.48  [11/04/2002]");
    EXPECT_EQ(closeRequests_, 1);
}

TEST_F(BaseFunctionsTest, SystemTimeIsTheMillisecondCounter)
{
    ASSERT_EQ(LuaDoString("t = GetSysTime()"), 0);
    EXPECT_NEAR(LuaGetNumber("t"), GSys_GetSysTime(), 1000);
}

class ErrorBrakeTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GErrorReporter::Instance().SetClock([this] { return now_; });
    }
};

TEST_F(ErrorBrakeTest, TwoReportsWithin500msClose)
{
    now_ = 100;  // right after start: the first report is never one too many
    GSys_Error("first");
    EXPECT_EQ(closeRequests_, 0);
    now_ = 700;
    GSys_Error("second");  // 600 ms later
    EXPECT_EQ(closeRequests_, 0);
    now_ = 1199;
    GSys_Error("third");  // 499 ms later
    EXPECT_EQ(closeRequests_, 1);
    EXPECT_TRUE(GErrorReporter::Instance().Braked());
    EXPECT_EQ(Log(), "first\nsecond\nthird\nToo many errors ...\n");
}

TEST_F(ErrorBrakeTest, ClockWrapIsNoFlood)
{
    now_ = 0xFFFFFF00u;
    GSys_Error("before wrap");
    now_ = 0x100;  // 512 ms later, across the wrap
    GSys_Error("after wrap");
    EXPECT_EQ(closeRequests_, 0);
}

TEST_F(ErrorBrakeTest, BrakeWithoutShellFunctionsEndsQuietly)
{
    ASSERT_EQ(LuaDoString("KRE_Exit = nil"), 0);
    for (int i = 0; i < 10000; ++i)
        LuaDoString("error('again')");
    EXPECT_EQ(LuaDoString("alive = 1"), 0);
    EXPECT_NE(Log().find("Too many errors ..."), std::string::npos);
}

// Errors of statements a person typed or the editor composed are logged but
// neither arm nor trip the brake; the game's own calls keep it, also when
// they run inside such a statement.
TEST_F(ErrorBrakeTest, ExemptScopesLogButNeverBrake)
{
    {
        const GBrakeScope typed(GBrakeScope::Exempt);
        now_ = 100;
        LuaDoString("error('typo one')");
        now_ = 150;
        LuaDoString("error('typo two')");
        EXPECT_EQ(closeRequests_, 0);
        {
            const GBrakeScope frame(GBrakeScope::Applies);
            now_ = 200;
            GSys_Error("frame one");
            EXPECT_EQ(closeRequests_, 0);  // the typed errors did not arm the brake
            now_ = 250;
            GSys_Error("frame two");
            EXPECT_EQ(closeRequests_, 1);
        }
        EXPECT_TRUE(GErrorReporter::Instance().Exempt());
    }
    EXPECT_FALSE(GErrorReporter::Instance().Exempt());
    const std::string log = Log();
    EXPECT_NE(log.find("typo one"), std::string::npos);
    EXPECT_NE(log.find("typo two"), std::string::npos);
    EXPECT_NE(log.find("frame two\nToo many errors ...\n"), std::string::npos);
}

TEST_F(ErrorBrakeTest, AnExemptErrorLeavesTheGamesStampAlone)
{
    now_ = 100;
    GSys_Error("game");
    {
        const GBrakeScope typed(GBrakeScope::Exempt);
        now_ = 1000;
        GSys_Error("typed");
    }
    now_ = 1100;  // 100 ms after the typed error, 1000 ms after the game's
    GSys_Error("game again");
    EXPECT_EQ(closeRequests_, 0);
}

TEST_F(ErrorBrakeTest, LongMessagesAreWrittenWhole)
{
    const std::string text(3000, 'e');
    GSys_Error("%s", text.c_str());
    EXPECT_EQ(Log(), text + "\n");
}

// A typed loop that catches its own error repeats one report as fast as it
// runs; the log keeps the line once and how often it came.
TEST_F(ErrorBrakeTest, RepeatedReportsAreCountedNotWrittenAgain)
{
    {
        const GBrakeScope typed(GBrakeScope::Exempt);
        for (int i = 0; i < 6; ++i)
            GSys_Error("same");
        GSys_Error("other");
        GErrorReporter::Instance().Log("plain\n");
        GSys_Error("other");
        for (unsigned i = 0; i <= GErrorReporter::kRepeatsPerNote; ++i)
            GSys_Error("loop");
    }
    {
        const GBrakeScope typedAgain(GBrakeScope::Exempt);
        GSys_Error("loop");  // a new statement says its error whole
    }
    EXPECT_EQ(Log(), "same\n(the line above came 5 more times)\nother\nplain\nother\nloop\n"
                     "(the line above came 10000 more times)\nloop\n");
    std::string said;
    {
        const GBrakeScope typed(GBrakeScope::Exempt);
        GOutputCapture capture;
        GSys_Error("loop");
        GSys_Error("loop");
        said = capture.Text();
    }
    EXPECT_EQ(said, "loop\n(the line above came 1 more times)\n");
}

}  // namespace
