// The Logic Scripts bar over a small "logic/" tree: its tabs and trees, the
// selection found again, and the statements of Load and New Object.
#include <QApplication>
#include <QSettings>
#include <QTabBar>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Lua/GLua.h"
#include "TestApplication.h"
#include "editor/level/CScriptsBar.h"
#include "editor/widgets/FileTree.h"

namespace fs = std::filesystem;

namespace {

using Statements = std::vector<std::string>;

class ScriptsBarTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        const std::pair<const char*, const char*> files[] = {
            {"logic/Main/Game.lua", "gameRuns = (gameRuns or 0) + 1"},
            {"logic/Classes/cBarrel.lua", "cBarrel = { kind = 'barrel' }"},
            {"logic/Classes/Sub/cDeep.lua", "cDeep = {}"},
            {"logic/Templates/cHuman/Guard.tml", "tml = { _class = 'cHuman' }"},
            {"logic/Processes/AI/walk.lua", ""},
        };
        for (const auto& [name, text] : files) {
            fs::create_directories(fs::path(name).parent_path());
            Write(name, text);
        }
        PathResolver::instance().invalidate();
        // What the game offers the bar.
        ASSERT_EQ(LuaDoString("GObjects = {} function GObjects:New(name, class) return { _name = name } end "
                              "function GObjects:ReloadClass(name) reloaded = name end "
                              "SG = {} function SG:RestorePointers(o) end "
                              "function GenerateFromTML(o, t) end function RenameGO(o, n) end "
                              "function DeleteGO(o) end cHuman = {}"),
                  0);
        GLua_SetStatementHook([this](const std::string& statement) { ran_.push_back(statement); });
        bar_ = std::make_unique<CScriptsBar>(CScriptsBar::Hooks{
            [this](const std::string& gamePath) { tools_.push_back(gamePath); },
            [this](const std::string& object) {
                properties_.push_back(object);
                return object;
            },
            [this](const std::string& object) {
                edited_.push_back(object);
                return editorOk_;
            },
            [this] { ++refreshes_; },
            [this](const std::string& object) { placed_.push_back(object); }});
        bar_->SelectTab(CScriptsBar::kMain);
    }

    void TearDown() override
    {
        bar_.reset();
        GLua_SetStatementHook(nullptr);
        EngineFixture::TearDown();
    }

    std::vector<std::string> TopNames() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < bar_->tree->topLevelItemCount(); ++i)
            names.push_back(bar_->tree->topLevelItem(i)->text(0).toStdString());
        return names;
    }

    QTreeWidgetItem* Top(const std::string& name) const
    {
        for (int i = 0; i < bar_->tree->topLevelItemCount(); ++i)
            if (bar_->tree->topLevelItem(i)->text(0).toStdString() == name)
                return bar_->tree->topLevelItem(i);
        return nullptr;
    }

    Statements Ran()
    {
        Statements ran;
        ran.swap(ran_);
        return ran;
    }

    std::unique_ptr<CScriptsBar> bar_;
    Statements ran_;
    std::vector<std::string> tools_, properties_, edited_, placed_;
    bool editorOk_ = true;
    int refreshes_ = 0;
};

TEST_F(ScriptsBarTest, EachTabShowsItsFolderWithFoldersFirst)
{
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Game.lua"}));
    bar_->SelectTab(CScriptsBar::kClasses);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"Sub", "cBarrel.lua"}));
    bar_->SelectTab(CScriptsBar::kTemplates);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"cHuman"}));
}

TEST_F(ScriptsBarTest, TheLastSelectionOfATabIsFoundAgain)
{
    bar_->SelectTab(CScriptsBar::kClasses);
    QTreeWidgetItem* sub = Top("Sub");
    bar_->Activate(sub);
    ASSERT_EQ(sub->childCount(), 1);
    bar_->tree->setCurrentItem(sub->child(0));
    bar_->SelectTab(CScriptsBar::kMain);
    bar_->SelectTab(CScriptsBar::kClasses);
    ASSERT_TRUE(bar_->tree->currentItem());
    EXPECT_EQ(bar_->SelectedPath(), "logic/Classes/Sub\\cDeep.lua");
    EXPECT_EQ(FileTree::Image(Top("Sub")), FileTree::kOpenedFolder);
}

TEST_F(ScriptsBarTest, LoadRunsTheScriptAgainAndReloadsItsClass)
{
    bar_->tree->setCurrentItem(Top("Game.lua"));
    Ran();
    bar_->Load();
    EXPECT_EQ(Ran(), (Statements{"AfterFileReload=nil", "if AfterFileReload then AfterFileReload() end",
                                 "GObjects:ReloadClass(\"Game\")"}));
    EXPECT_EQ(LuaGetNumber("gameRuns"), 1);

    // A double click on a file, and Edit, start the text editor on it.
    bar_->Activate(Top("Game.lua"));
    EXPECT_EQ(tools_, (std::vector<std::string>{"logic/Main/Game.lua"}));
}

TEST_F(ScriptsBarTest, NewObjectFromAClassCountsOnFromTheProfile)
{
    QSettings("Tarnwell", "KRE_Edit").setValue("Variables/ObjCounter", 41);
    bar_->SelectTab(CScriptsBar::kClasses);
    bar_->tree->setCurrentItem(Top("cBarrel.lua"));
    Ran();
    bar_->NewObject();
    EXPECT_EQ(Ran(), (Statements{"cBarrel_42 = GObjects:New(\"cBarrel_42\",cBarrel)"}));
    EXPECT_EQ(QSettings("Tarnwell", "KRE_Edit").value("Variables/ObjCounter").toInt(), 42);
    EXPECT_EQ(properties_, (std::vector<std::string>{"cBarrel_42"}));
    // Placed where the designer looks before its properties open.
    EXPECT_EQ(placed_, (std::vector<std::string>{"cBarrel_42"}));
    EXPECT_EQ(LuaGetString("cBarrel_42._name"), "cBarrel_42");
    EXPECT_EQ(refreshes_, 1);

    // A profile value that is no number: the bar counts on its own.
    QSettings("Tarnwell", "KRE_Edit").setValue("Variables/ObjCounter", "many");
    bar_->NewObject();
    EXPECT_EQ(Ran(), (Statements{"cBarrel_43 = GObjects:New(\"cBarrel_43\",cBarrel)"}));
}

TEST_F(ScriptsBarTest, AllTabsFitTheBarsWidth)
{
    bar_->resize(bar_->sizeHint());
    bar_->show();
    ASSERT_EQ(bar_->tabs->count(), CScriptsBar::kTabs);
    for (int i = 0; i < bar_->tabs->count(); ++i) {
        SCOPED_TRACE(bar_->tabs->tabText(i).toStdString());
        EXPECT_LE(bar_->tabs->tabRect(i).right(), bar_->tabs->width());
        EXPECT_FALSE(bar_->tabs->tabToolTip(i).isEmpty());
    }
    bar_->hide();
}

TEST_F(ScriptsBarTest, NewObjectFromATemplateIsDeletedWhenItsEditorIsCancelled)
{
    QSettings("Tarnwell", "KRE_Edit").setValue("Variables/ObjCounter", 6);
    bar_->SelectTab(CScriptsBar::kTemplates);
    QTreeWidgetItem* human = Top("cHuman");
    bar_->Activate(human);
    bar_->tree->setCurrentItem(human->child(0));
    editorOk_ = false;
    Ran();
    bar_->NewObject();
    EXPECT_EQ(Ran(), (Statements{"tml = {}", "tmpx1 = GObjects:New('tmpx1',cHuman)", "tmpx1.tml = 'Guard'",
                                 "GenerateFromTML(tmpx1,'Guard')", "SG:RestorePointers(tmpx1)",
                                 "RenameGO(tmpx1,'Guard_7')", "tml = {}", "tmpx1 = {}", "DeleteGO(Guard_7)"}));
    EXPECT_EQ(edited_, (std::vector<std::string>{"Guard_7"}));
    EXPECT_EQ(placed_, (std::vector<std::string>{"Guard_7"}));
}

}  // namespace
