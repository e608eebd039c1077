// The sample game started as the program starts it, without its windows,
// in a copy of its built tree (saves and renames stay there), and cases run
// against it: a case passes when the game answered as expected, no
// statement logged an error or a note, and no scratch global is left set.
#pragma once

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Sound/GSoundKit.h"

struct Case {
    const char* name;
    std::function<bool()> call;  // runs the call; true when the game answered as expected
};

class SampleGameTest : public EngineFixture {
protected:
    SampleGameTest() { prefix_ = "kre_sample_game_"; }

    void SetUp() override
    {
        if (!std::filesystem::exists(tree_ / "cfg.ini"))
            GTEST_SKIP() << "the sample tree " << tree_ << " is not built (target sample_tree)";
        EngineFixture::SetUp();
        // The program's start, in its order, without its windows.
        GSoundKit::LoadAll();
        ASSERT_EQ(LuaDoString("GD_InitFullScreen(-1, 800, 600, 16) dofile('Logic/Main/Init.lua') Init:Initialize() "
                              "dofile('Logic/Hasla.lua') Init:OnStart() dofile('Logic/Main/Game.lua') Game:Init() "
                              "bFullScreen = 1 Game:InitGfx() Init:OnEnd()"),
                  0);
        ASSERT_EQ(Log(), "") << "the sample game starts without a note";
    }

    void MakeTree(const std::filesystem::path& folder) override
    {
        std::filesystem::copy(tree_, folder, std::filesystem::copy_options::recursive);
    }

    // Runs the cases in their order, each on what the ones before left.
    static void Run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::size_t logged = Log().size();
            EXPECT_TRUE(c.call());
            EXPECT_EQ(Log().substr(logged), "");
            for (const char* scratch : {"tmp", "tmp1", "tmp2", "tmp3", "tmp4", "xtmp", "tmpx1"})
                EXPECT_STREQ(LuaGetType(scratch), "nil") << scratch;
            // The game itself keeps tml as an empty table between templates.
            const auto tml = LuaWalkTable(LuaSplitPath("tml"));
            EXPECT_TRUE(!tml || tml->empty()) << "tml keeps a template's values";
        }
    }

    static bool Text(const char* path, const std::string& expected)
    {
        return LuaGetString(path).value_or("<none>") == expected;
    }

    static bool Number(const char* path, double expected) { return LuaGetNumber(path) == expected; }

    static bool Exists(const char* path) { return PathResolver::instance().find(path).has_value(); }

    const std::filesystem::path tree_ = KRE_SAMPLE_TREE;
};

