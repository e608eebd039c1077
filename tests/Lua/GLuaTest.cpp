#include <lua.hpp>
#include <optional>

#include "EngineFixture.h"

namespace {

class LuaHostTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_EQ(LuaDoString("a = { b = { [3] = { c = 42 }, s = 'text' } } zero = 0 f = print"), 0);
    }
};

TEST_F(LuaHostTest, ReadsValuesAtDottedPaths)
{
    const struct {
        const char* path;
        const char* type;
        double number;
        std::optional<std::string> text;
    } cases[] = {
        {"a.b.3.c", "number", 42, "42"},
        {"a.b.s", "string", 0, "text"},
        {"a.b", "table", 0, std::nullopt},
        {"zero", "number", 0, "0"},
        {"f", "function", 0, std::nullopt},
        {"io.stdout", "userdata", 0, std::nullopt},
        {"undefined", "nil", 0, std::nullopt},
        {"a.b.4", "nil", 0, std::nullopt},
        {"undefined.x.y", "nil", 0, std::nullopt},   // through nil
        {"a.b.3.c.d", "nil", 0, std::nullopt},       // through a number
    };
    lua_State* L = GLua_State();
    const int top = lua_gettop(L);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_STREQ(LuaGetType(c.path), c.type);
        EXPECT_EQ(LuaGetNumber(c.path), c.number);
        EXPECT_EQ(LuaGetString(c.path), c.text);
    }
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(Log(), "");
}

TEST_F(LuaHostTest, PushPathLeavesTheValueAboveTheSavedTop)
{
    lua_State* L = GLua_State();
    const int saved = LuaPushPath("a.b.3.c");
    EXPECT_EQ(lua_gettop(L), saved + 1);
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_settop(L, saved);
}

TEST_F(LuaHostTest, TruthOfPathsAndExpressions)
{
    const struct {
        const char* expression;
        bool truth;
    } cases[] = {
        {"undefined", false},
        {"zero", true},  // only nil is false
        {"a.b.3.c", true},
        {"a.b.3", true},
        {"a.b.4", false},
        {"a.b.3.c == 42", true},
        {"a.b.3.c > 41.5", true},  // a decimal number is not a path step
        {"nil", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(LuaIsTrue(c.expression), c.truth);
    }
    EXPECT_EQ(Log(), "");
}

TEST(LuaPathToExpression, NumericPartsBecomeIndexes)
{
    const struct {
        const char* path;
        const char* expression;
    } cases[] = {
        {"a.b.3.c", "a.b[3].c"},
        {"a.3", "a[3]"},
        {"a.3.4", "a[3][4]"},
        {"a.12.b.7", "a[12].b[7]"},
        {"x > 0.5", "x > 0.5"},
        {"t.b", "t.b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LuaPathToExpression(c.path), c.expression) << c.path;
}

TEST_F(LuaHostTest, SetsNumbersAndTextsExactly)
{
    const double numbers[] = {0.1234567, 1e-9, -3.0, 1e300, 2147483648.0};
    for (double value : numbers) {
        ASSERT_EQ(LuaSetNumber("n", value), 0);
        EXPECT_EQ(LuaGetNumber("n"), value);
    }
    const std::string texts[] = {
        "plain", "it's", "say \"hi\"", "back\\slash\\", "two\nlines\r\n", "]]", "'); os.exit(1) --",
        std::string("nul\0byte", 8), "\x01\x7f\xff",
    };
    for (const std::string& text : texts) {
        ASSERT_EQ(LuaSetString("a.b.s", text), 0);
        EXPECT_EQ(LuaGetString("a.b.s"), text);
    }
}

TEST_F(LuaHostTest, RunsLongStatementsWhole)
{
    const std::string text(5000, 'x');
    ASSERT_EQ(LuaDoString("long = '%s'", text.c_str()), 0);
    EXPECT_EQ(LuaGetString("long"), text);
}

TEST_F(LuaHostTest, ScriptErrorsAreLoggedWithTracebackAndTheCallerGoesOn)
{
    ASSERT_EQ(LuaDoString("function inner() local x = nil; return x.y end\nfunction outer() inner() end"), 0);
    EXPECT_NE(LuaDoString("outer()"), 0);
    EXPECT_NE(LuaDoString("this is not lua"), 0);
    const std::string log = Log();
    EXPECT_EQ(log.rfind("LUA: error: ", 0), 0u) << log;
    EXPECT_NE(log.find("inner"), std::string::npos) << log;
    EXPECT_NE(log.find("outer"), std::string::npos) << log;
    EXPECT_NE(log.find("this is not lua"), std::string::npos) << log;
    EXPECT_EQ(LuaDoString("after = 1"), 0);
    EXPECT_EQ(LuaGetNumber("after"), 1);
}

TEST_F(LuaHostTest, RunsFilesFromDiskWithoutRegardToCase)
{
    std::filesystem::create_directories("Logic/Main");
    Write("Logic/Main/Init.lua", "Init = { ran = 1 }");
    EXPECT_EQ(LuaDoFile("logic\\main\\init.lua"), 0);
    EXPECT_EQ(LuaGetNumber("Init.ran"), 1);

    EXPECT_EQ(LuaDoFile("Logic/Missing.lua"), 0);
    EXPECT_EQ(Log(), "");
}

TEST_F(LuaHostTest, RunsLargeScriptsWhole)
{
    // Exactly 500,000 bytes: a long comment, then a statement at the very end.
    const std::string head = "big = 1\n--", tail = "\nbig = 2";
    const std::string script = head + std::string(500000 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(script.size(), 500000u);
    Write("big.lua", script);
    EXPECT_EQ(LuaDoFile("big.lua"), 0);
    EXPECT_EQ(LuaGetNumber("big"), 2);
    EXPECT_EQ(Log(), "");
}

TEST_F(LuaHostTest, ScriptWithANulByteIsReported)
{
    Write("nul.lua", std::string("before = 1\n\0after = 1\n", 22));
    EXPECT_NE(LuaDoFile("nul.lua"), 0);
    EXPECT_NE(Log().find("LUA: "), std::string::npos);
    EXPECT_EQ(LuaDoString("still = 1"), 0);
}

TEST_F(LuaHostTest, ObjectStatementsQuoteTheName)
{
    ASSERT_EQ(LuaDoString("GObjects = {}\n"
                          "function GObjects:New(name, arg) return { _name = name, arg = arg } end\n"
                          "function DeleteGO(o) deleted = o._name end"),
              0);
    EXPECT_EQ(LuaNewObject("Hero", "{ hp = 3 }"), 0);
    EXPECT_EQ(LuaGetString("Hero._name"), "Hero");
    EXPECT_EQ(LuaGetNumber("Hero.arg.hp"), 3);
    EXPECT_EQ(LuaDeleteObject("Hero"), 0);
    EXPECT_EQ(LuaGetString("deleted"), "Hero");
    EXPECT_EQ(LuaDoString("rawset(globals(),\"Hero\", nil)"), 0);
    EXPECT_STREQ(LuaGetType("Hero"), "nil");
}

TEST_F(LuaHostTest, CallsMethodsThroughTheStack)
{
    ASSERT_EQ(LuaDoString("Game = { n = 0 }\nfunction Game:Update() self.n = self.n + 1 end"), 0);
    lua_State* L = GLua_State();
    const int top = lua_gettop(L);
    EXPECT_EQ(LuaCallMethod("Game", "Update"), 0);
    EXPECT_EQ(LuaCallMethod("Game", "Update"), 0);
    EXPECT_EQ(LuaGetNumber("Game.n"), 2);
    EXPECT_EQ(lua_gettop(L), top);

    // Inherited through a metatable, and at a dotted path.
    ASSERT_EQ(LuaDoString("Base = { Update = Game.Update } Hero = setmetatable({ n = 5 }, { __index = Base })\n"
                          "World = { Hero = Hero }"),
              0);
    EXPECT_EQ(LuaCallMethod("Hero", "Update"), 0);
    EXPECT_EQ(LuaCallMethod("World.Hero", "Update"), 0);
    EXPECT_EQ(LuaGetNumber("Hero.n"), 7);

    EXPECT_NE(LuaCallMethod("Game", "Missing"), 0);
    EXPECT_NE(LuaCallMethod("NoGame", "Update"), 0);
    EXPECT_NE(Log().find("Missing"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(LuaHostTest, PreparedCallsFollowTheScriptsChanges)
{
    ASSERT_EQ(LuaDoString("Game = { n = 0 }\nfunction Game:Update() self.n = self.n + 1 end"), 0);
    GLuaMethodCall update("Game", "Update");
    EXPECT_EQ(update.Call(), 0);
    // A new method, then a new object: each call finds what is there now.
    ASSERT_EQ(LuaDoString("function Game:Update() self.n = self.n + 10 end"), 0);
    EXPECT_EQ(update.Call(), 0);
    EXPECT_EQ(LuaGetNumber("Game.n"), 11);
    ASSERT_EQ(LuaDoString("Old = Game Game = setmetatable({ n = 100 }, { __index = Old })"), 0);
    EXPECT_EQ(update.Call(), 0);
    EXPECT_EQ(LuaGetNumber("Game.n"), 110);
    EXPECT_EQ(LuaGetNumber("Old.n"), 11);
    ASSERT_EQ(LuaDoString("Game = nil"), 0);
    EXPECT_NE(update.Call(), 0);
}

TEST_F(LuaHostTest, StatementsRunAgainFromTheirCompiledForm)
{
    // The same text runs every time, and sees the values of its time.
    ASSERT_EQ(LuaDoString("x = 1"), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(LuaDoString("x = x * 2"), 0);
    EXPECT_EQ(LuaGetNumber("x"), 8);
    // A statement that does not compile is reported every time it is run.
    EXPECT_NE(LuaDoString("x = = 1"), 0);
    const std::size_t reported = Log().size();
    EXPECT_NE(LuaDoString("x = = 1"), 0);
    EXPECT_GT(Log().size(), reported);
    // After globals(t) a statement reads and writes the new globals.
    ASSERT_EQ(LuaDoString("y = 1"), 0);
    ASSERT_EQ(LuaDoString("mine = { y = 5, globals = globals } mine.old = globals(mine)"), 0);
    ASSERT_EQ(LuaDoString("y = 7"), 0);
    ASSERT_EQ(LuaDoString("globals(old)"), 0);
    EXPECT_EQ(LuaGetNumber("y"), 1);
    EXPECT_EQ(LuaGetNumber("mine.y"), 7);
}

TEST(LuaQuote, MakesLiteralsThatReadBackUnchanged)
{
    EXPECT_EQ(LuaQuote("a'b\"c\\"), "\"a'b\\\"c\\\\\"");
    EXPECT_EQ(LuaQuote(std::string("\0" "1", 2)), "\"\\0001\"");
}

}  // namespace
