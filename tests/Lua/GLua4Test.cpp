#include "GSys/Lua/GLua4.h"
#include "GSys/Lua/GLuaGuard.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Case {
    std::string input;
    std::string expected;
};

// ------------------------------------------------------------- translation

TEST(GLua4Translate, RewritesOnlyTheLua4Constructs)
{
    const std::vector<Case> cases = {
        // upvalues where an expression or a statement starts
        {"return %x", "return x"},
        {"f(%a, -%b, {%c; n = %d}, t[%e])", "f(a, -b, {c; n = d}, t[e])"},
        {"local f = function(k) %print(k) end", "local f = function(k) print(k) end"},
        {"function o.m:n(a) %g(a) end", "function o.m:n(a) g(a) end"},
        {"f(x)\n%g(y)", "f(x)\ng(y)"},
        {"if a then %f() end", "if a then f() end"},
        // modulo after an operand
        {"return a % b, x%2, t[1]%3, f()%n, a %b", "return a % b, x%2, t[1]%3, f()%n, a %b"},
        {"return 7 % 2, (x)%y, s.n%4", "return 7 % 2, (x)%y, s.n%4"},
        // strings and comments untouched
        {"s = format(\"%d%%\", %x) -- %y", "s = format(\"%d%%\", x) -- %y"},
        {"s = gsub(s, '%a+', '%1') --[[ %z\n%w ]] t = [[%v]]", "s = gsub(s, '%a+', '%1') --[[ %z\n%w ]] t = [[%v]]"},
        {"s = \"a\\\"%b\"", "s = \"a\\\"%b\""},
        // table-for
        {"for k, v in t do end", "for k, v in __lua4_iter(t) do end"},
        {"for k,v in %t do end", "for k,v in __lua4_iter(t) do end"},
        {"for k, v in pairs(t) do end", "for k, v in __lua4_iter(pairs(t)) do end"},
        {"for k, v in a.b[1] do end", "for k, v in __lua4_iter(a.b[1]) do end"},
        {"for k, v in f(function() while x do end for i=1,2 do end if a then end return t end) do end",
         "for k, v in __lua4_iter(f(function() while x do end for i=1,2 do end if a then end return t end)) do end"},
        {"for a in t do for b in u do end end", "for a in __lua4_iter(t) do for b in __lua4_iter(u) do end end"},
        {"for i = 1, n do end", "for i = 1, n do end"},
        // Lua 4 nested long strings, which Lua 5.1 rejects, get a level
        {"s = [[a [[b]] c]]", "s = [=[a [[b]] c]=]"},
        {"s = [[x]=] [[y]] ]]", "s = [==[x]=] [[y]] ]==]"},
        {"--[[ [[x]] ]] y = 1", "--[=[ [[x]] ]=] y = 1"},
        {"s = [==[ [[ ]==]", "s = [==[ [[ ]==]"},
        // a script with none of these comes back as written
        {"GObjects:Add({ _name = \"v1\", x = 12, y = 7 })\n", "GObjects:Add({ _name = \"v1\", x = 12, y = 7 })\n"},
        // a script header is blanked, its line break kept
        {"#!/usr/bin/lua\nreturn 1", "\nreturn 1"},
        {"#!/usr/bin/lua\nreturn 1 -- no upvalue, loop or long bracket", "\nreturn 1 -- no upvalue, loop or long bracket"},
        // malformed input passes through for Lua to report
        {"for k, v in t", "for k, v in t"},
        {"s = 'open\nx = 1", "s = 'open\nx = 1"},
        {"x = [[never closed [[", "x = [[never closed [["},
        {"%", "%"},
        {"s = '\\", "s = '\\"},
    };
    for (const Case& c : cases) {
        const std::string out = GLua4_Translate(c.input);
        EXPECT_EQ(out, c.expected) << "input: " << c.input;
        // Error messages keep their line numbers only if no line break moves.
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(c.input.begin(), c.input.end(), '\n'));
    }
}

// ------------------------------------------------------------- the state

// Appends each _ALERT text to the std::string in its upvalue.
int collectAlert(lua_State* L)
{
    auto* alerts = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    alerts->append(text, size);
    return 0;
}

class GLua4 : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = GLuaGuard_NewState(memoryLimit());
        ASSERT_NE(L, nullptr);
        GLua4_OpenLibs(L);
        lua_pushlightuserdata(L, &alerts);
        lua_pushcclosure(L, collectAlert, 1);
        lua_setglobal(L, "_ALERT");
    }

    void TearDown() override { GLuaGuard_CloseState(L); }

    virtual std::size_t memoryLimit() const { return std::size_t{1} << 30; }

    int run(const std::string& code, const char* name = "=test")
    {
        return GLua4_DoBuffer(L, code.data(), code.size(), name);
    }

    // tostring of the first result of a chunk, or the alerts when it fails.
    std::string result(const std::string& code)
    {
        const int top = lua_gettop(L);
        if (run(code) != 0)
            return "failed: " + alerts;
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, top + 1);
        lua_call(L, 1, 1);
        std::string out = lua_tostring(L, -1);
        lua_settop(L, top);
        return out;
    }

    void expectResults(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(result(c.input), c.expected) << "chunk: " << c.input;
    }

    // Each chunk fails with a message holding `expected`, the state going on.
    void expectErrors(const std::vector<Case>& cases, int status = LUA_ERRRUN)
    {
        for (const Case& c : cases) {
            alerts.clear();
            EXPECT_EQ(run(c.input), status) << c.input;
            EXPECT_NE(alerts.find(c.expected), std::string::npos) << c.input << "\n" << alerts;
            EXPECT_EQ(lua_gettop(L), 0);
        }
        EXPECT_EQ(result("return 1 + 1"), "2");
    }

    std::string global(const char* name)
    {
        lua_getglobal(L, name);
        std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return out;
    }

    lua_State* L = nullptr;
    std::string alerts;
};

TEST_F(GLua4, RunsLua4Programs)
{
    expectResults({
        {"local function make(x) return function(y) return %x + y end end return make(2)(3)", "5"},
        {"local s = 0 for k, v in {a = 1, b = 2, c = 3} do s = s + v end return s", "6"},
        {"local s = 0 for k, v in pairs({1, 2}) do s = s + v end return s", "3"},
        {"local s = '' for w in string.gfind('ab cd', '%a+') do s = s .. w end return s", "abcd"},
        {"local s = 0 for i = 1, 3 do s = s + i end return s", "6"},
        {"return getn({1, 2, 3}) .. getn({n = 5, 1}) .. getn({[10] = 1, [3] = 2}) .. getn({}) .. getn({n = 'x', 1, 2})",
         "351002"},
        {"local t = {n = 0} tinsert(t, 'a') tinsert(t, 'c') tinsert(t, 2, 'b') return t[1] .. t[2] .. t[3] .. t.n",
         "abc3"},
        {"local t = {'a', 'b', 'c'} local r = tremove(t, 1) return r .. t[1] .. t[2] .. t.n .. tostring(t[3])",
         "abc2nil"},
        {"local t = {n = 0} return select('#', tremove(t)) .. t.n", "00"},
        {"local a, b = strfind('hello world', 'wor') return a .. ',' .. b", "7,9"},
        {"local s, n = gsub('hello', 'l', 'L') return s .. n", "heLLo2"},
        {"return strsub(strupper('abc'), 2) .. strlen('abcd') .. format('%03d', 7)", "BC4007"},
        {"return strrep('ab', 3) .. strrep('x', 0) .. strrep('y', -1) .. string.rep('z', 2.9)", "abababzz"},
        {"return abs(sin(30) - 0.5) < 1e-12 and abs(cos(60) - 0.5) < 1e-12 and abs(asin(0.5) - 30) < 1e-12", "true"},
        {"return abs(atan2(1, 1) - 45) < 1e-12 and abs(atan(1) - 45) < 1e-12", "true"},
        {"return mod(7, 3) .. mod(-7, 3) .. floor(PI)", "1-13"},
        {"return tostring(random) .. tostring(randomseed)", "nilnil"},
        {"local t = {3, 1, 2; n = 2} sort(t) return t[1] .. t[2] .. t[3]", "132"},
        {"local t = {'b', 'c', 'a'} sort(t, function(a, b) return a > b end) return t[1] .. t[2] .. t[3]", "cba"},
        {"return foreach({a = 1}, function(k, v) return k .. v end)", "a1"},
        {"local n = 0 local r = foreachi({5, 6, 7}, function(i, v) n = n + 1 if v == 6 then return i end end)"
         " return r .. n",
         "22"},
        {"return call(function(a, b) return a + b end, {1, 2})", "3"},
        {"setglobal('g1', 4) return getglobal('g1')", "4"},
        {"local old = globals({}) local mine = globals(old) return type(mine) .. tostring(globals() == old)",
         "tabletrue"},
        {"collectgarbage(0) return collectgarbage('count') > 0", "true"},
    });
    EXPECT_EQ(alerts, "");
}

TEST_F(GLua4, DostringFollowsLua4ResultConvention)
{
    expectResults({
        {"local a, b = dostring('return 1, 2') return a + b", "3"},
        {"return type(dostring('x = 1'))", "userdata"},
        {"dostring('for k, v in {a = 9} do got = v end') return got", "9"},
        {"local r, kind = dostring('error(\"e\")') return tostring(r) .. '|' .. kind", "nil|run-time error"},
        {"local r, kind = dostring('x = = 1') return tostring(r) .. '|' .. kind", "nil|syntax error"},
    });
    EXPECT_NE(alerts.find("e\n"), std::string::npos);
    EXPECT_NE(alerts.find("unexpected symbol"), std::string::npos);
}

TEST_F(GLua4, ProtectedCallReportsThroughItsHandler)
{
    EXPECT_EQ(result("return tostring(call(function() error('quiet') end, {}, 'x', nil))"), "nil");
    EXPECT_EQ(alerts, "");

    EXPECT_EQ(result("call(function() error('boom') end, {}, 'x', function(m) msg = m end)"
                     " return tostring(_ERRORMESSAGE ~= nil)"),
              "true");
    EXPECT_NE(global("msg").find("boom"), std::string::npos);
    EXPECT_EQ(alerts, "");

    EXPECT_EQ(result("return tostring(call(function() error('loud') end, {}, 'x'))"), "nil");
    EXPECT_NE(alerts.find("error: test:1: loud"), std::string::npos);
}

TEST_F(GLua4, UnprotectedCallPropagatesAndIsReportedOnce)
{
    EXPECT_EQ(run("call(function() error('boom') end, {})"), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(alerts.find("boom"), std::string::npos);
    EXPECT_EQ(alerts.find("error:"), alerts.rfind("error:"));
}

TEST_F(GLua4, EditorStatementsRunAsWritten)
{
    run("GObjects = {} function GObjects:New(name, arg) return {name = name, arg = arg, owner = self} end");
    EXPECT_EQ(run("y = 5"), 0);
    const std::string created = "x = GObjects:New(\"x\",y)";
    EXPECT_EQ(run(created, created.c_str()), 0);
    EXPECT_EQ(result("return x.name .. x.arg .. tostring(x.owner == GObjects)"), "x5true");
    const std::string cleared = "rawset(globals(),\"x\", nil)";
    EXPECT_EQ(run(cleared, cleared.c_str()), 0);
    EXPECT_EQ(result("return x"), "nil");
    EXPECT_EQ(alerts, "");
}

TEST_F(GLua4, RuntimeErrorReachesAlertWithTraceback)
{
    const std::string code =
        "function inner(x)\n"
        "  local y = nil\n"
        "  return y.z\n"
        "end\n"
        "function outer() inner(1) end\n"
        "outer()\n";
    EXPECT_EQ(run(code, "@scripts/fight.lua"), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(alerts.rfind("error: scripts/fight.lua:3:", 0), 0u) << alerts;
    EXPECT_NE(alerts.find("stack traceback:\n"), std::string::npos);
    EXPECT_NE(alerts.find("   1:  function `inner' at line 3 [scripts/fight.lua]\n"), std::string::npos) << alerts;
    EXPECT_NE(alerts.find("function `outer' at line 5"), std::string::npos) << alerts;
}

TEST_F(GLua4, TranslationKeepsLineNumbers)
{
    const std::string code =
        "local t = {a = 1} for k, v in t do local u = %t end local s = [[ [[x]]\n"
        " ]] local f = function() return %s end\n"
        "error('third')\n";
    EXPECT_EQ(run(code), LUA_ERRRUN);
    EXPECT_NE(alerts.find("test:3: third"), std::string::npos) << alerts;
}

TEST_F(GLua4, SyntaxErrorsAreReportedAndLeaveNothing)
{
    const std::vector<Case> cases = {
        {"x = = 1", "unexpected symbol near '='"},
        {std::string("\033Lua\x51\0junk", 9), "precompiled chunks are not accepted"},
        {std::string("x = 1 \0 y = 2", 13), "unexpected symbol"},
        {"s = 'unfinished", "unfinished string"},
    };
    for (const Case& c : cases) {
        alerts.clear();
        EXPECT_EQ(GLua4_Load(L, c.input.data(), c.input.size(), "=chunk"), LUA_ERRSYNTAX);
        EXPECT_EQ(lua_gettop(L), 0);
        EXPECT_EQ(alerts.rfind("error: ", 0), 0u);
        EXPECT_NE(alerts.find(c.expected), std::string::npos) << alerts;
    }
}

TEST_F(GLua4, EmbeddedNulInsideAStringLoads)
{
    const std::string code("return 'a\0b'", 12);
    ASSERT_EQ(run(code), 0);
    std::size_t size = 0;
    lua_tolstring(L, -1, &size);
    EXPECT_EQ(size, 3u);
}

TEST_F(GLua4, PCallLeavesResultsOrNothing)
{
    run("function pair(a) return a, a * 2 end function fail() error('no') end");
    lua_getglobal(L, "pair");
    lua_pushnumber(L, 3);
    ASSERT_EQ(GLua4_PCall(L, 1, 2), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 2), 6);
    lua_settop(L, 0);

    lua_pushstring(L, "kept");
    lua_getglobal(L, "fail");
    EXPECT_EQ(GLua4_PCall(L, 0, 0), LUA_ERRRUN);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "kept");
}

TEST_F(GLua4, UserErrorMessageReceivesTheMessage)
{
    run("_ERRORMESSAGE = function(m) got = m end");
    EXPECT_EQ(run("error('custom')"), LUA_ERRRUN);
    EXPECT_EQ(global("got"), "test:1: custom");
    EXPECT_EQ(run("error({})"), LUA_ERRRUN);
    EXPECT_EQ(global("got"), "(error object is a table value)");
    EXPECT_EQ(alerts, "");
}

TEST_F(GLua4, FailingErrorMessageNeitherRecursesNorCrashes)
{
    run("_ERRORMESSAGE = function(m) calls = (calls or 0) + 1 dostring('error(\"inner\")') error('again') end");
    EXPECT_EQ(run("error('outer')"), LUA_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(global("calls"), "1");
    EXPECT_EQ(result("return 1 + 1"), "2");
}

TEST_F(GLua4, DeepRecursionGivesAShortTraceback)
{
    EXPECT_EQ(run("function f() return 1 + f() end f()"), LUA_ERRRUN);
    EXPECT_NE(alerts.find("stack overflow"), std::string::npos);
    EXPECT_NE(alerts.find("       ...\n"), std::string::npos);
    EXPECT_LT(alerts.size(), 3000u);
}

TEST_F(GLua4, TagMethods)
{
    expectResults({
        {"return tag(nil) .. tag(1) .. tag('') .. tag({}) .. tag(print) .. tag(io.stdout)", "123450"},
        {"local t = newtag() return tostring(t > 5 and tag(settag({}, t)) == t)", "true"},
        {"local t = newtag() local o = settag({}, t)"
         " settagmethod(t, 'index', function(t, k) return k .. '!' end) o.here = 1 return o.foo .. o.here",
         "foo!1"},
        {"local t = newtag() settagmethod(t, 'add', function(a, b) return 42 end) return settag({}, t) + 1", "42"},
        {"local t = newtag() settagmethod(t, 'function', function(self, a) return a * 2 end) return settag({}, t)(21)",
         "42"},
        {"local t = newtag() local f = function() end settagmethod(t, 'gc', f)"
         " return tostring(settagmethod(t, 'gc', nil) == f) .. tostring(gettagmethod(t, 'gc'))",
         "truenil"},
        {"local t = newtag() local o = settag({}, t) settag(o, tag({})) return tag(o)", "4"},
    });
    EXPECT_EQ(alerts, "");
}

TEST_F(GLua4, GlobalTagMethodsOfNilSeeUndefinedGlobals)
{
    expectResults({
        {"defined = 1 settagmethod(tag(nil), 'getglobal', function(name, v) return 'undef:' .. name end)"
         " return missing .. defined",
         "undef:missing1"},
        {"settagmethod(tag(nil), 'setglobal', function(name, old, new) rawset(globals(), name, new * 2) end)"
         " fresh = 4 fresh = 5 return fresh",
         "5"},
        {"settagmethod(tag(nil), 'getglobal', nil) return tostring(missing)", "nil"},
    });
}

TEST_F(GLua4, BadArgumentsGiveClearErrors)
{
    expectErrors({
        {"tinsert(1, 2)", "bad argument #1 to 'tinsert' (table expected, got number)"},
        {"sort({n = 3, 1, 2})", "element 3 of 3 is nil"},
        {"settag(1, newtag())", "table or userdata expected"},
        {"settag({}, 99)", "not a valid tag"},
        {"settagmethod(99, 'index', print)", "not a valid tag"},
        {"settagmethod(newtag(), 'bogus', print)", "not a valid event name"},
        {"settagmethod(newtag(), 'add', 1)", "function or nil expected"},
        {"call(print, 1)", "bad argument #2 to 'call' (table expected, got number)"},
        {"call(print, {n = 100000}, 'x')", "too many arguments"},
        {"globals(1)", "table expected"},
        {"seek(1)", "FILE* expected"},
        {"appendto()", "string expected"},
        {"for k, v in nil do end", "attempt to call a nil value"},
        // one call asking for gigabytes is refused at once
        {"strrep('968473017', 968473017)", "strrep: a text of"},
        {"string.rep('ab', 1e300)", "is too long"},
        {"tremove({n = 2147483647}, -2147483648)", "tremove: "},
        {"tinsert({n = 1e9}, 1, 'x')", "tinsert: "},
    });
}

// ------------------------------------------------------------ the library

// Positions and counts at and past the int limits, NaN and infinities: Lua
// 5.1 read them through casts that wrap, so they answered nonsense or ran
// off the stack. The answers are those of the same call with the number
// clamped to where it points.
TEST_F(GLua4, LibraryAnswersAcrossTheIntLimits)
{
    expectResults({
        {"local a, b = unpack({1, 2, 3}, 2) return a .. b .. select('#', unpack({1, 2, 3}))", "233"},
        {"return select('#', unpack({}, 2^31, 2^31 + 1)) .. select('#', unpack({}, 1, 0))", "20"},
        {"return select('#', unpack({}, 0/0, 0/0))", "1"},
        {"return strsub('hello', 2, 1e300) .. strsub('hello', -2^31) .. '|' .. strsub('hello', 2^53)", "ellohello|"},
        {"return string.sub('hello', 0/0, 2) .. strsub('hello', -3, math.huge)", "hello"},
        {"return select('#', strbyte('hello', -2^31, 2^31)) .. strbyte('A') .. select('#', strbyte(''))", "5650"},
        {"return strchar(72, 105.9)", "Hi"},
        {"return strrep('', 2^31 - 1) .. '|' .. strrep('ab', 0/0) .. strrep('ab', 1.5)", "|ab"},
        {"return (gsub('aaa', 'a', 'b', 2^40)) .. (gsub('aaa', 'a', 'b', -2^40))", "bbbaaa"},
        {"local t = {1, 2, 3} table.insert(t, 1, 0) table.insert(t, 4) return table.concat(t)", "01234"},
        {"local t = {} table.insert(t, 2^31, 'x') table.insert(t, 2^53 + 2, 'y') return t[2^31] .. t[2^53]", "xy"},
        {"local t = {1, 2, 3} return table.remove(t, 1) .. table.concat(t) .. select('#', table.remove(t, 2^31))",
         "1230"},
        {"return math.ldexp(1, 2^40) == math.huge and math.ldexp(1, -2^40) == 0 and math.ldexp(3, 1)", "6"},
        {"local r = math.random(-2^31, 2^31 - 1) return r >= -2^31 and r <= 2^31 - 1 and r == floor(r)", "true"},
        {"local r = math.random(2^40) return r >= 1 and r <= 2^40 and math.random(5, 5)", "5"},
        {"return format('%d|%5.1f|%c|%x', 2^53, 1.5, 65, 255)", "9007199254740992|  1.5|A|ff"},
        {"return format('%5s|%%d', 'ab')", "   ab|%d"},
    });
    EXPECT_EQ(alerts, "");
}

TEST_F(GLua4, LibraryRefusesWhatItCannotAnswer)
{
    expectErrors({
        // the count overflowed an int and the pushes ran off the stack
        {"unpack({}, -2147483648, 65535)", "too many results to unpack"},
        {"unpack({}, 1, 1e6)", "too many results to unpack"},
        {"unpack({}, -1/0, 1/0)", "too many results to unpack"},
        {"strbyte(strrep('a', 10000), 1, -1)", "string slice too long"},
        // codes that wrapped into range, or came out as "\0"
        {"strchar(256)", "bad argument #1 to 'strchar' (invalid value)"},
        {"strchar(65, 2^32 + 65)", "bad argument #2 to 'strchar' (invalid value)"},
        {"string.char(0/0)", "bad argument #1 to 'char' (invalid value)"},
        {"strchar(-1/0)", "(invalid value)"},
        // numbers a C cast cannot make an integer of
        {"format('%d', 0/0)", "bad argument #2 to 'format' (number has no integer representation)"},
        {"format('%x', 2^64)", "(number has no integer representation)"},
        {"format('%5c', 1/0)", "(number has no integer representation)"},
        {"string.format('%s %-3i', 'a', -1/0)", "bad argument #3 to 'format'"},
        {"format('%d', {})", "bad argument #2 to 'format' (number expected, got table)"},
        {"format('%99999d', 1)", "invalid format (width or precision too long)"},
        // a shift of billions of elements, one at a time
        {"table.insert({}, -2^31, 1)", "bad argument #2 to 'insert' (position out of bounds)"},
        {"table.insert({}, 1, 2, 3)", "wrong number of arguments to 'insert'"},
        {"math.random(2^31, 1)", "bad argument #2 to 'random' (interval is empty)"},
        {"math.random(0/0)", "bad argument #1 to 'random' (interval is empty)"},
        // modes fopen would read more into
        {"io.open('never-made', 'r,ccs=UTF-8')", "bad argument #2 to 'open' (invalid mode)"},
        {"io.open('never-made', 'rw')", "(invalid mode)"},
        {"io.open('never-made', '')", "(invalid mode)"},
    });
    EXPECT_FALSE(fs::exists("never-made"));
}

// Lua 5.1's matcher recurses once per capture and quantified item, with no
// limit: string.rep("a?", 200000) ran off the C stack.
TEST_F(GLua4, PatternsThatRecurseTooDeepAreRefused)
{
    expectResults({
        {"return strfind(strrep('a', 150), strrep('a?', 150))", "1"},
        {"return (gsub('x = 10', '(%w+) = (%d+)', '%2 = %1'))", "10 = x"},
        {"return strfind('a+b', '+', 1, 1)", "2"},
        {"return strfind(strrep('-', 300), strrep('%-', 300))", "1"},
        {"return tostring(strfind(strrep('a', 300), strrep('a?', 201), 1, 1))", "nil"},
        {"return (strfind('[' .. strrep('*', 300) .. ']', '%[' .. '[' .. strrep('*', 300) .. ']+%]'))", "1"},
        {"return string.match('key=value', '(%w+)=(%w+)')", "key"},
    });
    expectErrors({
        {"strfind(strrep('a', 200000), strrep('a?', 200000))", "pattern too complex"},
        {"strfind('', strrep('a*', 201))", "pattern too complex"},
        {"string.match('', strrep('(', 201))", "pattern too complex"},
        {"gsub('', strrep('.-', 201), '')", "pattern too complex"},
        {"for w in string.gmatch('', strrep('[a]+', 201)) do end", "pattern too complex"},
        {"for w in string.gfind('', strrep('()', 101)) do end", "pattern too complex"},
        // the library's own errors still name the script's line
        {"local x = 1\nstrfind('a', '[%')", "test:2: malformed pattern (missing ']')"},
        {"local x = 1\nformat('%d', 'a')", "test:2: bad argument #2 to 'format' (number expected, got string)"},
    });
}

// Lua 5.1 loads precompiled chunks without verifying them, and a crafted
// one crashes it; the collector runs a userdata's __gc at any allocation,
// also where an error cannot be caught.
TEST_F(GLua4, ScriptsGetNoBytecodeAndNoFinalizer)
{
    expectResults({
        {"return select(2, loadstring(string.dump(function() end)))", "\x1bLuaQ: precompiled chunks are not accepted"},
        {"return loadstring('x = 5 return %x')()", "5"},
        {"return select(2, loadstring('x = = 1', '=named'))", "named:1: unexpected symbol near '='"},
        {"local parts = {'return ', '4', '2'} local i = 0 return load(function() i = i + 1 return parts[i] end)()",
         "42"},
        {"return select(2, load(function() return 1 end))", "reader function must return a string"},
        {"return select(2, load(function() error('broken', 0) end))", "broken"},
        {"local done return select(2, load(function() if not done then done = 1 return '\\27Lua' end end))",
         "(load): precompiled chunks are not accepted"},
        {"return select(2, load(function() return strrep('x', 2^20) end))",
         "chunk too long (more than 64 MB or a million pieces)"},
        {"return select(2, load(function() return 'x' end))", "chunk too long (more than 64 MB or a million pieces)"},
        {"return type(getmetatable('')) .. tostring(getmetatable(io.stdout)) .. tostring(getmetatable(newproxy(true)))",
         "tablenilnil"},
        {"local mt = {} return getmetatable(setmetatable({}, mt)) == mt", "true"},
        {"return getmetatable(setmetatable({}, {__metatable = 'locked'}))", "locked"},
        // tagged userdata keep their tag and events, not the tables' metatable
        {"local t = newtag() settagmethod(t, 'index', function(o, k) return k end)"
         " getmetatable(settag({}, t)).__gc = function() error('finalized') end"
         " local u = settag(newproxy(), t) local key, same = u.key, tag(u) == t u = nil collectgarbage()"
         " return key .. tostring(same)",
         "keytrue"},
        {"return tostring(os.setlocale('de_DE.UTF-8')) .. os.setlocale(nil, 'numeric') .. os.setlocale('C')", "nilCC"},
    });
    EXPECT_EQ(alerts, "");
}

// A state with little memory: what a script cannot have is refused as Lua's
// "not enough memory", and the state goes on.
class GLua4SmallMemory : public GLua4 {
protected:
    std::size_t memoryLimit() const override { return 16 << 20; }
};

TEST_F(GLua4SmallMemory, RunningOutIsAnErrorOfTheScript)
{
    expectErrors(
        {
            {"local t = {} for i = 1, 1e8 do t[i] = i end", "not enough memory"},
            {"local s = strrep('x', 20e6)", "not enough memory"},
            {"local s = 'x' while true do s = s .. s end", "not enough memory"},
        },
        LUA_ERRMEM);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_LT(lua_gc(L, LUA_GCCOUNT, 0), 1024);
}

// A script that keeps what it took, to the last few bytes: the engine's own
// calls outside any protected call cannot fail softly, so they still get
// their memory, past the limit; scripts meet the limit again.
TEST_F(GLua4SmallMemory, TheEnginesOwnCallsPassTheLimit)
{
    expectErrors({{"local n = 0 while true do n = n + 1 keep = {keep, strrep('x', 200) .. n} end", "not enough memory"}},
                 LUA_ERRMEM);
    lua_newtable(L);
    for (int i = 1; i <= 20000; ++i) {
        lua_pushfstring(L, "engine text %d", i);
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "made");
    EXPECT_GT(lua_gc(L, LUA_GCCOUNT, 0), 16 << 10);
    alerts.clear();
    EXPECT_EQ(run("local more = {} for i = 1, 1e6 do more[i] = {} end"), LUA_ERRMEM);
    lua_pushnil(L);
    lua_setglobal(L, "keep");
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(result("return made[20000]"), "engine text 20000");
}

// ------------------------------------------------------------------- files

// A temporary directory, known to scripts as DIR, holding Notes.txt.
class GLua4Files : public GLua4 {
protected:
    void SetUp() override
    {
        GLua4::SetUp();
        std::string pattern = (fs::temp_directory_path() / "glua4-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "Notes.txt") << "first line\nsecond line\n";
        lua_pushstring(L, dir.c_str());
        lua_setglobal(L, "DIR");
    }

    void TearDown() override
    {
        GLua4::TearDown();
        fs::remove_all(dir);
    }

    std::string contents(const char* name)
    {
        std::ifstream in(dir / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::size_t entries() { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
};

TEST_F(GLua4Files, ReadFromFindsNamesInAnyCase)
{
    EXPECT_EQ(result("readfrom(DIR .. '/notes.TXT') local l = io.read('*l') readfrom()"
                     " return l .. '|' .. tostring(io.input() == io.stdin)"),
              "first line|true");
    EXPECT_EQ(result("readfrom(DIR .. '\\\\NOTES.txt') return io.read('*l')"), "first line");
}

TEST_F(GLua4Files, WriteToAndAppendToUseTheExistingFile)
{
    EXPECT_EQ(run("writeto(DIR .. '/NOTES.TXT') io.write('rewritten') writeto()"
                  " appendto(DIR .. '/notes.txt') io.write('+') writeto()"),
              0);
    EXPECT_EQ(contents("Notes.txt"), "rewritten+");
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(result("return io.output() == io.stdout"), "true");
}

TEST_F(GLua4Files, AppendToCreatesThenFindsTheNewFile)
{
    EXPECT_EQ(run("appendto(DIR .. '/New.log') io.write('a') writeto() appendto(DIR .. '/new.LOG') io.write('b')"
                  " writeto()"),
              0);
    EXPECT_EQ(contents("New.log"), "ab");
}

TEST_F(GLua4Files, MissingFilesGiveNilAndAMessage)
{
    EXPECT_EQ(result("local f, msg = readfrom(DIR .. '/missing.txt') return tostring(f) .. '|' .. msg")
                  .rfind("nil|", 0),
              0u);
    EXPECT_EQ(result("local r, kind = dofile(DIR .. '/missing.lua') return tostring(r) .. '|' .. kind"),
              "nil|file error");
    EXPECT_NE(alerts.find("cannot open"), std::string::npos);
    EXPECT_EQ(result("local f, msg = loadfile(DIR .. '/missing.lua') return tostring(f)"), "nil");
}

TEST_F(GLua4Files, DofileRunsLua4ScriptsFoundInAnyCase)
{
    std::ofstream(dir / "Lib.lua") << "local x = 2\nfunction twice() return %x * 2 end\nfor k, v in {a = 3} do n = v end\nreturn 7\n";
    EXPECT_EQ(result("return dofile(DIR .. '/lib.LUA') .. twice() .. n"), "743");
    EXPECT_EQ(result("return loadfile(DIR .. '/LIB.lua')()"), "7");

    std::ofstream(dir / "Bad.lua") << "x = 1\ny = = 2\n";
    EXPECT_EQ(result("local r, kind = dofile(DIR .. '/bad.lua') return kind"), "syntax error");
    EXPECT_NE(alerts.find("bad.lua:2:"), std::string::npos) << alerts;
}

TEST_F(GLua4Files, RenameAndRemoveResolveNames)
{
    EXPECT_EQ(result("return rename(DIR .. '/notes.txt', DIR .. '/Renamed.txt')"), "true");
    EXPECT_EQ(contents("Renamed.txt"), "first line\nsecond line\n");
    EXPECT_EQ(result("return remove(DIR .. '/RENAMED.TXT')"), "true");
    EXPECT_EQ(entries(), 0u);
    EXPECT_EQ(result("local ok, msg = remove(DIR .. '/gone.txt') return tostring(ok)"), "nil");
}

}  // namespace
