// A call into the scripts that runs past the limit is stopped with an error
// at the line it was running; the next call runs as usual. The engine's own
// waits do not count, and calls made while one lasts are timed alone.
#include <chrono>
#include <lua.hpp>
#include <thread>

#include "EngineFixture.h"
#include "GSys/Lua/GWatchdog.h"

namespace {

constexpr double kLimit = 0.2;  // seconds

// Waits longer than the limit, as a film or a message box would.
int WaitLong(lua_State*)
{
    const GWatchdog::Wait waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}

// Waits, and meanwhile the loop runs a runaway statement of its own.
int WaitAndRunAway(lua_State* L)
{
    const GWatchdog::Wait waiting;
    lua_pushnumber(L, LuaDoString("while 1 do end"));
    return 1;
}

class WatchdogTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        lua_register(GLua_State(), "WaitLong", WaitLong);
        lua_register(GLua_State(), "WaitAndRunAway", WaitAndRunAway);
        GWatchdog::Instance().SetLimit(kLimit);
    }
    void TearDown() override
    {
        GWatchdog::Instance().SetLimit(0);
        EngineFixture::TearDown();
    }
};

TEST_F(WatchdogTest, ARunawayCallIsStoppedWhereItRanAndTheNextRuns)
{
    const struct {
        const char* statement;
        const char* place;  // where the log says it was stopped
    } cases[] = {
        {"while 1 do end", "[string \"while 1 do end\"]:1: script stopped: ran for 0.2 s"},
        {"n = 0\nwhile 1 do n = n + strlen(strrep('a', 10)) end",
         "[string \"n = 0...\"]:2: script stopped: ran for 0.2 s"},
        // Caught inside, the error comes back until the outer loop stops too.
        {"function f() while 1 do end end\nwhile 1 do call(f, {}, 'x') end",
         "script stopped: ran for 0.2 s"},
        {"function Game_Update() while 1 do end end Game_Update()", ":1: script stopped: ran for 0.2 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        GErrorReporter::Instance().Reset();
        std::filesystem::remove("gsys.log");
        EXPECT_NE(LuaDoString("%s", c.statement), 0);
        EXPECT_NE(Log().find(c.place), std::string::npos) << Log();
        EXPECT_EQ(LuaDoString("after = 1"), 0);
        EXPECT_EQ(LuaGetNumber("after"), 1);
    }
}

TEST_F(WatchdogTest, WaitsDoNotCountAndCallsMadeMeanwhileAreTimedAlone)
{
    EXPECT_EQ(LuaDoString("WaitLong() WaitLong() done = 1"), 0);
    EXPECT_EQ(LuaGetNumber("done"), 1);
    EXPECT_EQ(LuaDoString("inner = WaitAndRunAway() outer = 1"), 0);
    EXPECT_NE(LuaGetNumber("inner"), 0);
    EXPECT_EQ(LuaGetNumber("outer"), 1);
    // The outer call's own time still counts after the wait.
    EXPECT_NE(LuaDoString("WaitLong() while 1 do end"), 0);
    EXPECT_NE(Log().find("script stopped"), std::string::npos);
}

TEST_F(WatchdogTest, WithoutALimitACallRunsOn)
{
    GWatchdog::Instance().SetLimit(0);
    EXPECT_EQ(LuaDoString("local t = clock() while clock() - t < 0.4 do end done = 1"), 0);
    EXPECT_EQ(LuaGetNumber("done"), 1);
    EXPECT_EQ(Log(), "");
}

}  // namespace
