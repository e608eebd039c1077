// The place of a script error, read from what the engine logs for it, so the
// script editor can offer to open the file at the failing line.
#include <filesystem>
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "editor/model/ScriptErrorPlace.h"

namespace {

TEST(ScriptErrorPlaceTest, FileAndLineOfAMessage)
{
    const struct {
        const char* line;
        std::optional<ScriptErrorPlace> place;
    } cases[] = {
        {"[string \"Logic/Classes/Villager.lua\"]:12: attempt to call a nil value",
         ScriptErrorPlace{"Logic/Classes/Villager.lua", 12}},
        {"Logic/Main/Game.lua:7: '=' expected near 'x'", ScriptErrorPlace{"Logic/Main/Game.lua", 7}},
        {"error: data/levels/Village/hero.scr:3: attempt to index a nil value",
         ScriptErrorPlace{"data/levels/Village/hero.scr", 3}},
        {"LUA: error: Data\\Levels\\Wies\\kowal.scr:41: unfinished string near '\"ha'",
         ScriptErrorPlace{"Data\\Levels\\Wies\\kowal.scr", 41}},
        // Lua shortens a long chunk name from the front.
        {"error: ...ls/Village/hero.scr:3: x", ScriptErrorPlace{"...ls/Village/hero.scr", 3}},
        // The first place counts; a time before it is no place.
        {"12:30:05 error: a.lua:2: in b.lua:9:", ScriptErrorPlace{"a.lua", 2}},
        // A typed statement runs under its own text: no file to open.
        {"error: [string \"x = = 1\"]:1: unexpected symbol near '='", std::nullopt},
        {"error: [string \"dofile('a.lua')\"]:1: bad", std::nullopt},
        {"error: attempt to call a nil value", std::nullopt},
        {"Logic/Main/Game.lua:0: no line", std::nullopt},
        {"Logic/Main/Game.lua:12 no second colon", std::nullopt},
        {"Logic/Main/Game:12: no extension", std::nullopt},
        {"Logic/Main/Game.lua:99999999999999999999: too long a number", std::nullopt},
        {"", std::nullopt},
        {"[string \"", std::nullopt},
        {"\"]:4:", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ScriptErrorPlace_Find(c.line), c.place);
    }
}

// The messages the engine really logs, for a file's syntax error, a run-time
// error in a file and in a chunk run by dostring under a file's name.
class ScriptErrorPlaceEngineTest : public EngineFixture {
protected:
    // What the log gained while `run` ran.
    template <typename Run>
    std::string Logged(Run run)
    {
        const std::size_t before = Log().size();
        run();
        return Log().substr(before);
    }
};

TEST_F(ScriptErrorPlaceEngineTest, PlacesOfRealMessages)
{
    std::filesystem::create_directories("Logic/Main");
    Write("Logic/Main/Game.lua", "local a = 1\n\n\nx x = 2\n");
    Write("Logic/Main/Run.lua", "function f()\n  local t = nil\n  return t.field\nend\n\nf()\n");

    const struct {
        const char* what;
        std::string logged;
        ScriptErrorPlace place;
    } cases[] = {
        {"syntax error", Logged([] { LuaDoFile("Logic/Main/Game.lua"); }), {"Logic/Main/Game.lua", 4}},
        {"run-time error", Logged([] { LuaDoFile("logic/main/run.lua"); }), {"logic/main/run.lua", 3}},
        {"dostring under a file's name",
         Logged([] { LuaDoString("dostring('local v = 1\\n\\nv()', 'Logic/Classes/Villager.lua')"); }),
         {"Logic/Classes/Villager.lua", 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what + (": " + c.logged));
        ASSERT_NE(c.logged.find("error"), std::string::npos);
        EXPECT_EQ(ScriptErrorPlace_Find(c.logged), c.place);
    }
    // A typed statement's error names no file.
    const std::string typed = Logged([] { LuaDoString("y = = 1"); });
    ASSERT_NE(typed.find("error"), std::string::npos) << typed;
    EXPECT_EQ(ScriptErrorPlace_Find(typed), std::nullopt) << typed;
}

}  // namespace
