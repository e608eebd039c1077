// The sample game started as the program starts it, without its windows,
// in a copy of its built tree (saves and renames stay there), and cases run
// against it: a case passes when the game answered as expected, no
// statement logged an error or a note, and no scratch global is left set.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/GSys.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Sound/GSoundKit.h"
#include "platform/PathResolver.h"

struct Case {
    const char* name;
    std::function<bool()> call;  // runs the call; true when the game answered as expected
};

class SampleGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path tree = KRE_SAMPLE_TREE;
        if (!std::filesystem::exists(tree / "cfg.ini"))
            GTEST_SKIP() << "the sample tree " << tree << " is not built (target sample_tree)";
        previous_ = std::filesystem::current_path();
        folder_ = parent_ / ("kre_sample_game_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::copy(tree, folder_, std::filesystem::copy_options::recursive);
        std::filesystem::current_path(folder_);
        PathResolver::instance().invalidate();
        GErrorReporter::Instance().Reset();
        // Far apart: no error brake, whatever a case does; and no program to close.
        GErrorReporter::Instance().SetClock([this] { return now_ += 10000; });
        GHost_SetCloseHook([] {});
        started_ = true;
        // The program's start, in its order, without its windows.
        GSys_Start({.packsOptional = true});
        GSys_StartModules();
        KRE_Register(GLua_State());
        GSoundKit::LoadAll();
        ASSERT_EQ(LuaDoString("GD_InitFullScreen(-1, 800, 600, 16) dofile('Logic/Main/Init.lua') Init:Initialize() "
                              "dofile('Logic/Hasla.lua') Init:OnStart() dofile('Logic/Main/Game.lua') Game:Init() "
                              "bFullScreen = 1 Game:InitGfx() Init:OnEnd()"),
                  0);
        ASSERT_EQ(Log(), "") << "the sample game starts without a note";
    }

    void TearDown() override
    {
        if (!started_)
            return;
        GSys_Shutdown();
        GHost_SetCloseHook(nullptr);
        GErrorReporter::Instance().SetClock(nullptr);
        GErrorReporter::Instance().Reset();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    static std::string Log()
    {
        std::ifstream file("gsys.log", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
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

    std::filesystem::path previous_, folder_;
    // Where the copy of the tree goes; a test may choose another folder before SetUp.
    std::filesystem::path parent_ = std::filesystem::temp_directory_path();
    std::uint32_t now_ = 0;
    bool started_ = false;
};

