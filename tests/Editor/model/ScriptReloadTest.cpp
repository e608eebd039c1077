// Saved scripts taken by the running sample game: a class file, an object's
// file and another script, and a reloaded file's error shown without the
// error brake.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "Editor/SampleGameFixture.h"
#include "GSys/Core/GError.h"
#include "GSys/Lua/GLua.h"
#include "editor/model/ScriptReload.h"

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(SampleGameTest, SavedScriptsAreTakenByTheRunningGame)
{
    ASSERT_STREQ(LuaGetType("villager"), "table") << "the sample's level is on screen";
    const std::string classFile = "Logic/Classes/Villager.lua";
    WriteText(classFile, ReadText(classFile) + "\nfunction Classes.Villager:Pace() return 7 end\n");
    const std::string objectFile = "data/levels/Village/villager.scr";
    std::string object = ReadText(objectFile);
    ASSERT_NE(object.find("range = 80"), std::string::npos);
    WriteText(objectFile, object.replace(object.find("range = 80"), 10, "range = 95"));
    WriteText("Logic/Other/Tuning.lua", "tuning = (tuning or 0) + 3\n");

    Run({
        {"a class file: its objects take up the new method", [&] {
             return ScriptReload_Run(classFile).empty() && LuaDoString("paced = villager:Pace()") == 0 &&
                    Number("paced", 7);
         }},
        {"an object's file: its changed number", [&] {
             return ScriptReload_Run(objectFile).empty() && Number("villager.range", 95) &&
                    Text("villager._class", "Villager");
         }},
        {"another script: run again", [] {
             return ScriptReload_Run("Logic/Other/Tuning.lua").empty() &&
                    ScriptReload_Run("logic\\other\\tuning.lua").empty() && Number("tuning", 6);
         }},
    });
}

TEST_F(SampleGameTest, AReloadedScriptsErrorIsShownAndTheGameGoesOn)
{
    // Every report at the same moment: the brake would close the program
    // on the second one if it applied.
    GErrorReporter::Instance().SetClock([] { return 0u; });
    const std::string classFile = "Logic/Classes/Villager.lua";
    WriteText(classFile, ReadText(classFile) + "\nfunction Classes.Villager:Pace( return 7 end\n");
    for (int save = 0; save < 2; ++save) {
        const std::string said = ScriptReload_Run(classFile);
        EXPECT_NE(said.find("Villager.lua:"), std::string::npos) << said;
    }
    EXPECT_FALSE(GErrorReporter::Instance().Braked());
    EXPECT_STREQ(LuaGetType("villager"), "table");
    EXPECT_EQ(LuaDoString("still = 1"), 0);
}

TEST(ScriptReloadTest, OnlyScriptsAreTaken)
{
    const struct {
        const char* path;
        bool taken;
    } cases[] = {
        {"Logic/Main/Game.lua", true}, {"data/levels/Village/hero.SCR", true}, {"Logic/Templates/a.tml", false},
        {"Data/Text/intro.dlg", false}, {"Logic/Main/Game.lua~", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptReload_Takes(c.path), c.taken) << c.path;
}

}  // namespace
