// Every edit of the level's history undone and redone exactly: the level
// saved before the edit, after it, after the undo and after the redo; the
// files after the undo are those from before, after the redo those from
// after. The edits are made as the game's edit modes make them, between the
// press and the release that bound a stroke.
#include <QCoreApplication>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "Editor/SampleGameFixture.h"
#include "GSys/Input/GInput.h"
#include "GSys/Pictures/GDisplay.h"
#include "TestApplication.h"
#include "editor/model/GameCalls.h"
#include "editor/model/LevelAutosave.h"
#include "editor/model/LevelHistory.h"
#include "platform/FileReplace.h"
#include "editor/model/ObjectStep.h"

namespace {

using Files = std::map<std::string, std::string>;

Files FolderFiles(const std::filesystem::path& folder)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}

Files LevelFiles(const std::string& level)
{
    return FolderFiles("data/levels/" + level);
}

// The object's fields as path and value, what the level's files may not keep (a home).
std::map<std::string, std::string> FieldsOf(const char* name)
{
    std::map<std::string, std::string> fields;
    for (const GameCalls::FieldValue& field : GameCalls::PlainFields(name))
        fields[LuaJoinPath(field.keys)] = std::string(field.value.type) + ":" + field.value.text.Str() + ":" +
                                          std::to_string(field.value.number);
    return fields;
}

Files SavedFiles()
{
    EXPECT_TRUE(GameCalls::SaveLevel().saved);
    return LevelFiles(*GameCalls::LevelName());
}

class LevelHistoryTest : public SampleGameTest {
protected:
    void SetUp() override
    {
        TestApplication();
        SampleGameTest::SetUp();
    }
};

TEST_F(LevelHistoryTest, EachEditUndoesAndRedoesExactly)
{
    const struct {
        const char* name;
        const char* mode;  // the edit mode's switch
        const char* edit;  // what the game does under it during the stroke
        QString text;      // the step's name
        const char* near = nullptr;  // the object the press was on, if known
    } cases[] = {
        {"a brush stroke", "bEditMap=1", "GMap_MarkRad(20, 20, 5, 105) GMap_MarkRad(24, 21, 5, 105)",
         "Paint Walk Map ("},
        {"a character dragged", "bEditObjects=1", "monk.x, monk.y = monk.x + 37, monk.y - 12.5 "
                                                  "GMap_WOUpdate(monk.wo, floor(monk.x), floor(monk.y))",
         "Move monk"},
        // The game's drag moves the home too, and the press was on the guard.
        {"a character and its home dragged", "bEditObjects=1",
         "guard.x, guard.y, guard.walking = guard.x - 50, guard.y + 20, nil "
         "guard.home.x, guard.home.y = guard.x, guard.y GMap_WOUpdate(guard.wo, floor(guard.x), floor(guard.y))",
         "Move guard", "guard"},
        {"a corner added", "bEditAS=1", "GArea_AddPoint(Game.activeZone.area, 640, 480)", "Edit Zone "},
        {"a corner dragged", "bEditAS=1", "GArea_SetPoint(Game.activeZone.area, 0, 11, 12)", "Edit Zone "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelHistory history;
        ASSERT_EQ(LuaDoString("bEditMap, bEditObjects, bEditAS = 0, 0, 0"), 0);
        ASSERT_EQ(LuaDoString(c.mode), 0);
        const Files before = SavedFiles();
        std::optional<QPointF> at;
        if (c.near)
            at = QPointF(LuaGetNumber((c.near + std::string(".x")).c_str()),
                         LuaGetNumber((c.near + std::string(".y")).c_str()));
        const auto fieldsBefore = c.near ? FieldsOf(c.near) : std::map<std::string, std::string>();
        history.BeginStroke(at);
        ASSERT_EQ(LuaDoString(c.edit), 0);
        history.EndStroke();
        ASSERT_EQ(history.Stack().count(), 1);
        EXPECT_TRUE(history.Stack().text(0).startsWith(c.text)) << history.Stack().text(0).toStdString();
        EXPECT_TRUE(history.Modified());
        const Files after = SavedFiles();
        EXPECT_NE(after, before);
        const auto fieldsAfter = c.near ? FieldsOf(c.near) : std::map<std::string, std::string>();
        history.Stack().undo();
        EXPECT_EQ(SavedFiles(), before);
        EXPECT_FALSE(history.Modified());
        if (c.near) {
            EXPECT_EQ(FieldsOf(c.near), fieldsBefore);
        }
        history.Stack().redo();
        EXPECT_EQ(SavedFiles(), after);
        if (c.near) {
            EXPECT_EQ(FieldsOf(c.near), fieldsAfter);
        }
        EXPECT_EQ(Log(), "");
    }
}

// A quick press and drag on a zone's corner: the game's frame sees the
// cursor already moved on, and still grabs the corner under the press.
TEST_F(LevelHistoryTest, AZoneCornerIsGrabbedWhereTheButtonWentDown)
{
    LevelHistory history;
    ASSERT_EQ(LuaDoString("bEditMap, bEditObjects, bEditAS = 0, 0, 1 Game.bUpdate = 1 Lev.x, Lev.y = 600, 400 "
                          "corners = GArea_GetPCount(square.area) cx, cy = GArea_GetPoint(square.area, 0)"),
              0);
    const double corners = LuaGetNumber("corners");
    const int cx = static_cast<int>(LuaGetNumber("cx")), cy = static_cast<int>(LuaGetNumber("cy"));
    GMouse& mouse = GMouse::Instance();
    mouse.SetFocus(true);
    mouse.Move(cx - 600, cy - 400);
    mouse.Button(GMouseButton::Left, GButtonEvent::Down);
    mouse.Move(cx - 600 + 40, cy - 400 + 30);
    history.BeginStroke();
    ASSERT_EQ(LuaDoString("Game:Update()"), 0);
    mouse.Button(GMouseButton::Left, GButtonEvent::Up);
    ASSERT_EQ(LuaDoString("Game:Update()"), 0);
    history.EndStroke();
    ASSERT_EQ(LuaDoString("n = GArea_GetPCount(square.area) x, y = GArea_GetPoint(square.area, 0)"), 0);
    EXPECT_EQ(LuaGetNumber("n"), corners) << "no corner added";
    EXPECT_EQ(LuaGetNumber("x"), cx + 40);
    EXPECT_EQ(LuaGetNumber("y"), cy + 30);
    ASSERT_EQ(history.Stack().count(), 1);
    EXPECT_EQ(Log(), "");
}

// Items are dragged as characters are, grabbed where the button went down,
// and the drag is one step that undo takes back.
TEST_F(LevelHistoryTest, AnItemIsDraggedFromWhereTheButtonWentDown)
{
    LevelHistory history;
    ASSERT_EQ(LuaDoString("bEditMap, bEditObjects, bEditAS = 0, 1, 0 Game.bUpdate = 0 Lev.x, Lev.y = 400, 300 "
                          "bx, by = Barrel.x, Barrel.y"),
              0);
    const int bx = static_cast<int>(LuaGetNumber("bx")), by = static_cast<int>(LuaGetNumber("by"));
    GMouse& mouse = GMouse::Instance();
    mouse.SetFocus(true);
    mouse.Move(bx - 400 + 2, by - 300 - 3);  // on the barrel, a little off its place
    mouse.Button(GMouseButton::Left, GButtonEvent::Down);
    mouse.Move(bx - 400 + 52, by - 300 + 27);  // dragged on before the game's next frame
    history.BeginStroke(QPointF(bx, by));
    ASSERT_EQ(LuaDoString("Game:Update()"), 0);
    mouse.Button(GMouseButton::Left, GButtonEvent::Up);
    ASSERT_EQ(LuaDoString("Game:Update()"), 0);
    history.EndStroke();
    EXPECT_EQ(LuaGetNumber("Barrel.x"), bx + 50);
    EXPECT_EQ(LuaGetNumber("Barrel.y"), by + 30);
    ASSERT_EQ(history.Stack().count(), 1);
    EXPECT_EQ(history.Stack().text(0).toStdString(), "Move Barrel");
    history.Stack().undo();
    EXPECT_EQ(LuaGetNumber("Barrel.x"), bx);
    EXPECT_EQ(LuaGetNumber("Barrel.y"), by);
    EXPECT_EQ(Log(), "");
}

// The selected zone's frame surrounds all its corners (it was a figure's box
// at the first corner).
TEST_F(LevelHistoryTest, ASelectedZonesFrameSurroundsItsCorners)
{
    ASSERT_EQ(LuaDoString("bEditMap, bEditObjects, bEditAS = 0, 0, 1 Lev.x, Lev.y = 600, 400 Game.selected = square "
                          "GD_ClearFrame() Game:DrawSelected() "
                          "l, t = GArea_GetPoint(square.area, 0) r, b = l, t "
                          "for i = 1, GArea_GetPCount(square.area) - 1 do local x, y = GArea_GetPoint(square.area, i) "
                          "l, r, t, b = min(l, x), max(r, x), min(t, y), max(b, y) end"),
              0);
    const GBuffer16& frame = GDisplay::Instance().BackBuffer();
    const int left = static_cast<int>(LuaGetNumber("l")) - 600 - 4, right = static_cast<int>(LuaGetNumber("r")) - 600 + 4;
    const int top = static_cast<int>(LuaGetNumber("t")) - 400 - 4, bottom = static_cast<int>(LuaGetNumber("b")) - 400 + 4;
    ASSERT_TRUE(left >= 0 && top >= 0 && right < frame.width && bottom < frame.height);
    for (const auto& [x, y] : {std::pair{left, top}, {right, top}, {left, bottom}, {right, bottom}, {(left + right) / 2, top}})
        EXPECT_EQ(frame.Row(y)[x], 0xFFFF) << x << ", " << y;
    EXPECT_EQ(Log(), "");
}

TEST_F(LevelHistoryTest, TheDesignersCommandsUndoAndRedoExactly)
{
    const GLuaKeys text{GLuaKey{"monk"}, GLuaKey{"text"}}, range{GLuaKey{"monk"}, GLuaKey{"range"}};
    const struct {
        const char* name;
        std::function<bool()> edit;
        QString text;  // the step's name
    } cases[] = {
        {"a text property", [&] { return GameCalls::SetValueText(text, "Peace \"be\" ]] with you"); }, "Edit monk.text"},
        {"a number property", [&] { return GameCalls::SetValueNumber(range, 70.25); }, "Edit monk.range"},
        {"a template editor's field", [] { return GameCalls::SetFieldText("monk", "text", "Amen"); }, "Edit monk.text"},
        {"a rename", [] { return GameCalls::RenameObject("monk", "Brother"); }, "Rename monk to Brother"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelHistory history;
        const Files before = SavedFiles();
        ASSERT_TRUE(c.edit());
        ASSERT_EQ(history.Stack().count(), 1);
        EXPECT_EQ(history.Stack().text(0), c.text);
        const Files after = SavedFiles();
        EXPECT_NE(after, before);
        history.Stack().undo();
        EXPECT_EQ(SavedFiles(), before);
        history.Stack().redo();
        EXPECT_EQ(SavedFiles(), after);
        history.Stack().undo();
        // Undone and redone, the steps made no steps of their own.
        EXPECT_EQ(history.Stack().count(), 1);
        EXPECT_EQ(Log(), "");
    }
}

TEST_F(LevelHistoryTest, WholeObjectStepsUndoAndRedoExactly)
{
    // Each edit is made as the editor's commands make it: one object step
    // around the game calls (the dialogs in between write values quietly).
    const auto clone = [](const std::string& as) {
        ObjectStep step("Clone monk", "monk_7");
        GameCalls::CloneObject("monk", "monk_7");
        if (as != "monk_7")
            GameCalls::RenameObject("monk_7", as);
        GameCalls::SetFieldText(as, "text", "Twin");
        step.Finish(as);
    };
    const auto remove = [](bool files) {
        ObjectStep step("Delete monk", "monk");
        if (files)
            step.SetMoved(DeletedObjects::MoveIn("Village", "monk").moved);
        GameCalls::DeleteObject("monk");
        step.Finish("monk");
    };
    const struct {
        const char* name;
        std::function<void()> edit;
        QString text;         // the step's name
        bool monkAfter;       // whether monk exists after the edit
        bool filesDiffer;     // whether the saved level differs after it
    } cases[] = {
        {"a clone", [&] { clone("monk_7"); }, "Clone monk", true, true},
        {"a clone renamed in its properties", [&] { clone("Friar"); }, "Clone monk", true, true},
        {"a new object of a class", [] {
             ObjectStep step("New Villager_3", "Villager_3");
             ASSERT_FALSE(GameCalls::NewObjectFromClass("Logic/Classes/Villager.lua", "Villager_3", "Villager"));
             step.Finish("Villager_3");
         }, "New Villager_3", true, true},
        {"a delete with its files", [&] { remove(true); }, "Delete monk", false, true},
        // The level's save leaves a deleted object's file where it is.
        {"a delete without its files", [&] { remove(false); }, "Delete monk", false, false},
        {"an editor's Apply", [] {
             ObjectStep step("Apply monk", "monk");
             GameCalls::SetFieldText("monk", "text", "Amen");
             GameCalls::SetFieldNumber("monk", "range", 5);
             step.Finish("monk");
         }, "Apply monk", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelHistory history;
        const Files before = SavedFiles();
        c.edit();
        ASSERT_EQ(history.Stack().count(), 1);
        EXPECT_EQ(history.Stack().text(0), c.text);
        EXPECT_EQ(std::string(LuaGetType("monk")) == "table", c.monkAfter);
        const Files after = SavedFiles();
        EXPECT_EQ(after != before, c.filesDiffer);
        history.Stack().undo();
        EXPECT_STREQ(LuaGetType("monk"), "table");
        EXPECT_EQ(SavedFiles(), before);
        history.Stack().redo();
        EXPECT_EQ(std::string(LuaGetType("monk")) == "table", c.monkAfter);
        EXPECT_EQ(SavedFiles(), after);
        history.Stack().undo();
        EXPECT_EQ(SavedFiles(), before);
        EXPECT_EQ(history.Stack().count(), 1);
        EXPECT_EQ(Log(), "");
    }
}

TEST_F(LevelHistoryTest, AnObjectMadeAndSavedLeavesWithItsFilesOnUndo)
{
    // Otherwise the next load would bring the undone object back.
    LevelHistory history;
    {
        ObjectStep step("Clone monk", "monk_7");
        GameCalls::CloneObject("monk", "monk_7");
        step.Finish("monk_7");
    }
    SavedFiles();
    ASSERT_TRUE(std::filesystem::exists("data/levels/Village/monk_7.scr"));
    history.Stack().undo();
    EXPECT_FALSE(std::filesystem::exists("data/levels/Village/monk_7.scr"));
    EXPECT_STREQ(LuaGetType("monk_7"), "nil");
    history.Stack().redo();
    EXPECT_TRUE(std::filesystem::exists("data/levels/Village/monk_7.scr"));
    EXPECT_STREQ(LuaGetType("monk_7"), "table");
}

TEST_F(LevelHistoryTest, ALevelRenameUndoesAndRedoes)
{
    LevelHistory history;
    std::string shown;
    history.SetLevelRenamed([&](const std::string& level) { shown = level; });
    const Files before = SavedFiles();
    ASSERT_TRUE(GameCalls::RenameLevel("Village", "Meadow"));
    ASSERT_EQ(history.Stack().count(), 1);
    EXPECT_TRUE(history.Modified());
    history.Stack().undo();
    EXPECT_EQ(shown, "Village");
    EXPECT_EQ(GameCalls::LevelName().value_or(""), "Village");
    EXPECT_EQ(SavedFiles(), before);
    history.Stack().redo();
    EXPECT_EQ(shown, "Meadow");
    EXPECT_EQ(GameCalls::LevelName().value_or(""), "Meadow");
    EXPECT_EQ(LuaGetString("monk._level").value_or(""), "Meadow");
    EXPECT_EQ(Log(), "");
}

TEST_F(LevelHistoryTest, SavingTheWalkMapCountsWhenOnlyStrokesDiffer)
{
    const struct {
        const char* name;
        bool valueEdit;  // a value written besides the strokes
        bool modifiedAfter;
    } cases[] = {{"strokes only", false, false}, {"strokes and a value", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelHistory history;
        ASSERT_EQ(LuaDoString("bEditMap, bEditObjects, bEditAS = 1, 0, 0"), 0);
        if (c.valueEdit)
            GameCalls::SetValueNumber({GLuaKey{"monk"}, GLuaKey{"range"}}, 9);
        history.BeginStroke();
        ASSERT_EQ(LuaDoString("GMap_MarkRad(20, 20, 5, 105)"), 0);
        history.EndStroke();
        ASSERT_TRUE(history.Modified());
        history.MarkMapSaved();
        EXPECT_EQ(history.Modified(), c.modifiedAfter);
        ASSERT_EQ(LuaDoString("bEditMap = 0"), 0);
    }
}

TEST_F(LevelHistoryTest, WhatIsNoEditMakesNoStep)
{
    LevelHistory history;
    const struct {
        const char* name;
        const char* modes;
        const char* during;
    } cases[] = {
        {"no mode ticked", "bEditMap, bEditObjects, bEditAS = 0, 0, 0", "GMap_MarkRad(20, 20, 5, 105) monk.x = 5"},
        {"a click that changes nothing", "bEditMap, bEditObjects, bEditAS = 1, 1, 1", ""},
        // A walker still on its way was not moved by the designer.
        {"a walker walking", "bEditObjects = 1", "monk.x, monk.walking = monk.x + 9, 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LuaDoString(c.modes), 0);
        history.BeginStroke();
        ASSERT_EQ(LuaDoString(c.during), 0);
        history.EndStroke();
        EXPECT_EQ(history.Stack().count(), 0);
    }
    history.EndStroke();
    EXPECT_FALSE(history.Modified());
}

TEST_F(LevelHistoryTest, SavedIsCleanAndAnotherLevelStartsEmpty)
{
    LevelHistory history;
    ASSERT_EQ(LuaDoString("bEditMap = 1"), 0);
    for (int stroke = 0; stroke < 2; ++stroke) {
        history.BeginStroke();
        ASSERT_EQ(LuaDoString(("GMap_MarkRad(30, 30, 2, " + std::to_string(101 + stroke) + ")").c_str()), 0);
        history.EndStroke();
    }
    ASSERT_EQ(history.Stack().count(), 2);
    history.MarkSaved();
    EXPECT_FALSE(history.Modified());
    history.Stack().undo();
    EXPECT_TRUE(history.Modified());
    history.Stack().redo();
    EXPECT_FALSE(history.Modified());
    history.Reset();
    EXPECT_EQ(history.Stack().count(), 0);
    EXPECT_FALSE(history.Modified());
}

// The autosave holds what Save would write, in the profile, and leaves the
// level's own files alone; loaded back, the level is as edited.
TEST_F(LevelHistoryTest, AutosaveKeepsTheEditsBesideTheLevel)
{
    ::setenv("XDG_DATA_HOME", (folder_ / "profile").c_str(), 1);
    const Files saved = LevelFiles("Village");
    ASSERT_EQ(LuaDoString("monk.x = monk.x + 50 GMap_MarkRad(20, 20, 4, 107)"), 0);
    const double moved = LuaGetNumber("monk.x");
    ASSERT_TRUE(LevelAutosave::Write("Village").saved);
    EXPECT_EQ(LevelFiles("Village"), saved);
    EXPECT_TRUE(LevelAutosave::NewerThanLevel("Village"));
    EXPECT_EQ(LevelAutosave::Folder("Village"), folder_ / "profile" / "Tarnwell" / "KRE_Edit" / "autosave" / "Village");

    ASSERT_TRUE(GameCalls::LoadLevel("Village", false));
    EXPECT_NE(LuaGetNumber("monk.x"), moved);
    ASSERT_TRUE(LevelAutosave::Load("Village", false));
    EXPECT_EQ(LuaGetNumber("monk.x"), moved);
    // Saved for real now: the level's files are the autosave's.
    EXPECT_EQ(SavedFiles(), FolderFiles(LevelAutosave::Folder("Village")));
    EXPECT_FALSE(LevelAutosave::NewerThanLevel("Village"));
    LevelAutosave::Remove("Village");
    EXPECT_FALSE(std::filesystem::exists(LevelAutosave::Folder("Village")));
    EXPECT_EQ(Log(), "");
}

// An autosave that fails (a full disk) leaves the last one whole.
TEST_F(LevelHistoryTest, AFailedAutosaveKeepsTheLastOne)
{
    ::setenv("XDG_DATA_HOME", (folder_ / "profile").c_str(), 1);
    ASSERT_EQ(LuaDoString("monk.x = monk.x + 50"), 0);
    ASSERT_TRUE(LevelAutosave::Write("Village").saved);
    const Files last = FolderFiles(LevelAutosave::Folder("Village"));
    ASSERT_EQ(LuaDoString("monk.x = monk.x + 50"), 0);
    FileFault_Set(FileFault::Write, 1, ENOSPC);
    const GameCalls::SaveOutcome outcome = LevelAutosave::Write("Village");
    FileFault_Set(FileFault::Write, 0, 0);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.failedFiles.empty());
    EXPECT_EQ(FolderFiles(LevelAutosave::Folder("Village")), last);
}

}  // namespace
