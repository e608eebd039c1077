// The sample game's levels held still while they are edited: a level that
// comes into the editor is paused, an untouched level saves byte for byte
// however long the game ticked, a drag while paused moves the object and the
// save holds the dropped place, and a save after the world ran says so.
#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <cstdlib>
#include <fstream>
#include <map>

#include "Editor/SampleGameFixture.h"
#include "GSys/Input/GTimer.h"
#include "TestApplication.h"
#include "editor/CEditor.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "editor/model/GameCalls.h"
#include "editor/model/LevelHistory.h"

namespace fs = std::filesystem;

namespace {

class FakeHost : public CEditorHost {
public:
    FakeHost() : menu(new QMenu(&window))
    {
        for (int id : {ID_LEVEL_SAVE, ID_GAME_RUN, ID_GAME_PAUSE})
            actions[id] = new QAction(&window);
        // As the frame's Run and Pause.
        QObject::connect(actions[ID_GAME_RUN], &QAction::triggered, [] { LuaDoString("Game.bUpdate = 1"); });
        QObject::connect(actions[ID_GAME_PAUSE], &QAction::triggered, [] { LuaDoString("Game.bUpdate = 0"); });
    }
    QWidget* Window() override { return &window; }
    void SetCentralView(QWidget* view) override { window.setCentralWidget(view); }
    void AddBar(int, const QString&, QWidget*, Qt::DockWidgetArea) override {}
    QAction* Action(int id) const override { return actions.count(id) ? actions.at(id) : nullptr; }
    QMenu* HostMenu(Menu) override { return menu; }
    void ShowStatus(const QString& text) override { status = text.toStdString(); }
    void ShowPlace(const QString&) override {}
    void SetLevelTitle(const std::string&) override {}
    void SetGameUpdateAllowed(bool) override {}
    void ShowOutput(const QString&) override {}

    QMainWindow window;
    std::map<int, QAction*> actions;
    QMenu* menu;
    std::string status;
};

std::string Read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = Read(entry.path());
    return files;
}

class LevelAsPlacedTest : public SampleGameTest {
protected:
    void SetUp() override
    {
        TestApplication();
        SampleGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data-home").c_str(), 1);
        host_ = std::make_unique<FakeHost>();
        editor_ = std::make_unique<CEditor>(*host_);
        editor_->GameStarted();
        GTimer::Instance().SetClock([this] { return seconds_; });
    }

    void TearDown() override
    {
        editor_.reset();
        host_.reset();
        GTimer::Instance().SetClock(nullptr);
        SampleGameTest::TearDown();
    }

    // Frames as the program's loop runs them, a logic step (1/30 s) apart.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            seconds_ += 1.0 / 30;
            ASSERT_EQ(LuaDoString("Game:Update()"), 0);
            editor_->FrameShown();
        }
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QWidget* viewport = editor_->View().viewport();
        QMouseEvent event(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }

    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<CEditor> editor_;
    double seconds_ = 0;
};

TEST_F(LevelAsPlacedTest, AnUntouchedLevelSavesByteForByteHoweverLongTheGameTicked)
{
    for (const std::string level : {"Village", "Forest"}) {
        SCOPED_TRACE(level);
        const fs::path folder = "data/levels/" + level;
        const auto before = Files(folder);
        editor_->LoadLevel(level, false);
        EXPECT_EQ(host_->status, "Paused: Run (F8) animates the level");
        // Ten seconds of the game, and the view scrolled away: neither is
        // an edit of the level.
        Frames(300);
        ASSERT_TRUE(GameCalls::SetLevelOrigin(0, 0));
        Frames(1);
        ASSERT_TRUE(editor_->SaveLevel());
        EXPECT_EQ(host_->status, "Saved " + level + " (0 files)");
        EXPECT_EQ(Files(folder), before);
    }
}

TEST_F(LevelAsPlacedTest, ADragWhilePausedMovesTheObjectAndTheSaveHoldsTheDroppedPlace)
{
    editor_->LoadLevel("Forest", false);
    // Where a running game had left it, between pixels.
    ASSERT_EQ(LuaDoString("woodcutter.x, woodcutter.y = 1000.4, 560.3 bEditObjects = 1"), 0);
    ASSERT_TRUE(GameCalls::SetLevelOrigin(600, 300));
    Frames(1);
    // Its body, 30 pixels above its feet, dragged 77 pixels left and 13 down.
    const QPoint grab(400, 230), drop(323, 243);
    ASSERT_EQ(editor_->View().ToFrame(QPointF(grab)), grab);
    Mouse(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    Frames(1);
    Mouse(QEvent::MouseMove, drop, Qt::LeftButton);
    Frames(1);
    Mouse(QEvent::MouseButtonRelease, drop, Qt::NoButton);
    Frames(30);
    EXPECT_EQ(LuaGetNumber("woodcutter.x"), 923);
    EXPECT_EQ(LuaGetNumber("woodcutter.y"), 573);
    EXPECT_EQ(editor_->History().Stack().count(), 1);

    ASSERT_TRUE(editor_->SaveLevel());
    EXPECT_EQ(host_->status, "Saved Forest (1 file)");
    EXPECT_EQ(Read("data/levels/Forest/woodcutter.scr"),
              "GObjects:Add({ _name = \"woodcutter\", _class = \"Villager\", sprite = \"villager\", x = 923, y = 573, "
              "range = 70, text = \"MIND THE TREES.\" })\n");
}

TEST_F(LevelAsPlacedTest, TheCameraSavedIsTheOneSetInTheLevelsProperties)
{
    editor_->LoadLevel("Forest", false);
    ASSERT_TRUE(GameCalls::SetLevelOrigin(0, 0));
    ASSERT_TRUE(GameCalls::SetFieldNumber("Forest", "cameraX", 640));
    ASSERT_TRUE(editor_->SaveLevel());
    EXPECT_NE(Read("data/levels/Forest/Forest.cLevel").find(", x = 640, y = 550, "), std::string::npos)
        << Read("data/levels/Forest/Forest.cLevel");
}

TEST_F(LevelAsPlacedTest, ASaveAfterTheWorldRanSaysSo)
{
    const struct {
        const char* name;
        std::vector<int> commands;  // triggered in this order before the save
        bool noted;
    } cases[] = {
        {"paused throughout", {}, false},
        {"run, then paused", {ID_GAME_RUN, ID_GAME_PAUSE}, true},
        {"running", {ID_GAME_RUN}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor_->LoadLevel("Village", false);
        for (const int command : c.commands) {
            host_->actions[command]->trigger();
            Frames(3);
        }
        ASSERT_TRUE(editor_->SaveLevel());
        EXPECT_EQ(host_->status.find("positions as the running game left them") != std::string::npos, c.noted)
            << host_->status;
        // Saved once, the next save of the paused level writes the level as placed again.
        host_->actions[ID_GAME_PAUSE]->trigger();
        ASSERT_TRUE(editor_->SaveLevel());
        EXPECT_EQ(host_->status.find("running game"), std::string::npos) << host_->status;
    }
}

}  // namespace
