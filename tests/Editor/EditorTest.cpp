// The level editor as a designer uses it: each control, scroll and command
// checked by the statements it runs in the game's interpreter.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Core/GError.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GLua.h"
#include "GSys/World/GMap.h"
#include "TestApplication.h"
#include "editor/CEditor.h"
#include "editor/CScripts.h"
#include "editor/dialogs/CLevelListDlg.h"
#include "editor/level/CEditBar.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "editor/model/LevelAutosave.h"
#include "editor/model/LevelHistory.h"
#include "editor/model/LevelList.h"
#include "Editor/SaveQuestions.h"
#include "editor/widgets/CMessage.h"
#include "editor/widgets/CScriptEditor.h"
#include "platform/FileReplace.h"

namespace {

// A frame of the simplest kind: it keeps what the editor gives it.
class FakeHost : public CEditorHost {
public:
    FakeHost()
    {
        for (int id : {ID_LEVEL_NEW, ID_LEVEL_OPEN, ID_LEVEL_SAVE, ID_LEVEL_PROPERTIES, ID_EDIT_UNDO, ID_EDIT_REDO})
            actions[id] = new QAction(&window);
        file = new QMenu(&window);
        others = new QMenu(&window);
    }
    QWidget* Window() override { return &window; }
    void SetCentralView(QWidget* view) override { window.setCentralWidget(view); }
    void AddBar(int id, const QString&, QWidget* contents, Qt::DockWidgetArea) override { bars[id] = contents; }
    QAction* Action(int id) const override { return actions.count(id) ? actions.at(id) : nullptr; }
    QMenu* HostMenu(Menu menu) override { return menu == Menu::File ? file : others; }
    void ShowStatus(const QString& text) override { status = text.toStdString(); }
    void ShowPlace(const QString& text) override { place = text.toStdString(); }
    void SetLevelTitle(const std::string& level) override { title = level; }
    void SetGameUpdateAllowed(bool allowed) override { updates = allowed; }
    void ShowOutput(const QString& text) override { output += text.toStdString(); }

    QMainWindow window;
    std::map<int, QAction*> actions;
    std::map<int, QWidget*> bars;
    QMenu* file;
    QMenu* others;  // Edit and View
    std::string title;
    std::string status;
    std::string output;
    std::string place;
    bool updates = true;
};

class EditorTest : public EngineFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        EngineFixture::SetUp();
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data-home").c_str(), 1);
        GLua_SetStatementHook([this](const std::string& statement) { statements_.push_back(statement); });
        CMessage_SetSink([this](const QString& text) {
            messages_.push_back(text.toStdString());
            return answer_;
        });
        host_ = std::make_unique<FakeHost>();
        editor_ = std::make_unique<CEditor>(*host_);
        host_->window.resize(900, 700);
        host_->window.show();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        editor_.reset();
        host_.reset();
        GLua_SetStatementHook(nullptr);
        CMessage_SetSink(nullptr);
        EngineFixture::TearDown();
    }

    // What ran since the last call.
    std::vector<std::string> Ran()
    {
        std::vector<std::string> ran;
        ran.swap(statements_);
        return ran;
    }

    CEditBar& Bar() { return editor_->EditBar(); }
    CKRE_EditView& View() { return editor_->View(); }

    std::unique_ptr<FakeHost> host_;  // made once the application exists
    std::unique_ptr<CEditor> editor_;
    std::vector<std::string> statements_;
    std::vector<std::string> messages_;
    bool answer_ = true;
};

using Statements = std::vector<std::string>;

std::string Read(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(EditorTest, EditBarControlsRunTheirStatements)
{
    const struct {
        const char* name;
        std::function<void(CEditBar&)> act;
        Statements expected;
    } cases[] = {
        {"objects", [](CEditBar& b) { b.objects->click(); },
         {"if bEditObjects==0 then bEditObjects=1 else bEditObjects=0 end"}},
        {"areas", [](CEditBar& b) { b.areas->click(); }, {"if bEditAS==0 then bEditAS=1 else bEditAS=0 end"}},
        {"map down", [](CEditBar& b) { b.map->click(); }, {"bEditMap=1", "bEditMapInv=0"}},
        {"map up", [](CEditBar& b) { b.map->click(); }, {"bEditMap=0", "bEditMapInv=0"}},
        {"grid", [](CEditBar& b) { b.grid->click(); }, {"if bShowGrid==0 then bShowGrid=1 else bShowGrid=0 end"}},
        {"z-buffer", [](CEditBar& b) { b.zbuffer->click(); },
         {"if bShowZbuf==0 then bShowZbuf=1 else bShowZbuf=0 end"}},
        {"alpha off", [](CEditBar& b) { b.alphaOff->click(); }, {"GD_EnableAlpha(0)"}},
        {"alpha on", [](CEditBar& b) { b.alphaOff->click(); }, {"GD_EnableAlpha(1)"}},
        {"ground colour", [](CEditBar& b) { b.groundColours->activated(2); }, {"colMapW=3"}},
        {"obstacle colour", [](CEditBar& b) { b.blockedColours->activated(12); }, {"colMapNW=112"}},
    };
    Bar().FillColourLists();
    Ran();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(Bar());
        EXPECT_EQ(Ran(), c.expected);
    }
    // The spin works only while "Map" is down.
    EXPECT_FALSE(Bar().radiusSpin->isEnabled());
    Bar().map->click();
    EXPECT_TRUE(Bar().radiusSpin->isEnabled());
}

TEST_F(EditorTest, RadiusNeverFallsBelowOne)
{
    // Steps as the up-down control reports them: -1 up, +1 down.
    const struct {
        int delta;
        int radius;
    } steps[] = {{1, 1}, {-1, 2}, {-1, 3}, {5, 1}, {1, 1}, {-4, 5}};
    for (const auto& step : steps) {
        Bar().StepRadius(step.delta);
        EXPECT_EQ(Bar().Radius(), step.radius);
        EXPECT_EQ(Ran(), Statements{"mapRad = " + std::to_string(step.radius)});
        EXPECT_EQ(Bar().radiusField->text().toInt(), step.radius);
    }
    // The spin's up arrow makes the brush larger.
    Bar().map->click();
    Ran();
    Bar().radiusSpin->stepUp();
    EXPECT_EQ(Bar().Radius(), 6);
}

TEST_F(EditorTest, TheRadiusTakesTypedNumbers)
{
    Bar().map->click();
    const struct {
        const char* typed;
        int radius;
        bool sent;
    } cases[] = {{"12", 12, true}, {"abc", 12, false}, {"", 12, false}, {"5000", 1000, true}, {"0", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Ran();
        Bar().radiusField->setText(c.typed);
        emit Bar().radiusField->editingFinished();
        EXPECT_EQ(Bar().Radius(), c.radius);
        EXPECT_EQ(Bar().radiusField->text().toInt(), c.radius);
        EXPECT_EQ(Ran(), c.sent ? Statements{"mapRad = " + std::to_string(c.radius)} : Statements{});
    }
    EXPECT_FALSE(Bar().radiusField->toolTip().isEmpty());
}

TEST_F(EditorTest, EditModesAnswerTheirKeysAndStayInStepWithTheBoxes)
{
    const std::vector<QAction*>& modes = Bar().ModeActions();
    ASSERT_EQ(modes.size(), 3u);
    const struct {
        QAction* action;
        QCheckBox* box;
        const char* key;
        const char* statement;
    } cases[] = {
        {modes[0], Bar().objects, "1", "if bEditObjects==0 then bEditObjects=1 else bEditObjects=0 end"},
        {modes[1], Bar().areas, "2", "if bEditAS==0 then bEditAS=1 else bEditAS=0 end"},
        {modes[2], Bar().map, "3", "bEditMap=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.action->shortcut(), QKeySequence(c.key));
        EXPECT_TRUE(c.action->toolTip().contains(QString("(") + c.key + ")"));
        Ran();
        c.action->trigger();
        EXPECT_TRUE(c.box->isChecked());
        const Statements ran = Ran();
        ASSERT_FALSE(ran.empty());
        EXPECT_EQ(ran.front(), c.statement);
        c.box->click();
        EXPECT_FALSE(c.action->isChecked());
    }
}

TEST_F(EditorTest, ZoomKeepsPicksOnTheFramesPixels)
{
    // A frame larger than the view starts at its top left; smaller, it is centred.
    View().resize(400, 300);
    View().viewport()->resize(400, 300);
    ASSERT_TRUE(View().Presenter().Open(0, 800, 600, false));
    const std::vector<std::uint16_t> black(800 * 600);
    View().Presenter().Present(black.data(), 800, 600, 800, true);
    const struct {
        double zoom;
        QPointF at;
        QPoint frame;
    } cases[] = {
        {1, {40, 24}, {40, 24}}, {2, {80, 48}, {40, 24}}, {0.5, {20, 12}, {40, 24}},
        {0.25, {100 + 10, 75 + 6}, {40, 24}}, {0, {20, 12}, {40, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        View().SetZoom(c.zoom);
        EXPECT_EQ(View().ToFrame(c.at), c.frame);
    }
    EXPECT_DOUBLE_EQ(View().Zoom(), 0.5);  // fitted to 400 x 300
    View().SetZoom(1);
    View().ZoomIn();
    EXPECT_DOUBLE_EQ(View().Zoom(), 1.5);
    View().ZoomOut();
    View().ZoomOut();
    EXPECT_DOUBLE_EQ(View().Zoom(), 0.75);
    QWheelEvent wheel(QPointF(10, 10), View().mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View().viewport(), &wheel);
    EXPECT_DOUBLE_EQ(View().Zoom(), 1);
    EXPECT_TRUE(QString::fromStdString(host_->place).endsWith("100 %")) << host_->place;
}

TEST_F(EditorTest, ANewObjectGoesToTheGroundNearestTheViewsMiddle)
{
    // Ground only at cell (30, 20) of a 40 x 30 map; the view shows the
    // frame's top left 400 x 300 pixels from the level's (64, 48).
    ASSERT_EQ(LuaDoString("Lev = { x = 64, y = 48, _w = 320, _h = 240 } GMap_Resize(320, 240) GMap_Clear() "
                          "Keg = {} function SelectGO(o) end Game = Game or {} function Game:Draw() end"),
              0);
    for (int y = 0; y < GMap::Instance().Height(); ++y)
        for (int x = 0; x < GMap::Instance().Width(); ++x)
            GMap::Instance().Set(x, y, x == 30 && y == 20 ? 3 : 0);
    View().resize(400, 300);
    View().viewport()->resize(400, 300);
    ASSERT_TRUE(View().Presenter().Open(0, 800, 600, false));
    const std::vector<std::uint16_t> black(800 * 600);
    View().Presenter().Present(black.data(), 800, 600, 800, true);
    EXPECT_EQ(View().VisibleCentre(), QPoint(199, 149));
    Ran();
    editor_->PlaceNew("Keg");
    EXPECT_EQ(Ran(), (Statements{"Keg.x, Keg.y, Keg.walking = 244, 164, nil if Keg.wo then GMap_WOUpdate(Keg.wo, 244, 164) end",
                                 "SelectGO(Keg)", "Game:Draw()"}));
}

// New objects and clones are not stacked: each goes to the nearest ground no
// other object stands on, a clone beside its original.
TEST_F(EditorTest, NewObjectsAndClonesLandOnFreeGroundBesideEachOther)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 320, _h = 240 } GMap_Resize(320, 240) GMap_Clear() "
                          "function SelectGO(o) end Game = Game or {} function Game:Draw() end "
                          "Barrel = { _name = 'Barrel', _class = 'cItem', x = 100, y = 100 } GObjects = { elements = { [0] = Barrel } }"),
              0);
    for (int y = 0; y < GMap::Instance().Height(); ++y)
        for (int x = 0; x < GMap::Instance().Width(); ++x)
            GMap::Instance().Set(x, y, 3);
    const auto cellOf = [](const char* name) {
        const std::string n = name;
        return std::make_pair(GMap::ToCell(static_cast<int>(LuaGetNumber((n + ".x").c_str()))),
                              GMap::ToCell(static_cast<int>(LuaGetNumber((n + ".y").c_str()))));
    };
    std::set<std::pair<int, int>> cells{cellOf("Barrel")};
    for (const char* clone : {"Barrel_1", "Barrel_2", "Barrel_3"}) {
        SCOPED_TRACE(clone);
        ASSERT_EQ(LuaDoString("%s = { _name = '%s', _class = 'cItem', x = Barrel.x, y = Barrel.y } "
                              "GObjects.elements[getn(GObjects.elements) + 1] = %s",
                              clone, clone, clone),
                  0);
        editor_->PlaceNew(clone, "Barrel");
        const auto cell = cellOf(clone);
        EXPECT_TRUE(cells.insert(cell).second) << "stacked on another object";
        EXPECT_LE(std::abs(cell.first - cellOf("Barrel").first), 1);
        EXPECT_LE(std::abs(cell.second - cellOf("Barrel").second), 1);
    }
}

TEST_F(EditorTest, CtrlComesFromTheMouseWhateverHadTheKeyboard)
{
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, 24), View().viewport()->mapToGlobal(QPointF(40, 24)),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(View().viewport(), &press);
        EXPECT_EQ(GKeyboard::Instance().IsDown(17), modifiers != Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(40, 24),
                            View().viewport()->mapToGlobal(QPointF(40, 24)), Qt::LeftButton, Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(View().viewport(), &release);
    }
}

TEST_F(EditorTest, OpenColourListHoldsTheGame)
{
    Bar().FillColourLists();
    EXPECT_EQ(Bar().groundColours->count(), 9);
    EXPECT_EQ(Bar().blockedColours->count(), 33);
    Bar().blockedColours->showPopup();
    EXPECT_FALSE(host_->updates);
    Bar().blockedColours->hidePopup();
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(Bar().blockedColours, &out);
    EXPECT_TRUE(host_->updates);
}

TEST_F(EditorTest, WalkMapIsSavedOnlyForASavedLevel)
{
    ASSERT_EQ(LuaDoString("Lev = { _name = 'Forest' }"), 0);
    Ran();
    Bar().save->click();
    EXPECT_EQ(Ran(), Statements{});
    EXPECT_EQ(messages_, Statements{"Edytowany level jeszcze nie zostal zapisany !!!"});

    std::filesystem::create_directories("Data/Levels/Forest");
    PathResolver::instance().invalidate();
    Bar().save->click();
    EXPECT_EQ(Ran(), Statements{"GMap_Save(\"data/levels/Forest/Forest.map\")"});
}

TEST_F(EditorTest, ScrollingTellsTheScriptsTheOrigin)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 100, y = 60, _w = 2000, _h = 1600 } Game = Game or {} function Game:Draw() end"), 0);
    View().AdjustScrollBars();
    const int line = View().horizontalScrollBar()->singleStep();
    const int vline = View().verticalScrollBar()->singleStep();
    ASSERT_GT(line, 0);
    EXPECT_EQ(View().horizontalScrollBar()->value(), 100);
    EXPECT_EQ(View().verticalScrollBar()->value(), 60);
    using V = CKRE_EditView;
    const struct {
        const char* name;
        int codes;
        int thumb;
        int x, y;
    } cases[] = {
        {"line right", V::kNone << 8 | V::kLineDown, 0, 100 + line, 60},
        {"line down", V::kLineDown << 8 | V::kNone, 0, 100 + line, 60 + vline},
        {"thumb track", V::kNone << 8 | V::kThumbTrack, 321, 321, 60 + vline},
        {"thumb position leaves it", V::kThumbPosition << 8 | V::kThumbPosition, 999, 321, 60 + vline},
        {"top", V::kTop << 8 | V::kNone, 0, 321, 0},
        {"right end", V::kNone << 8 | V::kBottom, 0, 2147483647, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ran();
        View().Scroll(c.codes, c.thumb);
        EXPECT_EQ(Ran(), (Statements{"Lev.x = " + std::to_string(c.x), "Lev.y = " + std::to_string(c.y - 40),
                                     "Game:Draw()"}));
    }
    // The bottom goes to the scripts as it is, whatever the bar shows.
    View().Scroll(V::kBottom << 8 | V::kNone, 0);
    const Statements ran = Ran();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[1], "Lev.y = 2147483607");
}

TEST_F(EditorTest, WheelScrollsAndTellsTheOrigin)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 2000, _h = 1600 }"), 0);
    View().AdjustScrollBars();
    Ran();
    QWheelEvent wheel(QPointF(10, 10), View().mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View().viewport(), &wheel);
    const int y = View().verticalScrollBar()->value();
    EXPECT_GT(y, 0);
    EXPECT_EQ(Ran(), (Statements{"Lev.x = 0", "Lev.y = " + std::to_string(y - 40)}));
}

TEST_F(EditorTest, PickingAsksTheScripts)
{
    ASSERT_EQ(LuaDoString("GObjects = {} function GObjects:PickXY(x, y) if x > 100 then return 'Barrel' end "
                          "return '' end"),
              0);
    Ran();
    EXPECT_EQ(View().Pick(QPoint(50, 20)), "");
    EXPECT_EQ(Ran(), Statements{"tmp = GObjects:PickXY(50,20)"});
    EXPECT_EQ(View().Pick(QPoint(150, 20)), "Barrel");
    EXPECT_EQ(View().PickedObject(), "Barrel");
    // A picker that fails names nothing, not the last object.
    ASSERT_EQ(LuaDoString("function GObjects:PickXY() error('broken') end"), 0);
    EXPECT_EQ(View().Pick(QPoint(150, 20)), "");
    // Every object command ends by restarting the game's clock.
    Ran();
    std::vector<std::pair<int, std::string>> commands;
    View().SetObjectCommand([&](int id, const std::string& name) { commands.emplace_back(id, name); });
    View().Pick(QPoint(150, 20));
    Ran();
    View().RunObjectCommand(7);
    EXPECT_EQ(Ran(), Statements{"GTimer_Reset()"});
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LevelListTest, DisplayNameFromTheDescription)
{
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"Forest.name = \"Dark Forest\"\n", "Dark Forest"},
        {"Forest.name = \"Dark Forest\"\r\n", "Dark Forest"},
        {"Forest.name = \"No line end\"", "No line end"},
        {"Forest.name = \"First\"\nForest.name = \"Second\"\n", "Second"},
        {"x = 1\n  Forest.name = \"not at the start\"\n", ""},
        {"Other.name = \"other level\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelList_DisplayName("Forest", c.text), c.name) << c.text;
}

TEST_F(EditorTest, LevelListShowsLevelsOnly)
{
    WriteFile("Data/Levels/Forest/Forest.cLevel", "Forest.name = \"Dark Forest\"\n");
    WriteFile("Data/Levels/cave/cave.cLevel", "-- no name here\n");
    WriteFile("Data/Levels/Keep/other.txt", "");
    std::filesystem::create_directories("Data/Levels/xcommon");
    std::filesystem::create_directories("Data/Levels/XDELETEDOBJECTS");
    std::filesystem::create_directories("Data/Levels/.svn");
    WriteFile("Data/Levels/notes.txt", "");
    PathResolver::instance().invalidate();
    const std::vector<LevelEntry> levels = LevelList_Read();
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].folder, "cave");
    EXPECT_EQ(levels[1].folder, "Forest");
    EXPECT_EQ(levels[1].displayName, "Dark Forest");
    EXPECT_EQ(levels[2].folder, "Keep");
    EXPECT_EQ(levels[2].displayName, "");
}

TEST_F(EditorTest, LevelListLoadsAndExports)
{
    WriteFile("Data/Levels/Forest/Forest.cLevel", "Forest.name = \"Dark Forest\"\n");
    WriteFile("Data/Levels/Say \"Hi\"/x.scr", "");
    ASSERT_EQ(LuaDoString("function ExportTextFromLevel(name) local f = openfile('Data/Levels/Forest/Forest.txt', 'w') "
                          "write(f, 'x') closefile(f) end"),
              0);
    PathResolver::instance().invalidate();
    std::vector<std::pair<std::string, bool>> loads;
    CLevelListDlg dialog(true, [&](const std::string& level, bool portable) { loads.emplace_back(level, portable); });
    ASSERT_EQ(dialog.list->topLevelItemCount(), 2);
    EXPECT_TRUE(dialog.leavePortableBox->isChecked());
    // The first row is chosen when no level is open.
    EXPECT_EQ(dialog.Selected(), "Forest");
    // With nothing chosen, OK and "Text Export" do nothing, and Export is off.
    dialog.list->clearSelection();
    EXPECT_FALSE(dialog.textExport->isEnabled());
    Ran();
    dialog.Choose();
    dialog.ExportText();
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(Ran(), Statements{});
    dialog.list->setCurrentItem(dialog.list->topLevelItem(0));
    EXPECT_TRUE(dialog.textExport->isEnabled());
    dialog.ExportText();
    EXPECT_EQ(Ran(), Statements{"ExportTextFromLevel('Forest')"});
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Text Export of Forest wrote:\ndata/levels/Forest/Forest.txt");
    dialog.list->setCurrentItem(dialog.list->topLevelItem(1));
    dialog.leavePortableBox->click();
    dialog.Choose();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], std::make_pair(std::string("Say \"Hi\""), false));
}

TEST_F(EditorTest, LevelListChoosesTheOpenLevelAndEnterOpensIt)
{
    WriteFile("Data/Levels/Forest/Forest.cLevel", "");
    WriteFile("Data/Levels/Village/Village.cLevel", "");
    PathResolver::instance().invalidate();
    std::vector<std::string> loads;
    CLevelListDlg dialog(false, [&](const std::string& level, bool) { loads.push_back(level); }, nullptr, "VILLAGE");
    EXPECT_EQ(dialog.Selected(), "Village");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.list, &enter);
    EXPECT_EQ(loads, std::vector<std::string>{"Village"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(EditorTest, LevelCommandsRunTheGamesMethods)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 1600, _h = 1200, _name = 'Temp_Level' }"), 0);
    Ran();
    host_->actions[ID_LEVEL_NEW]->trigger();
    EXPECT_EQ(Ran(), Statements{"Game:NewLevel()"});
    EXPECT_EQ(host_->title, "Temp_Level");
    editor_->LoadLevel("Forest", true);
    EXPECT_EQ(Ran(), Statements{"Game:LoadLevel(\"Forest\",1)"});
    EXPECT_EQ(host_->title, "Forest");
    EXPECT_TRUE(editor_->LeavePortable());
    editor_->LoadLevel("Bad\"]]name", false);
    EXPECT_EQ(Ran(), Statements{"Game:LoadLevel(\"Bad\\\"]]name\",0)"});
    host_->actions[ID_LEVEL_SAVE]->trigger();
    EXPECT_EQ(Ran(), Statements{"return Game:SaveLevel()"});
    // The levels opened last, newest first, in the File menu.
    const QList<QAction*> recent = host_->file->actions();
    ASSERT_FALSE(recent.isEmpty());
    QMenu* menu = recent.last()->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->text().endsWith("Bad\"]]name"));
    menu->actions()[1]->trigger();
    EXPECT_EQ(Ran(), Statements{"Game:LoadLevel(\"Forest\",0)"});
}

// One stroke of the map brush in the map mode, as the view's press and
// release bound it.
void PaintStroke(CEditor& editor, int value)
{
    ASSERT_EQ(LuaDoString("bEditMap = 1 GMap_Resize(800, 600) GMap_Clear()"), 0);
    editor.History().BeginStroke();
    ASSERT_EQ(LuaDoString(("GMap_MarkRad(10, 10, 3, " + std::to_string(value) + ")").c_str()), 0);
    editor.History().EndStroke();
}

TEST_F(EditorTest, UnsavedEditsMarkTheTitleAndUndoClearsTheMark)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Temp_Level' } "
                          "Game = { SaveLevel = function() end }"),
              0);
    QAction* undo = host_->actions[ID_EDIT_UNDO];
    QAction* redo = host_->actions[ID_EDIT_REDO];
    EXPECT_FALSE(undo->isEnabled());
    PaintStroke(*editor_, 105);
    EXPECT_EQ(host_->title, "Temp_Level*");
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_TRUE(undo->text().startsWith("&Undo Paint Walk Map ("));
    undo->trigger();
    EXPECT_EQ(host_->title, "Temp_Level");
    EXPECT_NE(GMap::Instance().Get(10, 10), 105);
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    EXPECT_EQ(host_->title, "Temp_Level*");
    host_->actions[ID_LEVEL_SAVE]->trigger();
    EXPECT_EQ(host_->title, "Temp_Level");
    EXPECT_EQ(host_->status, "Saved Temp_Level (0 files)");
}

TEST_F(EditorTest, LeavingALevelWithUnsavedEditsAsksFirst)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Temp_Level' } Game = { "
                          "SaveLevel = function() end, NewLevel = function() end, LoadLevel = function() end }"),
              0);
    SaveQuestions questions;
    const struct {
        const char* name;
        std::function<void()> leave;
        Statements ran;
    } paths[] = {
        {"new", [&] { host_->actions[ID_LEVEL_NEW]->trigger(); }, {"Game:NewLevel()"}},
        {"open", [&] { editor_->LoadLevel("Temp_Level", false); }, {"Game:LoadLevel(\"Temp_Level\",0)"}},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        const struct {
            CMessageAnswer answer;
            Statements ran;
        } answers[] = {
            {CMessageAnswer::Cancel, {}},
            {CMessageAnswer::Discard, path.ran},
            {CMessageAnswer::Save, [&] {
                 Statements saved{"return Game:SaveLevel()"};
                 saved.insert(saved.end(), path.ran.begin(), path.ran.end());
                 return saved;
             }()},
        };
        for (const auto& a : answers) {
            PaintStroke(*editor_, 105);
            Ran();
            questions.asked.clear();
            questions.answer = a.answer;
            path.leave();
            EXPECT_EQ(questions.asked, std::vector<std::string>{"Save changes to level 'Temp_Level'?"});
            EXPECT_EQ(Ran(), a.ran);
            EXPECT_EQ(editor_->History().Modified(), a.answer == CMessageAnswer::Cancel);
            ASSERT_EQ(LuaDoString("Lev._name = 'Temp_Level'"), 0);
            editor_->History().Reset();
        }
        // Without unsaved edits nothing is asked.
        questions.asked.clear();
        path.leave();
        EXPECT_TRUE(questions.asked.empty());
    }
}

// A save that did not write everything says so and keeps the level unsaved:
// whether the game answered nil, or the engine could not write or sync a
// file whatever the game answered, or the save stopped with an error.
TEST_F(EditorTest, AFailedSaveKeepsTheLevelUnsavedAndSaysWhy)
{
    std::ofstream("keep.txt") << "old";
    const std::string noSpace = std::string("keep.txt: ") + std::strerror(ENOSPC);
    const struct {
        const char* name;
        const char* save;  // the game's Game:SaveLevel
        FileFault fault;
        int n;             // 0: no fault
        std::string named;  // what the message names
    } cases[] = {
        {"the game answers nil", "function() return nil end", FileFault::Write, 0, "see gsys.log"},
        {"a write fails and the game answers nothing",
         "function() local f = openfile('keep.txt', 'w') write(f, 'new') closefile(f) end", FileFault::Write, 1,
         noSpace},
        {"a rename fails and the game answers 1",
         "function() local f = openfile('keep.txt', 'w') write(f, 'new') closefile(f) return 1 end",
         FileFault::Rename, 1, "keep.txt: " + std::string(std::strerror(EIO))},
        {"the sync at the end fails",
         "function() local f = openfile('keep.txt', 'w') write(f, 'new') closefile(f) return 1 end",
         FileFault::Sync, 1, ": " + std::string(std::strerror(EIO))},
        {"the save stops with an error", "function() error('no save') end", FileFault::Write, 0, "see gsys.log"},
    };
    SaveQuestions questions(CMessageAnswer::Save);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("keep.txt") << "old";
        ASSERT_EQ(LuaDoString("Game = { SaveLevel = %s, LoadLevel = function() end }", c.save), 0);
        editor_->History().Reset();
        LevelAutosave::Remove("Forest");
        editor_->LoadLevel("Forest", false);
        ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Forest' }"), 0);
        PaintStroke(*editor_, 105);
        messages_.clear();
        FileFault_Set(c.fault, c.n, c.fault == FileFault::Write ? ENOSPC : EIO);
        host_->actions[ID_LEVEL_SAVE]->trigger();
        FileFault_Set(c.fault, 0, 0);
        EXPECT_EQ(host_->status, "Save failed");
        EXPECT_EQ(host_->title, "Forest*");
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].rfind("The level Forest was not saved:\n", 0), 0u) << messages_[0];
        EXPECT_NE(messages_[0].find(c.named), std::string::npos) << messages_[0];
        if (c.fault != FileFault::Sync) {
            EXPECT_EQ(Read("keep.txt"), "old");
        }
        std::ofstream("keep.txt") << "old";
        // Leaving the level asks, and a save that fails again keeps it open.
        questions.asked.clear();
        if (c.n == 0) {
            EXPECT_FALSE(editor_->MayClose());
            EXPECT_EQ(questions.asked.size(), 1u);
        }
        // The autosave says so on the status line: no one may be there to answer a box.
        messages_.clear();
        FileFault_Set(c.fault, c.n, c.fault == FileFault::Write ? ENOSPC : EIO);
        editor_->Autosave();
        FileFault_Set(c.fault, 0, 0);
        EXPECT_EQ(host_->status.rfind("Save failed: the autosave of Forest: ", 0), 0u) << host_->status;
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(EditorTest, UnsavedEditsAreAutosavedAndOfferedWhenTheLevelOpens)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Forest' } Game = { "
                          "SaveLevel = function() end, LoadLevel = function() end }"),
              0);
    editor_->LoadLevel("Forest", false);
    PaintStroke(*editor_, 105);
    // The timer, after its interval, while the edit is unsaved.
    editor_->AutosaveTimer().setInterval(1);
    const std::filesystem::path autosave = LevelAutosave::Folder("Forest");
    // processEvents returns at once when nothing is due: wait by the clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::filesystem::exists(autosave) && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(host_->status, "Autosaved Forest");
    ASSERT_TRUE(std::filesystem::exists(autosave));
    editor_->AutosaveTimer().setInterval(60 * 60 * 1000);

    // Opening the level again offers the autosave: Discard removes it,
    // Restore opens it as unsaved edits.
    for (const bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restore" : "discard");
        std::filesystem::create_directories(autosave);
        std::ofstream(autosave / "Forest.cLevel") << "Forest = {}";
        editor_->History().Reset();
        messages_.clear();
        answer_ = restore;
        editor_->LoadLevel("Forest", false);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].rfind("Restore unsaved changes from ", 0), 0u) << messages_[0];
        EXPECT_EQ(host_->title, restore ? "Forest*" : "Forest");
        EXPECT_EQ(std::filesystem::exists(autosave), restore);
    }
}

// Escape or the box's close button on the offer mean "not now": the
// autosave stays and is offered again. It is offered whenever the level
// comes into the editor, also when the game opened it and the editor is
// shown; and under any of the level's names after a rename.
TEST_F(EditorTest, AnAutosaveIsOfferedUntilTakenOrDiscardedUnderAnyName)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Forest' } Forest = Lev Game = { "
                          "SaveLevel = function() end, LoadLevel = function() end } "
                          "GObjects = { OnLevelRename = function() end } function clone(t) return t end"),
              0);
    const std::filesystem::path autosave = LevelAutosave::Folder("Forest");
    std::filesystem::create_directories(autosave);
    std::ofstream(autosave / "Forest.cLevel") << "Forest = {}";
    std::vector<std::string> offers;
    CMessageChoice choice = CMessageChoice::Neither;
    CMessage_SetChoiceSink([&](const QString& text) {
        offers.push_back(text.toStdString());
        return choice;
    });
    const struct {
        const char* path;
        std::function<void()> come;
    } paths[] = {
        {"open", [this] { editor_->LoadLevel("Forest", false); }},
        {"shown on the game's level", [this] {
             editor_->NewLevel();
             ASSERT_EQ(LuaDoString("Lev = Forest"), 0);
             editor_->Shown();
         }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        offers.clear();
        path.come();
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0].rfind("Restore unsaved changes from ", 0), 0u) << offers[0];
        EXPECT_EQ(host_->title, "Forest");
        EXPECT_TRUE(std::filesystem::exists(autosave)) << "not now keeps it";
    }
    // Shown again on the same level: asked once is enough.
    offers.clear();
    editor_->Shown();
    EXPECT_TRUE(offers.empty());

    // Renamed and edited: the autosave goes with the new name and is
    // offered when the level opens under its saved name.
    editor_->LoadLevel("Forest", false);
    // As Level Properties renames it.
    ASSERT_TRUE(GameCalls::RenameLevel("Forest", "Grove"));
    editor_->Objects().SetLevelTitle("Grove");
    EXPECT_EQ(host_->title, "Grove*");
    EXPECT_FALSE(std::filesystem::exists(autosave));
    ASSERT_TRUE(std::filesystem::exists(LevelAutosave::Folder("Grove")));
    editor_->Autosave();
    std::ofstream(LevelAutosave::Folder("Grove") / "Grove.cLevel") << "Grove = {}";
    editor_->History().Reset();
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Forest' } Forest = Lev"), 0);
    offers.clear();
    choice = CMessageChoice::First;
    editor_->LoadLevel("Forest", false);
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_NE(offers[0].find("(as Grove)"), std::string::npos) << offers[0];
    EXPECT_EQ(host_->title, "Grove*");
    CMessage_SetChoiceSink(nullptr);
}

TEST_F(EditorTest, ThePlaceLineSaysWhatLiesUnderTheCursor)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 100, y = 50, _w = 800, _h = 600, _name = 'Forest' } "
                          "GMap_Resize(800, 600) GMap_Clear() GMap_MarkRad(17, 9, 1, 105)"),
              0);
    const struct {
        const char* modes;
        std::string place;
    } cases[] = {
        {"bEditObjects, bEditAS, bEditMap = 1, 0, 1", "140, 74  cell 17, 9: 105  Objects + Map  100 %"},
        {"bEditObjects, bEditAS, bEditMap = 0, 1, 0", "140, 74  cell 17, 9: 105  Areas  100 %"},
        {"bEditObjects, bEditAS, bEditMap = 0, 0, 0", "140, 74  cell 17, 9: 105  Play  100 %"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        ASSERT_EQ(LuaDoString(c.modes), 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(40, 24), View().viewport()->mapToGlobal(QPointF(40, 24)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(View().viewport(), &move);
        EXPECT_EQ(host_->place, c.place);
    }
}

// A mode switched by its key or its box shows in the place line at once,
// before the mouse moves again.
TEST_F(EditorTest, ThePlaceLineFollowsTheEditModesAtOnce)
{
    ASSERT_EQ(LuaDoString("Lev = { x = 0, y = 0, _w = 800, _h = 600, _name = 'Forest' } "
                          "bEditObjects, bEditAS, bEditMap = 0, 0, 0"),
              0);
    const std::vector<QAction*>& modes = Bar().ModeActions();
    ASSERT_EQ(modes.size(), 3u);
    const struct {
        std::function<void()> switchMode;
        const char* modes;
    } cases[] = {
        {[&] { modes[0]->trigger(); }, "  Objects  "},
        {[&] { modes[2]->trigger(); }, "  Objects + Map  "},
        {[&] { Bar().objects->click(); }, "  Map  "},
        {[&] { modes[1]->trigger(); }, "  Areas + Map  "},
        {[&] { Bar().map->click(); }, "  Areas  "},
        {[&] { Bar().areas->click(); }, "  Play  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        c.switchMode();
        EXPECT_NE(host_->place.find(c.modes), std::string::npos) << host_->place;
    }
}

}  // namespace

TEST_F(EditorTest, ASavedScriptIsTakenAndWhatItSaidShown)
{
    namespace fs = std::filesystem;
    fs::create_directories("Logic/Other");
    fs::create_directories("data/levels/Forest");
    const auto reload = [this](const char* file, const char* text) {
        std::ofstream(file, std::ios::binary) << text;
        host_->output.clear();
        editor_->Scripts().Reload(QString::fromStdString(fs::absolute(file).string()));
    };
    reload("Logic/Other/Tune.lua", "tune = 5 print('tuned')");
    EXPECT_EQ(host_->output, "Reloaded Logic/Other/Tune.lua\ntuned\n");
    EXPECT_EQ(LuaGetNumber("tune"), 5);

    // Its error is shown; the brake stays off and its place can be opened.
    reload("Logic/Other/Tune.lua", "tune = 6\ntune = = 7");
    EXPECT_NE(host_->output.find("Tune.lua:2:"), std::string::npos) << host_->output;
    EXPECT_FALSE(GErrorReporter::Instance().Braked());
    editor_->Scripts().GoToError();
    CScriptEditor& scripts = editor_->Scripts().Editor();
    ASSERT_EQ(scripts.Count(), 1);
    EXPECT_TRUE(scripts.PathOf(0).endsWith("Logic/Other/Tune.lua"));
    EXPECT_EQ(scripts.Text(0)->textCursor().blockNumber(), 1);

    // An object's file of a level that is not open is left for its load.
    reload("data/levels/Forest/stump.scr", "stump = 1");
    EXPECT_EQ(host_->output, "");
    EXPECT_STREQ(LuaGetType("stump"), "nil");
    EXPECT_NE(host_->status.find("its level is not open"), std::string::npos) << host_->status;
}
