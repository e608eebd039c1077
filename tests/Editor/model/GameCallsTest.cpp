// The contract between the editor and the game: every call the editor makes,
// run against the sample game as the program starts it, with its level on
// screen. A call passes when the game answered as the editor expects, no
// statement logged an error or a note, and no scratch global is left set.
// The game runs in a copy of its tree, so saves and renames stay there.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Editor/SampleGameFixture.h"
#include "EngineFixture.h"
#include "GSys/Core/GError.h"
#include "GSys/GSys.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Sound/GSoundKit.h"
#include "editor/model/GameCalls.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

TEST_F(SampleGameTest, LevelCalls)
{
    Run({
        {"the level at start", [] { return GameCalls::LevelName() == "Village"; }},
        {"text export", [] { return GameCalls::ExportLevelTexts("Village") && Exists("data/levels/Village/Village.txt"); }},
        {"save", [] {
             fs::remove("data/levels/Village/Village.map");
             return GameCalls::SaveLevel().saved && Exists("data/levels/Village/Village.map");
         }},
        {"load, the hero carried along", [] {
             return GameCalls::LoadLevel("Forest", true) && GameCalls::LevelName() == "Forest" &&
                    GameCalls::ObjectLevel("hero") == "Village";
         }},
        {"load anew", [] {
             return GameCalls::LoadLevel("Village", false) && GameCalls::LevelName() == "Village" &&
                    GameCalls::ObjectClass("monk") == "Villager";
         }},
        {"new", [] { return GameCalls::NewLevel() && GameCalls::LevelName() == "Temp_Level"; }},
    });
}

TEST_F(SampleGameTest, ViewAndModeCalls)
{
    Run({
        {"grid", [] { return GameCalls::ToggleGrid() && Number("bShowGrid", 1); }},
        {"z-buffer", [] { return GameCalls::ToggleZBuffer() && Number("bShowZbuf", 1); }},
        {"alpha off and on", [] { return GameCalls::EnableAlpha(false) && GameCalls::EnableAlpha(true); }},
        {"objects mode", [] { return GameCalls::ToggleObjectEditing() && Number("bEditObjects", 1); }},
        {"areas mode", [] { return GameCalls::ToggleAreaEditing() && Number("bEditAS", 1); }},
        {"map mode", [] { return GameCalls::SetMapEditing(true) && Number("bEditMap", 1) && Number("bEditMapInv", 0); }},
        {"brush radius", [] { return GameCalls::SetMapRadius(4) && Number("mapRad", 4); }},
        {"ground colour", [] { return GameCalls::SetGroundColour(3) && Number("colMapW", 3); }},
        {"obstacle height", [] { return GameCalls::SetObstacleHeight(120) && Number("colMapNW", 112); }},
        {"brush colours", [] {
             const auto ground = GameCalls::GroundColours(9);
             return ground.size() == 9 && ground[0].red == 86 && ground[0].green == 140 && ground[0].blue == 60 &&
                    GameCalls::ObstacleColours(33).size() == 33;
         }},
        {"walk map", [] {
             fs::remove("data/levels/Village/Village.map");
             return GameCalls::SaveWalkMap("Village") && Exists("data/levels/Village/Village.map");
         }},
        {"origin", [] {
             const bool sent = GameCalls::SetLevelOrigin(100, 60);
             const GameCalls::LevelArea area = GameCalls::ReadLevelArea();
             return sent && area.x == 100 && area.y == 60 && area.width == 1600 && area.height == 1200;
         }},
        {"draw", [] { return GameCalls::DrawLevel(); }},
        // The hero stands at (800, 640) of the level.
        {"pick the hero", [] { return GameCalls::PickObject(700, 575) == "hero"; }},
        {"pick nothing", [] { return GameCalls::PickObject(5, 5).empty(); }},
        {"clock", [] { return GameCalls::ResetClock(); }},
    });
}

TEST_F(SampleGameTest, ObjectCalls)
{
    Run({
        {"list", [] {
             const auto objects = GameCalls::ListObjects();
             return objects.size() == 8 && objects.front().name == "Barrel" && objects.front().objectClass == "cItem";
         }},
        {"select", [] { return GameCalls::SelectObject("monk") && Text("Game.selected._name", "monk"); }},
        {"a name that exists", [] { return GameCalls::GlobalExists("monk"); }},
        {"a name that does not", [] { return !GameCalls::GlobalExists("Keg"); }},
        {"clone", [] { return GameCalls::CloneObject("Barrel", "Barrel_1") && GameCalls::ObjectClass("Barrel_1") == "cItem"; }},
        {"rename", [] {
             return GameCalls::RenameObject("Barrel_1", "Keg") && GameCalls::ObjectLevel("Keg") == "Village" &&
                    Text("Keg._name", "Keg") && std::string(LuaGetType("Barrel_1")) == "nil";
         }},
        {"save", [] { return GameCalls::SaveObject("Keg") && Exists("data/levels/Village/Keg.scr"); }},
        {"empty level", [] { return GameCalls::EmptyLevel(); }},
        {"save as template", [] {
             return GameCalls::SaveAsTemplate("Logic/Other/Templates/keg.tml", "Keg") &&
                    Exists("Logic/Other/Templates/keg.tml");
         }},
        {"frame", [] { return GameCalls::CenterOn("guard") && GameCalls::ReadLevelArea().x == 800; }},
        {"refresh", [] { return GameCalls::RefreshEditor(); }},
        {"delete", [] { return GameCalls::DeleteObject("Keg") && std::string(LuaGetType("Keg")) == "nil"; }},
    });
}

TEST_F(SampleGameTest, TemplateCalls)
{
    Run({
        {"choice tables", [] {
             return GameCalls::TableEntries("RaceName") == Strings{"Human", "Elf", "Dwarf"} &&
                    GameCalls::TableEntries("ISoundScheme") == Strings{"man", "woman", "monk"} &&
                    GameCalls::TableEntries("IName.2") == Strings{"sword", "axe", "bow"};
         }},
        {"a template read", [] {
             const GameCalls::TemplateTable loaded("Logic/Templates/cHuman/guard.tml");
             return loaded.Ran() && Text("tml.dlgDesc", "guard");
         }},
        {"generate", [] { return GameCalls::GenerateFromTemplate("guard", "trader") && Text("guard.tml", "trader"); }},
        {"fields", [] {
             return GameCalls::SetFieldText("guard", "txtDesc", "It's ]] here") &&
                    GameCalls::SetFieldNumber("guard", "strength", 15.5) && Text("guard.txtDesc", "It's ]] here") &&
                    Number("guard.strength", 15.5);
         }},
        {"restore", [] { return GameCalls::RestoreData("Barrel"); }},
        {"race skills", [] { return GameCalls::RaceSkills(1) == Strings{"Elven bow", "Night sight"}; }},
        {"character lists", [] {
             GameCalls::CharacterKits kits;
             kits.skills = {"2:Swords"};
             kits.ambients = {"hum"};
             kits.layers = {"brown", "", "dark"};
             if (!GameCalls::SetCharacterLists("guard", kits))
                 return false;
             const auto lists = GameCalls::CharacterLists("guard");
             Strings keys;
             for (const auto& list : lists)
                 keys.push_back(list.key);
             return keys == Strings{"skills", "skillssp", "backpack", "belt", "hand"} &&
                    lists[0].entries == Strings{"2:Swords"} && lists[1].entries.empty() &&
                    Text("guard.layers.3", "dark") && Text("guard.ambients.1", "hum");
         }},
        {"sounds", [] { return GameCalls::PlaySound("bell") && GameCalls::PlaySound("Data/Sound/step"); }},
    });
}

TEST_F(SampleGameTest, PropertyCalls)
{
    const GLuaKeys text{GLuaKey{"monk"}, GLuaKey{"text"}}, range{GLuaKey{"monk"}, GLuaKey{"range"}};
    Run({
        {"text value", [&] { return GameCalls::SetValueText(text, "Say \"hi\" ]]") && Text("monk.text", "Say \"hi\" ]]"); }},
        {"number value", [&] { return GameCalls::SetValueNumber(range, 70.5) && Number("monk.range", 70.5); }},
        {"object reloaded", [] { return GameCalls::ReloadObject("monk") && Number("monk.range", 70.5); }},
        {"level renamed", [] {
             return GameCalls::RenameLevel("Village", "Meadow") && GameCalls::LevelName() == "Meadow" &&
                    GameCalls::ObjectLevel("monk") == "Meadow" && std::string(LuaGetType("Village")) == "nil";
         }},
        {"level reloaded", [] { return GameCalls::ReloadObject("Meadow"); }},
    });
}

TEST_F(SampleGameTest, HistoryCalls)
{
    const auto place = [](const std::string& name) {
        for (const GameCalls::ObjectPlace& p : GameCalls::ObjectPlaces())
            if (p.name == name)
                return p;
        return GameCalls::ObjectPlace{};
    };
    Run({
        {"edit modes", [] {
             const GameCalls::EditModes off = GameCalls::CurrentEditModes();
             GameCalls::ToggleObjectEditing();
             GameCalls::SetMapEditing(true);
             const GameCalls::EditModes on = GameCalls::CurrentEditModes();
             GameCalls::ToggleObjectEditing();
             GameCalls::SetMapEditing(false);
             return !off.objects && !off.map && on.objects && on.map && !on.areas;
         }},
        {"places of the objects", [&] { return place("monk").name == "monk" && place("hero").x > 0; }},
        {"an object put back", [&] {
             return GameCalls::PlaceObject("monk", 123.5, 456) && place("monk").x == 123.5 && place("monk").y == 456 &&
                    !place("monk").walking;
         }},
        {"zones", [] {
             const auto zones = GameCalls::ZoneAreas();
             return !zones.empty() && zones[0].area != 0;
         }},
    });
}

TEST_F(SampleGameTest, ScriptCalls)
{
    Run({
        {"class script reloaded", [] {
             return GameCalls::ReloadScript("logic/Classes/cItem.lua", "cItem") &&
                    std::string(LuaGetType("Barrel.RestoreData")) == "function";
         }},
        {"object of a class", [] {
             return !GameCalls::NewObjectFromClass("logic/Classes/cItem.lua", "cItem_5", "cItem") &&
                    GameCalls::ObjectClass("cItem_5") == "cItem";
         }},
        {"object of a template", [] {
             return !GameCalls::NewObjectFromTemplate("logic/Templates/cHuman\\trader.tml", "trader", "trader_6") &&
                    GameCalls::ObjectClass("trader_6") == "cHuman" && Text("trader_6.tml", "trader");
         }},
        {"typed statement", [] { return GameCalls::RunTyped("typed = 7") && Number("typed", 7); }},
    });
}

TEST_F(SampleGameTest, CacheCalls)
{
    Run({
        {"entries", [] {
             const auto entries = GameCalls::CacheEntries();
             return !entries.empty() && !entries.front().path.empty() && !entries.front().type.empty();
         }},
        {"unload", [] { return GameCalls::UnloadCache(); }},
        {"convert", [] { return GameCalls::ConvertCache(); }},
    });
}

// Faults of the calls themselves, over a small game of the test's own.
class GameCallsTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GLua_SetStatementHook([this](const std::string& statement) { ran_.push_back(statement); });
    }

    void TearDown() override
    {
        GLua_SetStatementHook(nullptr);
        EngineFixture::TearDown();
    }

    Strings ran_;
};

TEST_F(GameCallsTest, AListMethodThatFailsLeavesItsListEmpty)
{
    ASSERT_EQ(LuaDoString("Guard = {} function Guard:GetSkillNames() return { '2:Bows' } end "
                          "function Guard:GetSkillSPNames() error('broken') end "
                          "function Guard:GetEquipmentNames(place) return { place } end"),
              0);
    const auto lists = GameCalls::CharacterLists("Guard");
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0].entries, Strings{"2:Bows"});
    EXPECT_EQ(lists[1].entries, Strings{}) << "not the skills the call before left in tmp";
    EXPECT_EQ(lists[2].entries, Strings{"BACKPACK"});
    EXPECT_STREQ(LuaGetType("tmp"), "nil");
}

TEST_F(GameCallsTest, NamesThatCannotStandInAStatementMakeNoObject)
{
    ASSERT_EQ(LuaDoString("monk = { _name = 'monk' } function DeleteGO(o) deleted = 1 end "
                          "GObjects = {} function GObjects:New(name, class) made = 1 end"),
              0);
    Write("broken.tml", "tml = { _class = 'cHuman) DeleteGO(monk' }");
    Write("empty.tml", "tml = {}");
    const struct {
        const char* name;
        std::function<GameCalls::Refusal()> call;
        Strings ran;
    } cases[] = {
        {"class file", [] { return GameCalls::NewObjectFromClass("c-Barrel.lua", "c-Barrel_1", "c-Barrel"); }, {}},
        {"reserved class", [] { return GameCalls::NewObjectFromClass("end.lua", "end_1", "end"); }, {}},
        {"template name", [] { return GameCalls::NewObjectFromTemplate("empty.tml", "my guard", "my guard_1"); }, {}},
        {"template class", [] { return GameCalls::NewObjectFromTemplate("broken.tml", "broken", "broken_1"); },
         {"tml = {}"}},
        {"template without class", [] { return GameCalls::NewObjectFromTemplate("empty.tml", "empty", "empty_1"); },
         {"tml = {}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ran_.clear();
        const GameCalls::Refusal refusal = c.call();
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find("no object was made"), std::string::npos);
        EXPECT_EQ(ran_, c.ran);
        EXPECT_STREQ(LuaGetType("tml"), "nil");
    }
    EXPECT_STREQ(LuaGetType("made"), "nil");
    EXPECT_STREQ(LuaGetType("deleted"), "nil");
    // "<c>_1 = GObjects:New(\"<c>_1\",<c>)" is 3 * 77 + 24 = 255 bytes long for a class of 77.
    const std::string fits(77, 'c'), over(78, 'c');
    EXPECT_FALSE(GameCalls::NewObjectFromClass("none.lua", fits + "_1", fits));
    EXPECT_EQ(LuaGetNumber("made"), 1);
    const auto tooLong = GameCalls::NewObjectFromClass("none.lua", over + "_1", over);
    ASSERT_TRUE(tooLong);
    EXPECT_NE(tooLong->find("too long"), std::string::npos);
}

// The sample game on a disk that fails one step of a file: the file keeps its
// old bytes and Game:SaveLevel answers nil; the editor's call names the file,
// or the folder whose sync at the end failed.
TEST_F(SampleGameTest, AFailedFileKeepsItsBytesAndTheSaveAnswersNil)
{
    const fs::path level = "data/levels/Village/Village.cLevel";
    const auto read = [&] {
        std::ifstream file(level, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const struct {
        FileFault fault;
        int error;
    } faults[] = {{FileFault::Write, ENOSPC}, {FileFault::Flush, EIO}, {FileFault::Sync, EIO}, {FileFault::Rename, ENOSPC}};
    for (const auto& f : faults) {
        SCOPED_TRACE(static_cast<int>(f.fault));
        // Only the level's description differs from the disk.
        ASSERT_EQ(LuaDoString("Lev.cameraX = Lev.cameraX + 8"), 0);
        const std::string before = read();
        FileFault_Set(f.fault, 1, f.error);
        std::optional<bool> answer;
        ASSERT_EQ(LuaDoStringAnswer(answer, "return Game:SaveLevel()"), 0);
        FileFault_Set(f.fault, 0, 0);
        EXPECT_EQ(answer, std::optional<bool>(false));
        EXPECT_EQ(read(), before);
        EXPECT_FALSE(fs::exists("data/levels/Village/.Village.cLevel.part"));

        FileFault_Set(f.fault, 1, f.error);
        const GameCalls::SaveOutcome outcome = GameCalls::SaveLevel();
        FileFault_Set(f.fault, 0, 0);
        EXPECT_FALSE(outcome.saved);
        ASSERT_EQ(outcome.failedFiles.size(), 1u);
        // The batch syncs once at its end: a failed sync names the folder, whose files are new.
        const bool synced = f.fault != FileFault::Sync;
        EXPECT_EQ(outcome.failedFiles[0].path, synced ? level.string() : level.parent_path().string());
        EXPECT_EQ(outcome.failedFiles[0].reason, std::strerror(f.error));
        EXPECT_EQ(read() == before, synced);

        const GameCalls::SaveOutcome again = GameCalls::SaveLevel();
        EXPECT_TRUE(again.saved);
        EXPECT_NE(read(), before);
    }
}

}  // namespace
