// Game objects in the editor: the Game Objects tree, the object commands, the
// name rules, the properties and value dialogs and the Lua monitor, each
// checked by the statements it runs in the game's interpreter.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "EngineFixture.h"
#include "TestApplication.h"
#include "editor/CEditor.h"
#include "editor/dialogs/CLuaMonitorDlg.h"
#include "editor/dialogs/CObjPropertiesDlg.h"
#include "Editor/RecordingDesktop.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/level/CObjectMenu.h"
#include "editor/level/CObjectOps.h"
#include "editor/level/CObjectsBar.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "editor/model/LevelHistory.h"
#include "editor/model/ObjectNames.h"
#include "editor/widgets/CEditValueDlg.h"
#include "editor/widgets/CFieldList.h"
#include "editor/widgets/CMessage.h"

namespace fs = std::filesystem;

namespace {

class FakeHost : public CEditorHost {
public:
    FakeHost()
    {
        pause = new QAction(&window);
        QObject::connect(pause, &QAction::triggered, [] { LuaDoString("Game.bUpdate = 0"); });
        file = new QMenu(&window);
        others = new QMenu(&window);
    }
    QWidget* Window() override { return &window; }
    void SetCentralView(QWidget* view) override { window.setCentralWidget(view); }
    void AddBar(int id, const QString&, QWidget* contents, Qt::DockWidgetArea) override { bars[id] = contents; }
    QAction* Action(int id) const override { return id == ID_GAME_PAUSE ? pause : nullptr; }
    QMenu* HostMenu(Menu menu) override { return menu == Menu::File ? file : others; }
    void ShowStatus(const QString&) override {}
    void ShowPlace(const QString&) override {}
    void SetLevelTitle(const std::string& level) override { title = level; }
    void SetGameUpdateAllowed(bool) override {}
    void ShowOutput(const QString& text) override { output += text.toStdString(); }

    QMainWindow window;
    std::map<int, QWidget*> bars;
    QAction* pause;
    QMenu* file;
    QMenu* others;  // Edit and View
    std::string title;
    std::string output;
};

using Statements = std::vector<std::string>;

// The game as far as the object commands need it: a level with a barrel.
const char* const kGame = R"(
Game = { bUpdate = 1 } function Game:Update() updates = (updates or 0) + 1 end
Lev = { _name = 'Village', _class = 'cLevel', x = 0, y = 0, _w = 1600, _h = 1200 }
Village = Lev
function Lev:CenterOn(o) end
Barrel = { _name = 'Barrel', _class = 'cItem', _level = 'Village', txtName = 'OLD BARREL', weight = 40,
           colour = { 150, 100, 50 }, gfxObj = 'barrel.tga', sndPick = 'bell', run = function() end }
function Barrel:RestoreData() restored = self._name end
GObjects = { elements = { [0] = Barrel }, all = { elements = {} } }
function GObjects:OnLevelRename(old, new) end
function CloneGO(o, name) local c = {} for k, v in o do c[k] = v end c._name = name setglobal(name, c) end
function DeleteGO(o) if o then setglobal(o._name, nil) end end
function RenameGO(o, name) setglobal(o._name, nil) o._name = name setglobal(name, o) end
function SelectGO(o) end function SaveObject(o) end function EmptyLevel() end function SaveAsTemplate(p, o) end
function clone(t) local c = {} for k, v in t do c[k] = v end return c end
)";

class ObjectsTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        ASSERT_EQ(LuaDoString("%s", kGame), 0);
        GLua_SetStatementHook([this](const std::string& statement) { statements_.push_back(statement); });
        CMessage_SetSink([this](const QString& text) {
            messages_.push_back(text.toStdString());
            return answer_;
        });
        CObjectMenu_SetHook([this](const QMenu& menu) {
            for (QAction* action : menu.actions())
                menus_.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            return menuChoice_;
        });
        host_ = std::make_unique<FakeHost>();
        editor_ = std::make_unique<CEditor>(*host_);
        host_->window.resize(900, 700);
        host_->window.show();
        QApplication::processEvents();
        Ran();
    }

    void TearDown() override
    {
        editor_.reset();
        host_.reset();
        GLua_SetStatementHook(nullptr);
        CMessage_SetSink(nullptr);
        CObjectMenu_SetHook(nullptr);
        EngineFixture::TearDown();
    }

    std::vector<std::string> Ran()
    {
        std::vector<std::string> ran;
        ran.swap(statements_);
        return ran;
    }

    // Acts on the next modal dialog as soon as it shows.
    static void OnModal(std::function<void(QWidget*)> act)
    {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
            }
        });
        timer->start();
    }

    CObjectsBar& Bar() { return editor_->ObjectsBar(); }
    CObjectOps& Ops() { return editor_->Objects(); }

    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<CEditor> editor_;
    std::vector<std::string> statements_, messages_, menus_;
    RecordingDesktop desktop_;
    bool answer_ = true;
    int menuChoice_ = 0;
};

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ObjectNamesTest, RulesInTheirOrder)
{
    const struct {
        std::string name;
        bool firstFits;
        const char* refusal;  // none: the name is taken
    } cases[] = {
        {"Barrel", true, nullptr},
        {"z", true, nullptr},
        {"_hidden", true, nullptr},
        {"Barrel_42", true, nullptr},
        {"9lives", false, kNameRefusal},
        {"tempobj", true, kNameRefusal},
        {"TEMP_LEVEL", true, kNameRefusal},
        {"", false, kNameEmpty},
        {"   ", false, kNameEmpty},
        {"\xAFuk", false, kNameNotLua},  // a Polish capital with a diacritic, Windows-1250
        {"[open", true, kNameNotLua},    // passes the first rule, yet names no variable
        {"Bad Name", true, kNameNotLua},
        {"it's", true, kNameNotLua},
        {"a]]b", true, kNameNotLua},
        {"x\"y", true, kNameNotLua},
        {"end", true, kNameNotLua},
        {"Beczka\xB9", true, kNameNotLua},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ObjectNames_FirstCharacterFits(c.name), c.firstFits);
        const auto refused = ObjectNames_Refusal(c.name);
        EXPECT_EQ(refused.has_value(), c.refusal != nullptr);
        if (refused && c.refusal) {
            EXPECT_EQ(refused->toStdString(), c.refusal);
        }
    }
}

// A level is a folder of its name holding "<name>.cLevel" and "<name>.map":
// each must be a name the file system takes (255 bytes here).
TEST(ObjectNamesTest, LevelNamesFitTheirFiles)
{
    const struct {
        std::string name;
        const char* refusal;  // a part of it; none: the name is taken
    } cases[] = {
        {"Meadow", nullptr},
        {std::string(248, 'L'), nullptr},
        {std::string(249, 'L'), "as the name of its description file, it would be 256 bytes long"},
        {std::string(252, 'L'), "as the name of its description file, it would be 259 bytes long"},
        {std::string(300, 'L'), "as the name of its folder, it would be 300 bytes long"},
        {"9Meadow", kNameRefusal},
        {"Two words", kNameNotLua},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = ObjectNames_LevelRefusal(c.name);
        ASSERT_EQ(refused.has_value(), c.refusal != nullptr);
        if (refused) {
            EXPECT_NE(refused->toStdString().find(c.refusal), std::string::npos) << refused->toStdString();
        }
    }
}

TEST_F(ObjectsTest, ExistenceIsAskedThroughXtmp)
{
    EXPECT_TRUE(ObjectNames_Exists("Barrel"));
    EXPECT_EQ(Ran(), (Statements{"xtmp = 1", "if Barrel == nil then xtmp = 0 end", "xtmp = nil"}));
    EXPECT_FALSE(ObjectNames_Exists("Keg"));
    EXPECT_EQ(LuaGetType("xtmp"), std::string("nil"));
}

TEST_F(ObjectsTest, CloneCountsOnAndCancelDeletesTheClone)
{
    QSettings("Tarnwell", "KRE_Edit").setValue("Variables/ObjCounter", 41);
    std::string shown;
    OnModal([&](QWidget* dialog) {
        auto* properties = dynamic_cast<CObjPropertiesDlg*>(dialog);
        ASSERT_NE(properties, nullptr);
        shown = properties->nameEdit->text().toStdString();
        properties->cancelButton->click();
    });
    Ops().Run(kObjClone, "Barrel", CObjectOps::From::Tree);
    EXPECT_EQ(shown, "Barrel_42");
    const Statements ran = Ran();
    ASSERT_GE(ran.size(), 2u);
    EXPECT_EQ(ran.front(), "CloneGO(Barrel,'Barrel_42')");
    EXPECT_EQ(std::count(ran.begin(), ran.end(), "DeleteGO(Barrel_42)"), 1);
    EXPECT_EQ(QSettings("Tarnwell", "KRE_Edit").value("Variables/ObjCounter").toInt(), 42);
    EXPECT_EQ(LuaGetType("Barrel_42"), std::string("nil"));

    // From the view, with a counter that is no number and a name in use:
    // counting goes on from memory, past the taken name.
    QSettings("Tarnwell", "KRE_Edit").setValue("Variables/ObjCounter", "many");
    ASSERT_EQ(LuaDoString("Barrel_43 = {}"), 0);
    Ran();
    OnModal([](QWidget* dialog) { static_cast<CObjPropertiesDlg*>(dialog)->okButton->click(); });
    Ops().Run(kObjClone, "Barrel", CObjectOps::From::View);
    const Statements view = Ran();
    ASSERT_FALSE(view.empty());
    EXPECT_EQ(view.front(), "CloneGO(Barrel,'Barrel_44')");
    EXPECT_EQ(view.back(), "KRE_Refresh()");
    EXPECT_EQ(std::count(view.begin(), view.end(), "DeleteGO(Barrel_44)"), 0);
    EXPECT_EQ(LuaGetString("Barrel_44._name").value_or(""), "Barrel_44");
    EXPECT_NE(Log().find("ObjCounter \"many\" is not a number"), std::string::npos);
}

TEST_F(ObjectsTest, DeleteMovesTheFilesOnlyWhenAsked)
{
    WriteFile("data/levels/Village/Barrel.scr", "new barrel");
    WriteFile("data/levels/Village/barrel.BAK", "backup");
    WriteFile("data/levels/Village/Barrel2.scr", "another object");
    WriteFile("data/levels/XDeletedObjects/Barrel.scr", "older barrel");
    PathResolver::instance().invalidate();

    // Cancel (and Escape) keep the object and its files.
    CMessage_SetChoiceSink([](const QString&) { return CMessageChoice::Neither; });
    Ops().Delete("Barrel");
    CMessage_SetChoiceSink(nullptr);
    EXPECT_EQ(Ran(), Statements{});
    EXPECT_EQ(LuaGetString("Barrel._name").value_or(""), "Barrel");
    EXPECT_EQ(editor_->History().Stack().count(), 0);

    answer_ = false;
    Ops().Delete("Barrel");
    EXPECT_EQ(messages_, Statements{"Remove object files from the level folder?"});
    EXPECT_EQ(Ran(), (Statements{"DeleteGO(Barrel)", "KRE_Refresh()"}));
    EXPECT_TRUE(fs::exists("data/levels/Village/Barrel.scr"));

    ASSERT_EQ(LuaDoString("%s", kGame), 0);
    answer_ = true;
    Ran();
    Ops().Delete("Barrel");
    EXPECT_EQ(Ran(), (Statements{"DeleteGO(Barrel)", "KRE_Refresh()"}));
    EXPECT_FALSE(fs::exists("data/levels/Village/Barrel.scr"));
    EXPECT_FALSE(fs::exists("data/levels/Village/barrel.BAK"));
    EXPECT_EQ(ReadFile("data/levels/XDeletedObjects/Barrel.scr"), "new barrel");
    EXPECT_EQ(ReadFile("data/levels/XDeletedObjects/barrel.BAK"), "backup");
    EXPECT_EQ(ReadFile("data/levels/Village/Barrel2.scr"), "another object");
}

TEST_F(ObjectsTest, AFileThatCannotBeMovedStaysWhereItWas)
{
    WriteFile("data/levels/Village/Barrel.scr", "barrel");
    WriteFile("data/levels/Village/Barrel.txt", "text");
    // A folder of that name in the way: the move fails.
    fs::create_directories("data/levels/XDeletedObjects/Barrel.scr/inside");
    PathResolver::instance().invalidate();
    Ops().Delete("Barrel");
    EXPECT_EQ(ReadFile("data/levels/Village/Barrel.scr"), "barrel");
    EXPECT_EQ(ReadFile("data/levels/XDeletedObjects/Barrel.txt"), "text");
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[1].find("Barrel.scr"), std::string::npos);
    EXPECT_EQ(Ran(), (Statements{"DeleteGO(Barrel)", "KRE_Refresh()"}));

    // A level that would lead out of the levels' folder moves nothing.
    ASSERT_EQ(LuaDoString("Keg = { _name = 'Keg', _level = '..' }"), 0);
    WriteFile("data/levels/Keg.scr", "keg");
    messages_.clear();
    Ops().Delete("Keg");
    EXPECT_TRUE(fs::exists("data/levels/Keg.scr"));
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[1].find("names no level folder"), std::string::npos);
}

TEST_F(ObjectsTest, CommandsRunTheirStatements)
{
    Ops().Run(kObjFrame, "Barrel", CObjectOps::From::Tree);
    EXPECT_EQ(Ran(), (Statements{"Game.bUpdate = 0", "Lev:CenterOn(Barrel)"}));
    Ops().Run(kObjScript, "Barrel", CObjectOps::From::Tree);
    EXPECT_EQ(desktop_.edited, Statements{"Data/Levels/Village/Barrel.scr"});
    Ops().Run(kObjSave, "Barrel", CObjectOps::From::Tree);
    EXPECT_EQ(Ran(), (Statements{"SaveObject(Barrel)", "EmptyLevel()"}));
    desktop_.templatePath = "C:\\Game\\Logic\\Other\\Templates\\Say \"x\".tml";
    Ops().Run(kObjSaveAsTemplate, "Barrel", CObjectOps::From::Tree);
    EXPECT_EQ(Ran(), (Statements{"SaveAsTemplate(\"C:/Game/Logic/Other/Templates/Say \\\"x\\\".tml\",Barrel)",
                                 "GTimer_Reset()"}));
    desktop_.templatePath.reset();
    Ops().Run(kObjSaveAsTemplate, "Barrel", CObjectOps::From::Tree);
    EXPECT_EQ(Ran(), Statements{"GTimer_Reset()"});
    // A class without an editor of its own: the message, and no OK.
    ASSERT_EQ(LuaDoString("Barrel._class = 'cBarrel'"), 0);
    Ran();
    EXPECT_FALSE(Ops().ObjectEditor("Barrel"));
    EXPECT_EQ(messages_, Statements{"Object Editor for class: cBarrel not found !!!"});
    EXPECT_EQ(Ran(), Statements{"GTimer_Reset()"});
    ASSERT_EQ(LuaDoString("Barrel._class = 'cItem'"), 0);
    Ran();
    // A name that cannot stand as a variable runs nothing.
    messages_.clear();
    Ops().Run(kObjDelete, "Bad) os.exit(", CObjectOps::From::View);
    EXPECT_EQ(Ran(), Statements{});
    EXPECT_EQ(messages_.size(), 1u);
    // From the view, every command ends by restarting the clock.
    ASSERT_EQ(LuaDoString("function GObjects:PickXY() return 'Barrel' end"), 0);
    editor_->View().Pick(QPoint(5, 5));
    Ran();
    editor_->View().RunObjectCommand(kObjSave);
    EXPECT_EQ(Ran(), (Statements{"SaveObject(Barrel)", "EmptyLevel()", "GTimer_Reset()"}));
}

TEST_F(ObjectsTest, TreeFiltersKeepsItsFoldsAndAnswersKeys)
{
    ASSERT_EQ(LuaDoString(R"(
        GObjects.elements = nil
        GObjects.all.elements = {
          [0] = { _name = 'well', _class = 'Zone' }, [1] = { _name = 'Sword', _class = 'cItem' },
          [2] = { _name = 'apple', _class = 'cItem' }, [3] = { _name = 'monk', _class = 'cHuman' } }
        function SelectGO(o) end)"),
              0);
    std::vector<std::pair<int, std::string>> commands;
    CObjectsBar bar([&](int id, const std::string& name) { commands.emplace_back(id, name); });
    bar.Refresh();
    QTreeWidget* tree = bar.tree;
    const auto shown = [tree] {
        Statements names;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j)
                if (!tree->topLevelItem(i)->child(j)->isHidden() && !tree->topLevelItem(i)->isHidden())
                    names.push_back(tree->topLevelItem(i)->child(j)->text(0).toStdString());
        return names;
    };
    const struct {
        const char* typed;
        Statements shown;
    } filters[] = {
        {"SW", {"Sword"}}, {"citem", {"apple", "Sword"}}, {"e", {"apple", "Sword", "well"}}, {"MO", {"monk"}}, {"nothing", {}},
        {"", {"monk", "apple", "Sword", "well"}},
    };
    for (const auto& f : filters) {
        SCOPED_TRACE(f.typed);
        bar.SetFilter(f.typed);
        EXPECT_EQ(shown(), f.shown);
    }
    // Down in the filter takes the keyboard to the first object it shows.
    bar.SetFilter("apple");
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(bar.filter, &down);
    EXPECT_EQ(bar.Selected(), "apple");
    bar.SetFilter("");
    // Folds and the filter outlive a refresh.
    tree->collapseAll();
    tree->topLevelItem(1)->setExpanded(true);
    bar.Refresh();
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());

    // The game chose an object: the tree follows without telling it back.
    Ran();
    bar.Select("apple");
    EXPECT_EQ(bar.Selected(), "apple");
    EXPECT_EQ(Ran(), Statements{});
    const struct {
        Qt::Key key;
        int id;
    } keys[] = {{Qt::Key_Delete, kObjDelete}, {Qt::Key_F2, kObjProperties}, {Qt::Key_Return, kObjFrame}};
    for (const auto& k : keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        QApplication::sendEvent(tree, &press);
    }
    EXPECT_EQ(commands, (std::vector<std::pair<int, std::string>>{
                            {kObjDelete, "apple"}, {kObjProperties, "apple"}, {kObjFrame, "apple"}}));
    // A class item answers none of them.
    tree->setCurrentItem(tree->topLevelItem(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tree, &del);
    EXPECT_EQ(commands.size(), 3u);
}

TEST_F(ObjectsTest, TreeSortsJoinsClassesAndKeepsTheSelection)
{
    ASSERT_EQ(LuaDoString(R"(
        GObjects.elements = nil
        GObjects.all.elements = {
          [0] = { _name = 'well', _class = 'Zone' }, [1] = { _name = 'Sword', _class = 'CITEM' },
          [2] = { _name = 'apple', _class = 'cItem' }, [4] = { _name = 'monk', _class = 'cHuman' },
          [5] = { _name = 5, _class = 'cItem' }, [6] = 'text', [7] = { _name = 'Axe', _class = 'cItem' } }
        function SelectGO(o) end)"),
              0);
    Bar().Refresh();
    QTreeWidget* tree = Bar().tree;
    std::vector<std::string> shown;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* classItem = tree->topLevelItem(i);
        shown.push_back(classItem->text(0).toStdString());
        for (int j = 0; j < classItem->childCount(); ++j)
            shown.push_back("  " + classItem->child(j)->text(0).toStdString());
    }
    // The hole at 3 hides nothing; entries without texts are left out.
    EXPECT_EQ(shown, (Statements{"cHuman", "  monk", "CITEM", "  apple", "  Axe", "  Sword", "Zone", "  well"}));
    EXPECT_NE(Log().find("2 entries of GObjects.all.elements"), std::string::npos);

    Ran();
    tree->setCurrentItem(tree->topLevelItem(1)->child(2));
    EXPECT_EQ(Ran(), Statements{"SelectGO(Sword)"});
    Bar().Refresh();
    EXPECT_EQ(Bar().Selected(), "Sword");
    EXPECT_EQ(Ran(), Statements{"SelectGO(Sword)"});

    // A class item gets no menu and opens nothing; an object item gets the menu.
    const QPoint classAt = tree->visualItemRect(tree->topLevelItem(0)).center();
    Bar().ContextMenuAt(classAt);
    EXPECT_TRUE(menus_.empty());
    EXPECT_EQ(Ran(), Statements{"SelectGO(cHuman)"});
    Bar().DoubleClicked(tree->topLevelItem(0));
    EXPECT_EQ(Ran(), Statements{});
    tree->expandAll();
    menuChoice_ = kObjFrame;
    Bar().ContextMenuAt(tree->visualItemRect(tree->topLevelItem(0)->child(0)).center());
    EXPECT_EQ(menus_, (Statements{"Clone", "-", "Delete", "-", "Frame", "Script", "Object Editor", "Properties", "-",
                                  "Save", "Save As TML"}));
    EXPECT_EQ(Ran(), (Statements{"SelectGO(monk)", "Game.bUpdate = 0", "Lev:CenterOn(monk)"}));
}

TEST_F(ObjectsTest, PropertiesListTheFieldsInGroups)
{
    CObjPropertiesDlg dialog(Ops(), "Barrel", false, false);
    std::vector<std::string> rows;
    for (const CFieldRow& row : dialog.rows->Rows())
        rows.push_back(row.name + " " + row.type + " " + row.value);
    EXPECT_EQ(rows, (Statements{"gfxObj str barrel.tga", "sndPick str bell", "txtName str OLD BARREL",
                                "weight num 40.000000", "colour tbl ...", "RestoreData fnc ...", "run fnc ...",
                                "_class str cItem", "_level str Village", "_name str Barrel"}));
    EXPECT_EQ(dialog.classList->currentText(), "cItem");
    EXPECT_TRUE(dialog.classList->isEnabled());
    EXPECT_EQ(Ran(), Statements{});
}

TEST_F(ObjectsTest, ValuesAreWrittenByAssignments)
{
    CObjPropertiesDlg dialog(Ops(), "Barrel", false, false);
    const auto rowOf = [&](const std::string& name) {
        const auto& rows = dialog.rows->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return static_cast<int>(i);
        return -1;
    };
    // A number field refuses what is no number and keeps its value.
    const struct {
        const char* field;
        const char* typed;
        const char* statement;  // none: refused with the message
        const char* message;
    } cases[] = {
        {"txtName", "It's ]] new", "Barrel.txtName = 'It\\'s ]] new'", nullptr},
        {"weight", "12.5", "Barrel.weight = 12.500000", nullptr},
        {"weight", "abc", nullptr, "\"abc\" is not a number: the value stays as it was."},
        {"weight", "12.5kg", nullptr, "\"12.5kg\" is not a number: the value stays as it was."},
        {"weight", "1e999", nullptr, "\"1e999\" is too large for a number: the value stays as it was."},
        {"weight", " 1,5 ", "Barrel.weight = 1.500000", nullptr},
        {"sndPick", "", "Barrel.sndPick = ''", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::string shown;
        messages_.clear();
        OnModal([&](QWidget* modal) {
            auto* edit = dynamic_cast<CEditValueDlg*>(modal);
            ASSERT_NE(edit, nullptr);
            shown = edit->label->text().toStdString();
            edit->edit->setText(QString::fromUtf8(c.typed));
            edit->accept();
            // A refused value leaves the editor open.
            EXPECT_EQ(edit->result() == QDialog::Accepted, c.statement != nullptr);
            if (!c.statement)
                edit->reject();
        });
        // Shift held: even a "snd" field is edited as text.
        dialog.EditValue(rowOf(c.field), true);
        EXPECT_EQ(shown, c.field);
        EXPECT_EQ(Ran(), c.statement ? Statements{c.statement} : Statements{});
        EXPECT_EQ(messages_, c.message ? Statements{c.message} : Statements{});
    }
    EXPECT_EQ(LuaGetString("Barrel.txtName").value_or(""), "It's ]] new");
    EXPECT_EQ(LuaGetNumber("Barrel.weight"), 1.5);

    // "gfx" and "snd" fields choose a resource.
    std::vector<std::pair<bool, std::string>> asked;
    desktop_.resource = [&](bool sound, const std::string& preset) {
        asked.emplace_back(sound, preset);
        return std::optional<std::string>(sound ? "Ambient/wind" : "items/keg.tga");
    };
    dialog.EditValue(rowOf("gfxObj"), false);
    dialog.EditValue(rowOf("sndPick"), false);
    EXPECT_EQ(asked, (std::vector<std::pair<bool, std::string>>{{false, "barrel.tga"}, {true, ""}}));
    EXPECT_EQ(Ran(), (Statements{"Barrel.gfxObj = 'items/keg.tga'", "Barrel.sndPick = 'Ambient/wind'"}));

    // Internal fields are not edited; tables and functions get a message.
    dialog.EditValue(rowOf("_name"), false);
    dialog.EditValue(rowOf("colour"), false);
    dialog.EditValue(rowOf("run"), false);
    EXPECT_EQ(Ran(), Statements{});
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[1].find("run is a function"), std::string::npos);
}

// The dialog's values apply at once, and the dialog is one step of the
// level's history: OK keeps it, Cancel (Escape) takes every value back and
// leaves nothing to redo.
TEST_F(ObjectsTest, PropertiesAreOneStepThatCancelTakesBack)
{
    QUndoStack& stack = editor_->History().Stack();
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "OK" : "Cancel");
        OnModal([keep](QWidget* modal) {
            auto* properties = dynamic_cast<CObjPropertiesDlg*>(modal);
            ASSERT_NE(properties, nullptr);
            for (const auto& [field, typed] : {std::pair{"weight", "77"}, {"txtName", "NEW"}}) {
                const auto& rows = properties->rows->Rows();
                int row = 0;
                while (row < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(row)].name != field)
                    ++row;
                OnModal([typed](QWidget* value) {
                    auto* edit = dynamic_cast<CEditValueDlg*>(value);
                    ASSERT_NE(edit, nullptr);
                    edit->edit->setText(typed);
                    edit->accept();
                });
                properties->EditValue(row, true);
            }
            EXPECT_EQ(LuaGetNumber("Barrel.weight"), 77) << "applied at once";
            (keep ? properties->okButton : properties->cancelButton)->click();
        });
        EXPECT_EQ(Ops().Properties("Barrel"), "Barrel");
        EXPECT_EQ(LuaGetNumber("Barrel.weight"), keep ? 77 : 40);
        EXPECT_EQ(LuaGetString("Barrel.txtName").value_or(""), keep ? "NEW" : "OLD BARREL");
        EXPECT_EQ(stack.count(), keep ? 1 : 0);
        EXPECT_FALSE(stack.canRedo());
        EXPECT_EQ(editor_->History().Modified(), keep);
    }
    EXPECT_EQ(stack.text(0), "Properties of Barrel");
    // Undone, both values go back in one step.
    stack.undo();
    EXPECT_EQ(LuaGetNumber("Barrel.weight"), 40);
    EXPECT_EQ(LuaGetString("Barrel.txtName").value_or(""), "OLD BARREL");
}

TEST(EditValueTest, NumbersAreReadAsTheCLibraryReadsThem)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"12", 12.0}, {"  -3.25e2x", -325.0}, {".5", 0.5}, {"abc", 0.0}, {"", 0.0}, {"-", 0.0},
        {"inf", 0.0}, {"0x10", 0.0}, {"1e999", std::nullopt}, {"7e", 7.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEditValueDlg::ReadNumber(c.text), c.value) << c.text;
}

TEST_F(ObjectsTest, ApplyRenamesAndReloads)
{
    WriteFile("Logic/Classes/cItem.lua", "classRuns = (classRuns or 0) + 1");
    WriteFile("Data/Levels/Village/Keg.scr", "scriptRuns = (scriptRuns or 0) + 1");
    PathResolver::instance().invalidate();
    CObjPropertiesDlg dialog(Ops(), "Barrel", true, false);
    // Refused names: a message, the old name back, nothing else run.
    for (const char* name : {"9Keg", "TempObj", "Keg Two"}) {
        dialog.nameEdit->setText(name);
        EXPECT_FALSE(dialog.Apply());
        EXPECT_EQ(dialog.nameEdit->text(), "Barrel");
        EXPECT_EQ(Ran(), Statements{});
    }
    EXPECT_EQ(messages_.size(), 3u);
    ASSERT_EQ(LuaDoString("Cask = {}"), 0);
    Ran();
    dialog.nameEdit->setText("Cask");
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(messages_.back(), kNameTaken);
    EXPECT_EQ(dialog.ObjectName(), "Barrel");
    EXPECT_EQ(Ran(), (Statements{"xtmp = 1", "if Cask == nil then xtmp = 0 end", "xtmp = nil"}));

    dialog.nameEdit->setText("Keg");
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(Ran(), (Statements{"xtmp = 1", "if Keg == nil then xtmp = 0 end", "xtmp = nil", "RenameGO(Barrel,\"Keg\")",
                                 "if Keg.RestoreData then Keg:RestoreData() end", "Game:Update()"}));
    EXPECT_EQ(LuaGetNumber("scriptRuns"), 1);
    EXPECT_EQ(LuaGetNumber("classRuns"), 1);
    EXPECT_EQ(LuaGetString("restored").value_or(""), "Keg");
    // Unchanged (or changed in case only): no rename, the files run again.
    dialog.nameEdit->setText("KEG");
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(dialog.nameEdit->text(), "Keg");
    EXPECT_EQ(Ran(), (Statements{"if Keg.RestoreData then Keg:RestoreData() end", "Game:Update()"}));
    EXPECT_EQ(LuaGetNumber("classRuns"), 2);
    // Cancelled in new-object mode: the object goes, by its current name.
    dialog.reject();
    EXPECT_EQ(Ran(), Statements{"DeleteGO(Keg)"});
}

TEST_F(ObjectsTest, LevelPropertiesRenameTheLevel)
{
    CObjPropertiesDlg dialog(Ops(), "Village", false, true);
    EXPECT_FALSE(dialog.classList->isEnabled());
    // A name the level's folder cannot have: a message, the old name back, nothing run.
    dialog.nameEdit->setText(QString(300, 'L'));
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(dialog.nameEdit->text(), "Village");
    EXPECT_EQ(Ran(), Statements{});
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("it would be 300 bytes long"), std::string::npos) << messages_[0];
    dialog.nameEdit->setText("Meadow");
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(Ran(), (Statements{"xtmp = 1", "if Meadow == nil then xtmp = 0 end", "xtmp = nil",
                                 "Meadow = clone(Village)", "Meadow._name = \"Meadow\"",
                                 "rawset(globals(),\"Village\", nil)", "GObjects:OnLevelRename(\"Village\",\"Meadow\")",
                                 "Meadow._level = \"Meadow\"", "Lev = Meadow",
                                 "if Meadow.RestoreData then Meadow:RestoreData() end", "Game:Update()"}));
    // A renamed level is an unsaved edit.
    EXPECT_EQ(host_->title, "Meadow*");
    EXPECT_EQ(LuaGetString("Lev._name").value_or(""), "Meadow");
    // Cancel in level mode deletes nothing.
    dialog.reject();
    EXPECT_EQ(Ran(), Statements{});
}

TEST_F(ObjectsTest, MonitorBrowsesNestedAndSelfReferringTables)
{
    ASSERT_EQ(LuaDoString(R"(
        t = { a = { b = { c = 1 } }, ["x.y"] = { deep = 'yes' } }
        loop = { name = 'loop' } loop.me = loop
        Keg = { _class = 'CITEM' } )"),
              0);
    Ran();
    CLuaMonitorDlg monitor;
    monitor.Open();
    const auto names = [&] {
        std::vector<std::string> found;
        for (const CFieldRow& row : monitor.rows->Rows())
            found.push_back(row.name + "=" + row.value);
        return found;
    };
    const auto descend = [&](const std::string& name) {
        const auto& rows = monitor.rows->Rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name)
                return monitor.Descend(static_cast<int>(i));
        ADD_FAILURE() << name << " is not listed";
    };
    EXPECT_GT(monitor.rows->Rows().size(), 10u);
    descend("Barrel");
    EXPECT_EQ(monitor.Path(), "Barrel");
    descend("colour");
    EXPECT_EQ(names(), (Statements{"1=150.000000", "2=100.000000", "3=50.000000"}));
    monitor.Back();
    monitor.Back();
    EXPECT_EQ(monitor.Path(), "");
    monitor.Back();
    EXPECT_EQ(monitor.Path(), "");

    for (int i = 0; i < 50; ++i)
        descend(i ? "me" : "loop");
    EXPECT_EQ(names(), (Statements{"name=loop", "me=..."}));
    EXPECT_EQ(monitor.pathEdit->text().count("me"), 49);
    monitor.Open();
    descend("t");
    descend("x.y");
    EXPECT_EQ(monitor.Path(), "t.x.y");
    EXPECT_EQ(names(), Statements{"deep=yes"});

    // The filter lists the classes of the game's objects and keeps the
    // objects of one class at the top only.
    monitor.Open();
    QStringList classes;
    for (int i = 0; i < monitor.filterList->count(); ++i)
        classes << monitor.filterList->itemText(i);
    EXPECT_EQ(classes, (QStringList{"All", "cItem"}));
    monitor.filterList->setCurrentIndex(monitor.filterList->findText("cItem"));
    EXPECT_EQ(monitor.Filter(), "cItem");
    EXPECT_EQ(names(), (Statements{"Barrel=cItem", "Keg=CITEM"}));
    descend("Keg");
    EXPECT_EQ(names(), Statements{"_class=CITEM"});
    monitor.filterList->setCurrentIndex(0);
    EXPECT_EQ(monitor.Filter(), "");
    EXPECT_EQ(Ran(), Statements{});
}

TEST_F(ObjectsTest, TableWalkReadsLargeTablesAndOddKeys)
{
    ASSERT_EQ(LuaDoString("big = {} for i = 1, 10000 do big[i] = { _class = 'cItem' } end "
                          "odd = { [true] = 1, [0.5] = 'half' } odd[odd] = 2 "
                          "proto = { _class = 'cHuman' } kid = settag({}, newtag()) "
                          "settagmethod(tag(kid), 'index', function(t, k) return proto[k] end) "
                          "holder = { kid = kid }"),
              0);
    const auto big = LuaWalkTable(LuaSplitPath("big"));
    ASSERT_TRUE(big);
    ASSERT_EQ(big->size(), 10000u);
    EXPECT_EQ((*big)[9999].className.value_or(""), "cItem");
    // The monitor lists all of them, each a table of its class.
    CLuaMonitorDlg monitor;
    monitor.Open();
    const auto& top = monitor.rows->Rows();
    const auto at = std::find_if(top.begin(), top.end(), [](const CFieldRow& row) { return row.name == "big"; });
    ASSERT_NE(at, top.end());
    monitor.Descend(static_cast<int>(at - top.begin()));
    ASSERT_EQ(monitor.rows->rowCount(), 10000);
    EXPECT_EQ(monitor.rows->data(monitor.rows->index(9999, 2), Qt::DisplayRole).toString(), "cItem");
    const auto odd = LuaWalkTable(LuaSplitPath("odd"));
    ASSERT_TRUE(odd);
    int unreachable = 0;
    for (const GLuaField& field : *odd)
        unreachable += field.reachable ? 0 : 1;
    EXPECT_EQ(unreachable, 2);
    const auto holder = LuaWalkTable(LuaSplitPath("holder"));
    ASSERT_TRUE(holder && holder->size() == 1);
    EXPECT_EQ(holder->front().className.value_or(""), "cHuman");
    EXPECT_FALSE(LuaWalkTable(LuaSplitPath("big.1._class")));

    const struct {
        const char* path;
        const char* expression;
    } cases[] = {
        {"Barrel.weight", "Barrel.weight"}, {"GObjects.elements.0._name", "GObjects.elements[0]._name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LuaKeysExpression(LuaSplitPath(c.path)), c.expression);
    EXPECT_EQ(LuaKeysExpression({GLuaKey{"My Level"}, GLuaKey{"end"}}), "globals()[\"My Level\"][\"end\"]");
}

}  // namespace
