// The application shell, offscreen: the start through a tiny game whose
// scripts record each call in the global table `calls`, the game loop, the
// game window's input, the frame's commands and the closing sequence.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <unistd.h>

#include "GSys/Core/GError.h"
#include "GSys/Input/GInput.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sound/GSound.h"
#include "TestApplication.h"
#include "platform/PathResolver.h"
#include "editor/widgets/CConsoleBar.h"
#include "shell/CKRE_EditApp.h"
#include "editor/CEditor.h"
#include "editor/CScripts.h"
#include "Editor/RecordingDesktop.h"
#include "Editor/SaveQuestions.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/widgets/CMessage.h"
#include "editor/widgets/CScriptEditor.h"
#include "editor/model/CommandIds.h"
#include "editor/model/EditorLua.h"
#include "editor/model/LevelAutosave.h"
#include "editor/model/LevelHistory.h"
#include "shell/CMainFrame.h"
#include "shell/FramePacer.h"
#include "shell/SpeechLanguage.h"

namespace fs = std::filesystem;

namespace {

using Calls = std::vector<std::string>;

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Each test works in its own copy of the tiny game's data tree.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApplication();
        previous_ = fs::current_path();
        folder_ = fs::temp_directory_path() / ("kre_shell_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::copy(fs::path(KRE_TEST_DATA) / "startup", folder_, fs::copy_options::recursive);
        fs::current_path(folder_);
        PathResolver::instance().invalidate();
        GErrorReporter::Instance().Reset();
        Shell_SetMessageSink([this](const std::string& text, const std::string& caption) {
            messages_.push_back(caption + ": " + text);
        });
    }

    void TearDown() override
    {
        Shell_SetMessageSink(nullptr);
        fs::current_path(previous_);
        fs::remove_all(folder_);
    }

    fs::path previous_;
    fs::path folder_;
    std::vector<std::string> messages_;
};

class StartTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        app_ = std::make_unique<CKRE_EditApp>();
    }

    void TearDown() override
    {
        app_->Exit();
        app_.reset();
        FolderTest::TearDown();
    }

    static Calls RecordedCalls()
    {
        Calls calls;
        for (int i = 1;; ++i) {
            const auto call = LuaGetString(("calls." + std::to_string(i)).c_str());
            if (!call)
                return calls;
            calls.push_back(*call);
        }
    }

    static bool Recorded(const std::string& call)
    {
        const Calls calls = RecordedCalls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    static void HandlePostedEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    CMainFrame& Frame() { return app_->Frame(); }
    CFullScreenWindow* Game() { return Frame().FullScreenWindow(); }

    std::unique_ptr<CKRE_EditApp> app_;
};

TEST_F(StartTest, RunsTheGameScriptsInOrderAndShowsTheGameWindow)
{
    ASSERT_TRUE(app_->Start(""));
    const Calls expected = {"Init.lua",     "Init:Initialize", "Hasla.lua",
                            "Init:OnStart", "Game.lua",        std::string("Game:Init ") + KRE_VERSION,
                            "Game:InitGfx", "Init:OnEnd"};
    EXPECT_EQ(RecordedCalls(), expected);
    // GS_Init ran before Init:OnStart: the sound system is open.
    EXPECT_TRUE(GSound::Instance().IsOpen());
    EXPECT_EQ(LuaGetNumber("bFullScreen"), 1);

    ASSERT_NE(Game(), nullptr);
    EXPECT_TRUE(Game()->isVisible());
    EXPECT_TRUE(Game()->isFullScreen());
    EXPECT_EQ(Game()->windowTitle().toStdString(), std::string("Brannok ") + KRE_VERSION);
    EXPECT_EQ(GDisplay::Instance().Window(), Game()->Handle());
    EXPECT_EQ(GDisplay::Instance().BackBuffer().width, 800);
    EXPECT_EQ(&GDisplay::Instance().GetPresenter(), &Game()->Presenter());
    EXPECT_EQ(GMouse::Instance().Window(), Game()->Handle());

    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(Frame().windowTitle().startsWith(QString(" [Temp_Level]  KRE Editor ver. ") + KRE_VERSION + "  "));
}

TEST_F(StartTest, IntroSwitchOpensASecondGameWindowAndKeepsIt)
{
    CFullScreenWindow* first = nullptr;
    ASSERT_TRUE(app_->Start("-f"));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CFullScreenWindow*>(widget); window && window != Game())
            first = window;
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(GDisplay::Instance().Window(), Game()->Handle());
    const Calls calls = RecordedCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "Intro.lua");
}

TEST_F(StartTest, MissingPackEndsTheStartWithItsMessage)
{
    fs::remove_all(folder_ / "Data" / "Levels");
    EXPECT_FALSE(app_->Start(""));
    EXPECT_NE(ReadFile("gsys.log").find("Pack or directory not found: levels.kre (data/levels)"), std::string::npos);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Warning Message: Pack or directory not found: levels.kre"), std::string::npos);
    EXPECT_FALSE(Recorded("Game.lua"));
}

TEST_F(StartTest, PasswordReachesTheScriptUnchanged)
{
    const std::string secret = "it's ]] \"x\" [[";
    const struct {
        std::optional<std::string> typed;
        bool started;
        std::vector<std::string> messages;
    } cases[] = {
        {secret, true, {}},
        {std::string("wrong"), false, {"Warning Message: Wrong password!!!"}},
        {std::nullopt, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(cancelled)"));
        app_->Exit();
        app_ = std::make_unique<CKRE_EditApp>();
        messages_.clear();
        WriteFile("Logic/Hasla.lua", "Hasla = 1\n"
                                     "function CzyPoprawneHaslo(text) typed = text\n"
                                     "  if text == " + LuaQuote(secret) + " then _access = 1 end\n"
                                     "end\n");
        app_->SetPasswordSource([&] { return c.typed; });
        EXPECT_EQ(app_->Start(""), c.started);
        EXPECT_EQ(messages_, c.messages);
        if (c.typed) {
            EXPECT_EQ(LuaGetString("typed"), c.typed);
        }
        EXPECT_EQ(Game() != nullptr, c.started);
    }
}

// A level the editor holds still plays again when the designer goes to play
// it (Full Screen); a pause the designer chose stays.
TEST_F(StartTest, PlayingALevelTheEditorHeldStillRunsIt)
{
    for (const bool designerPaused : {false, true}) {
        SCOPED_TRACE(designerPaused ? "paused by the designer" : "held still by the editor");
        app_->Exit();
        app_ = std::make_unique<CKRE_EditApp>();
        ASSERT_TRUE(app_->Start(""));
        Frame().ShowEditor();
        app_->Editor().NewLevel();
        EXPECT_EQ(LuaGetNumber("Game.bUpdate"), 0);
        if (designerPaused)
            Frame().Action(ID_GAME_PAUSE)->trigger();
        Frame().Action(ID_FULL_SCREEN)->trigger();
        EXPECT_EQ(LuaGetNumber("Game.bUpdate"), designerPaused ? 0 : 1);
    }
}

TEST_F(StartTest, RunAndPauseKeepExactlyOneChecked)
{
    ASSERT_TRUE(app_->Start(""));
    QAction* run = Frame().Action(ID_GAME_RUN);
    QAction* pause = Frame().Action(ID_GAME_PAUSE);
    ASSERT_TRUE(run && pause);
    EXPECT_TRUE(run->isChecked());

    pause->trigger();
    EXPECT_EQ(LuaGetNumber("Game.bUpdate"), 0);
    EXPECT_TRUE(pause->isChecked());
    EXPECT_FALSE(run->isChecked());
    for (int i = 0; i < 2; ++i) {
        LuaDoString("Game.bUpdate = 5");
        run->trigger();
        EXPECT_EQ(LuaGetNumber("Game.bUpdate"), 1);
        EXPECT_TRUE(run->isChecked());
        EXPECT_FALSE(pause->isChecked());
    }
    Frame().Action(ID_GAME_RELOAD)->trigger();
    EXPECT_TRUE(Recorded("Game:Reload"));
}

TEST_F(StartTest, ConsoleRunsTheLineAsTyped)
{
    ASSERT_TRUE(app_->Start(""));
    auto* console = Frame().findChild<QLineEdit*>("console");
    ASSERT_NE(console, nullptr);
    console->setText("typed = \"100% [[sure]]\"");
    emit console->returnPressed();
    EXPECT_EQ(LuaGetString("typed"), "100% [[sure]]");
}

// Enter pressed twice on a mistyped line, a failing reload clicked twice, a
// failing editor command run twice: logged, and the program goes on.
TEST_F(StartTest, TheDesignersStatementsNeverTripTheBrake)
{
    ASSERT_TRUE(app_->Start(""));
    GErrorReporter::Instance().SetClock([] { return 5000u; });
    LuaDoString("function Game:Reload() error('reload failed') end");
    auto* console = Frame().findChild<QLineEdit*>("console");
    ASSERT_NE(console, nullptr);
    console->setText("x = = 1");
    for (int i = 0; i < 2; ++i) {
        emit console->returnPressed();
        Frame().Action(ID_GAME_RELOAD)->trigger();
        EditorLua_DoString("error('command failed')");
    }
    HandlePostedEvents();
    GErrorReporter::Instance().SetClock(nullptr);
    EXPECT_FALSE(GErrorReporter::Instance().Braked());
    EXPECT_FALSE(Recorded("Game:Clear"));
    const std::string log = ReadFile("gsys.log");
    EXPECT_NE(log.find("reload failed"), std::string::npos);
    EXPECT_NE(log.find("command failed"), std::string::npos);
    EXPECT_EQ(log.find("Too many errors"), std::string::npos);
}

TEST_F(StartTest, TickUpdatesTheGameOnlyWhenItMayRun)
{
    const struct {
        const char* name;
        bool allowed;
        bool gameWindow;
        bool updated;
    } cases[] = {
        {"running", true, true, true},
        {"updates not allowed", false, true, false},
        {"frame inactive, no game window", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_->Exit();
        app_ = std::make_unique<CKRE_EditApp>();
        ASSERT_TRUE(app_->Start(""));
        LuaDoString("resets = 0 function GTimer_Reset() resets = resets + 1 end");
        if (!c.gameWindow)
            delete Game();
        Frame().SetGameUpdateAllowed(c.allowed);

        EXPECT_EQ(app_->Tick(), c.updated);
        EXPECT_EQ(LuaGetNumber("Game.ticks"), c.updated ? 1 : 0);
        EXPECT_EQ(LuaGetNumber("resets"), c.updated ? 0 : 1);
    }
}

// A stroke ends with the first frame the game shows after the button went
// up, however late that frame comes: what the game did in it (taking the
// release) belongs to the step.
TEST_F(StartTest, AStrokeEndsWithTheFirstFrameAfterTheRelease)
{
    ASSERT_TRUE(app_->Start(""));
    ASSERT_EQ(LuaDoString("bEditMap = 1 GMap_Resize(800, 600) GMap_Clear() local update = Game.Update "
                          "function Game:Update() GMap_MarkRad(5, 5, 2, 105) update(self) end"),
              0);
    LevelHistory& history = app_->Editor().History();
    QWidget* area = app_->Editor().View().viewport();
    const QPointF at(40, 40);
    QMouseEvent press(QEvent::MouseButtonPress, at, area->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(area, &press);
    ASSERT_TRUE(history.Stroking());
    QMouseEvent release(QEvent::MouseButtonRelease, at, area->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(area, &release);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow frame
    EXPECT_TRUE(history.Stroking());
    EXPECT_EQ(history.Stack().count(), 0);
    ASSERT_TRUE(app_->Tick());
    EXPECT_FALSE(history.Stroking());
    ASSERT_EQ(history.Stack().count(), 1);
    EXPECT_TRUE(history.Stack().text(0).startsWith("Paint Walk Map ("));
}

TEST_F(StartTest, GameWindowFeedsKeysTextAndMouse)
{
    ASSERT_TRUE(app_->Start(""));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(Game(), &press);
    EXPECT_TRUE(GKeyboard::Instance().IsDown('A'));
    // A held key's repeated release and press leave it down.
    QKeyEvent repeatedRelease(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a", true);
    QCoreApplication::sendEvent(Game(), &repeatedRelease);
    EXPECT_TRUE(GKeyboard::Instance().IsDown('A'));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(Game(), &release);
    EXPECT_FALSE(GKeyboard::Instance().IsDown('A'));
    EXPECT_EQ(GKeyboard::Instance().TakeCharacters(), "a");

    LuaDoString("GDraw_Flip()");
    const QRect area = Game()->Presenter().FrameRect();
    ASSERT_FALSE(area.isEmpty());
    const QPointF at(area.left() + area.width() / 4.0, area.top() + area.height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, Game()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(Game(), &move);
    GMouse::Instance().Update();
    EXPECT_EQ(GMouse::Instance().X(), 200);
    EXPECT_EQ(GMouse::Instance().Y(), 300);
}

TEST_F(StartTest, CtrlF12LeavesFullScreenAndShowsTheEditor)
{
    // The intro switch, or Full Screen chosen again, leaves older game
    // windows behind; none of them may stay on screen.
    const struct {
        const char* switches;
        bool fullScreenAgain;
    } cases[] = {{"", false}, {"-f", false}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.switches) + (c.fullScreenAgain ? " and Full Screen again" : ""));
        app_->Exit();
        app_ = std::make_unique<CKRE_EditApp>();
        ASSERT_TRUE(app_->Start(c.switches));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
        if (c.fullScreenAgain) {
            QCoreApplication::sendEvent(Game(), &press);
            Frame().CreateFullScreenWindow();
        }
        QCoreApplication::sendEvent(Game(), &press);
        // The game goes on in the editor's view.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<CFullScreenWindow*>(widget)) {
                EXPECT_FALSE(window->isVisible());
            }
        }
        EXPECT_TRUE(Frame().isVisible());
        EXPECT_EQ(&GDisplay::Instance().GetPresenter(), &app_->Editor().View().Presenter());
        EXPECT_FALSE(GKeyboard::Instance().IsDown(123));
    }
}

// Undo and Redo name the step in their tool tips; their buttons keep one
// width, so the buttons after them stay under the mouse.
TEST_F(StartTest, TheHistoryButtonsKeepOneWidthWhateverTheStep)
{
    ASSERT_TRUE(app_->Start(""));
    auto* bar = Frame().findChild<QToolBar*>("128");
    ASSERT_NE(bar, nullptr);
    QUndoStack& stack = app_->Editor().History().Stack();
    const struct {
        int id;
        std::function<void()> step;
        const char* tip;
    } cases[] = {
        {ID_EDIT_UNDO, [&] { stack.push(new QUndoCommand("Paint Walk Map (from 120, 40 to 700, 560)")); },
         "Undo Paint Walk Map (from 120, 40 to 700, 560)"},
        {ID_EDIT_REDO, [&] { stack.undo(); }, "Redo Paint Walk Map (from 120, 40 to 700, 560)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip);
        QAction* action = Frame().Action(c.id);
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        const int width = button->sizeHint().width();
        c.step();
        EXPECT_EQ(action->toolTip(), c.tip);
        EXPECT_EQ(action->text(), QString("&") + c.tip);  // the menu's entry
        EXPECT_EQ(button->sizeHint().width(), width);
    }
}

// The editor comes up with the keyboard in the level view: the edit modes'
// keys 1, 2 and 3 switch modes instead of typing into the console line.
TEST_F(StartTest, TheEditorOpensWithTheKeyboardInTheLevelView)
{
    ASSERT_TRUE(app_->Start(""));
    QKeyEvent ctrlF12(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    QCoreApplication::sendEvent(Game(), &ctrlF12);
    HandlePostedEvents();
    EXPECT_EQ(Frame().focusWidget(), &app_->Editor().View());
}

// However small the window, the level view keeps at least half its width;
// the bars beside it give way.
TEST_F(StartTest, TheLevelViewKeepsHalfTheWidthOfASmallWindow)
{
    ASSERT_TRUE(app_->Start(""));
    QKeyEvent ctrlF12(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
    QCoreApplication::sendEvent(Game(), &ctrlF12);
    for (const QSize size : {QSize(640, 480), QSize(800, 600), QSize(1280, 900), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        Frame().resize(size);
        HandlePostedEvents();
        EXPECT_GE(app_->Editor().View().width(), Frame().width() / 2);
    }
}

// With -window, Full Screen opens the game in a window wholly on the screen,
// and Escape there leads back to the editor as Ctrl+F12 does. The window of
// the start, and every full-screen window, leave Escape to the game.
TEST_F(StartTest, TheGameWindowOfFullScreenIsOnTheScreenAndEscapeReturns)
{
    const struct {
        const char* name;
        bool windowed;
        bool fromEditor;
        bool escapeReturns;
    } cases[] = {
        {"-window, Full Screen", true, true, true},
        {"-window, the start's window", true, false, false},
        {"full screen, Full Screen", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_->Exit();
        app_ = std::make_unique<CKRE_EditApp>(c.windowed);
        ASSERT_TRUE(app_->Start(""));
        if (c.fromEditor) {
            QKeyEvent ctrlF12(QEvent::KeyPress, Qt::Key_F12, Qt::ControlModifier);
            QCoreApplication::sendEvent(Game(), &ctrlF12);
            Frame().Action(ID_FULL_SCREEN)->trigger();
        }
        HandlePostedEvents();
        const QRect screen = Game()->screen()->availableGeometry();
        if (c.windowed) {
            EXPECT_TRUE(screen.contains(Game()->frameGeometry()));
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(Game(), &escape);
        EXPECT_EQ(Game()->isVisible(), !c.escapeReturns);
        EXPECT_EQ(&GDisplay::Instance().GetPresenter() == &app_->Editor().View().Presenter(), c.escapeReturns);
        EXPECT_EQ(GKeyboard::Instance().IsDown(27), !c.escapeReturns);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(Game(), &release);
    }
}

// Every way the program may end asks about unsaved edits first; Cancel
// keeps it running (a cancelled KRE_Exit lets the game go on), Discard ends
// it. A signal's close cannot wait for an answer and asks nothing.
TEST_F(StartTest, UnsavedEditsAreAskedAboutOnEveryClosePath)
{
    SaveQuestions questions;
    const struct {
        const char* name;
        std::function<void()> close;
        bool asks;
    } paths[] = {
        {"the frame's close button", [this] { Frame().close(); }, true},
        {"Exit", [this] { Frame().Action(ID_APP_EXIT)->trigger(); }, true},
        {"the game window's close button", [this] { Game()->close(); }, true},
        {"the game's KRE_Exit", [] { LuaDoString("KRE_Exit()"); }, true},
        {"a signal", [this] { Frame().RequestClose(true); }, false},
    };
    ::setenv("XDG_DATA_HOME", (folder_ / "data-home").c_str(), 1);
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        app_->Exit();
        app_ = std::make_unique<CKRE_EditApp>();
        ASSERT_TRUE(app_->Start(""));
        // The tiny game saves nothing, and says it saved.
        ASSERT_EQ(LuaDoString("bEditMap = 1 GMap_Resize(800, 600) GMap_Clear() "
                              "function Game:SaveLevel() return 1 end"),
                  0);
        LevelHistory& history = app_->Editor().History();
        history.BeginStroke();
        ASSERT_EQ(LuaDoString("GMap_MarkRad(10, 10, 3, 105)"), 0);
        history.EndStroke();
        ASSERT_TRUE(history.Modified());
        for (const CMessageAnswer a : {CMessageAnswer::Cancel, CMessageAnswer::Discard}) {
            questions.asked.clear();
            questions.answer = a;
            path.close();
            HandlePostedEvents();
            EXPECT_EQ(questions.asked.size(), path.asks ? 1u : 0u);
            const bool running = a == CMessageAnswer::Cancel && path.asks;
            EXPECT_EQ(Game() != nullptr, running);
            EXPECT_EQ(GDisplay::Instance().IsReady(), running);
            // Nobody was asked: the edits wait in the level's autosave.
            EXPECT_EQ(std::filesystem::exists(LevelAutosave::Folder("Temp_Level")), !path.asks);
            if (!running)
                break;
        }
    }
}

TEST_F(StartTest, DialogEditorWithoutTheWindowsToolOpensTheDialogTextOrSaysWhy)
{
    ASSERT_TRUE(app_->Start(""));
    std::ofstream(folder_ / "Data" / "Text" / "intro.dlg") << "dialog";
    PathResolver::instance().invalidate();
    RecordingDesktop desktop;
    std::vector<std::string> said;
    CMessage_SetSink([&](const QString& text) {
        said.push_back(text.toStdString());
        return false;
    });
    const struct {
        const char* file;  // Dlg.strFile
        std::vector<std::string> edited;
        const char* said;  // a part of the message; empty: none
    } cases[] = {
        {"intro.dlg", {"Data/Text/intro.dlg"}, ""},
        {"gone.dlg", {}, "Tools/DialogEditor.exe Data/Text/gone.dlg\nThat dialog file does not exist either."},
        {"", {}, "Windows program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        desktop.edited.clear();
        said.clear();
        ASSERT_EQ(LuaDoString("Dlg = { strFile = '%s' }", c.file), 0);
        Frame().Action(ID_DIALOG_EDITOR)->trigger();
        EXPECT_EQ(desktop.edited, c.edited);
        ASSERT_EQ(said.size(), *c.said ? 1u : 0u);
        if (*c.said) {
            EXPECT_NE(said[0].find(c.said), std::string::npos) << said[0];
        }
    }
    CMessage_SetSink(nullptr);
}

TEST_F(StartTest, UnsavedScriptsAreAskedAboutBeforeTheProgramEnds)
{
    ASSERT_TRUE(app_->Start(""));
    const fs::path script = folder_ / "Logic" / "Tune.lua";
    std::ofstream(script) << "tune = 1\n";
    CScripts& scripts = app_->Editor().Scripts();
    ASSERT_TRUE(scripts.Open(QString::fromStdString(script.string())));
    scripts.Editor().Text(0)->appendPlainText("tune = 2");
    SaveQuestions questions;
    Frame().close();
    HandlePostedEvents();
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(Game(), nullptr) << "cancelled: the program goes on";

    questions.answer = CMessageAnswer::Save;
    Frame().close();
    HandlePostedEvents();
    EXPECT_EQ(questions.asked.size(), 2u);
    EXPECT_EQ(Game(), nullptr);
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("tune = 2"), std::string::npos) << text.str();

    // Stopped by a signal, nobody is asked: the unsaved script is kept.
    ::setenv("XDG_DATA_HOME", (folder_ / "data-home").c_str(), 1);
    app_ = std::make_unique<CKRE_EditApp>();
    ASSERT_TRUE(app_->Start(""));
    ASSERT_TRUE(app_->Editor().Scripts().Open(QString::fromStdString(script.string())));
    app_->Editor().Scripts().Editor().Text(0)->appendPlainText("tune = 3");
    Frame().RequestClose(true);
    HandlePostedEvents();
    EXPECT_EQ(questions.asked.size(), 2u);
    std::ifstream kept(folder_ / "data-home/Tarnwell/KRE_Edit/unsaved-scripts/Tune.lua");
    std::stringstream keptText;
    keptText << kept.rdbuf();
    EXPECT_NE(keptText.str().find("tune = 3"), std::string::npos) << keptText.str();
}

// A saved script reaches the running game and its output the console bar,
// whether the editor was never shown, is shown, or was shown and closed.
TEST_F(StartTest, LiveReloadSpeaksInTheConsoleInEveryStateOfTheEditor)
{
    ASSERT_TRUE(app_->Start(""));
    const fs::path script = folder_ / "Logic" / "Tune.lua";
    auto* console = Frame().findChild<CConsoleBar*>();
    ASSERT_NE(console, nullptr);
    const struct {
        const char* state;
        std::function<void()> enter;
    } states[] = {
        {"never shown", [] {}},
        {"shown", [this] { Frame().ShowEditor(); }},
        {"closed again", [this] { Frame().hide(); }},
    };
    int round = 0;
    for (const auto& state : states) {
        state.enter();
        HandlePostedEvents();
        WriteFile(script, "tune = " + std::to_string(++round) + " print('tuned')\n");
        app_->Editor().Scripts().Reload(QString::fromStdString(script.string()));
        EXPECT_EQ(LuaGetNumber("tune"), round) << state.state;
        EXPECT_TRUE(console->output->toPlainText().endsWith("Reloaded Logic/Tune.lua\ntuned")) << state.state;
    }
}

TEST_F(StartTest, ClosingTheGameWindowClosesTheProgram)
{
    ASSERT_TRUE(app_->Start(""));
    Game()->close();
    HandlePostedEvents();
    const Calls calls = RecordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Game:Clear");
    // and GS_Release after it
    EXPECT_FALSE(GSound::Instance().IsOpen());
    EXPECT_FALSE(GDisplay::Instance().IsReady());
    EXPECT_EQ(Game(), nullptr);
}

TEST_F(StartTest, ScriptExitClosesOnceTheCurrentEventIsDone)
{
    ASSERT_TRUE(app_->Start(""));
    LuaDoString("KRE_Exit() KRE_Exit()");
    EXPECT_FALSE(Recorded("Game:Clear"));
    HandlePostedEvents();
    const Calls calls = RecordedCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Game:Clear"), 1);
    EXPECT_EQ(Game(), nullptr);
}

TEST_F(StartTest, ErrorEveryTickBrakesAndCloses)
{
    ASSERT_TRUE(app_->Start(""));
    LuaDoString("function Game:Update() error('broken tick') end");
    app_->StartLoop();
    bool timedOut = false;
    QTimer::singleShot(10000, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_NE(ReadFile("gsys.log").find("Too many errors ..."), std::string::npos);
    EXPECT_TRUE(Recorded("Game:Clear"));
}

// After a presented frame the loop waits for the next refresh, the frames
// kept whole periods apart however the ticks fall; a frame a period late
// starts over from its time; ticks that presented nothing go on at once.
TEST(FramePacerTest, FramesFollowTheRefreshesAndOtherTicksGoOnUnlessNothingCameForAPeriod)
{
    const auto at = [](int ms) { return FramePacer::Clock::time_point(std::chrono::seconds(100) + std::chrono::milliseconds(ms)); };
    FramePacer pacer(50);  // a refresh every 20 ms
    const struct {
        bool presented;
        int now, delay;  // ms
    } ticks[] = {
        {true, 0, 20}, {false, 20, 0}, {true, 21, 19}, {true, 45, 15}, {true, 130, 20}, {true, 151, 19},
        // Nothing presented for a period (paused): the loop rests a period a tick.
        {false, 160, 0}, {false, 171, 0}, {false, 172, 20}, {false, 192, 20}, {true, 212, 20},
    };
    for (const auto& tick : ticks)
        EXPECT_EQ(pacer.Delay(tick.presented, at(tick.now)), tick.delay) << "at " << tick.now << " ms";
    // Rates a screen does not know count as 60 per second.
    for (const double rate : {0.0, 5.0, 1e9, std::nan("")})
        EXPECT_EQ(FramePacer(rate).Delay(true, at(0)), 16) << rate;
}

// The switches that do a job and end, through the whole program.
class SwitchTest : public FolderTest {};

TEST_F(SwitchTest, PackWinsOverVersionAndTakesBracketsFromTheLineStart)
{
    fs::create_directories("source");
    WriteFile("source/a.txt", "packed");
    char program[] = "KRE_Edit", first[] = "[out.kre]", word[] = "x-pack-ver", second[] = "[source]";
    char* argv[] = {program, first, word, second, nullptr};
    ::testing::internal::CaptureStdout();
    const int status = CKRE_EditApp::Run(4, argv);
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists("out.kre"));
    EXPECT_EQ(output.find(KRE_VERSION), std::string::npos);
    EXPECT_TRUE(messages_.empty());
}

TEST_F(SwitchTest, VersionIsShownAndPrinted)
{
    char program[] = "KRE_Edit", version[] = "-VER";
    char* argv[] = {program, version, nullptr};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CKRE_EditApp::Run(2, argv), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(KRE_VERSION) + "\n");
    EXPECT_EQ(messages_, std::vector<std::string>{std::string("Version:: ") + KRE_VERSION});
}

class SpeechTest : public FolderTest {
protected:
    static std::map<std::string, std::string> SpeechFiles()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().extension() == ".kre")
                files[entry.path().filename().string()] = ReadFile(entry.path());
        return files;
    }
};

TEST_F(SpeechTest, LanguageValueFromTheFirstEnglishLine)
{
    const struct {
        const char* cfg;
        int value;
    } cases[] = {
        {"[Sound]\nEnglish = 1\n", 1},
        {"Speech = 3\nLanguageEnglish   =   0 ; German\n", 0},
        {"English =1", 1},
        {"English=1", -1},             // the word swallows the number
        {"Use English = 1", -1},       // two words before "="
        {"English = x\nEnglish = 1", -1},
        {"Language = 1", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cfg);
        WriteFile("cfg.ini", c.cfg);
        EXPECT_EQ(SpeechLanguage_Read(), c.value);
    }
    fs::remove("cfg.ini");
    EXPECT_EQ(SpeechLanguage_Read(), -1);
}

TEST_F(SpeechTest, ChosenLanguageBecomesTheActivePackOnce)
{
    using Files = std::map<std::string, std::string>;
    const struct {
        int language;
        Files before;
        Files after;
    } cases[] = {
        {1, {{"speech.kre", "de"}, {"speech_en.kre", "en"}}, {{"speech.kre", "en"}, {"speech_de.kre", "de"}}},
        {0, {{"speech.kre", "en"}, {"speech_de.kre", "de"}}, {{"speech.kre", "de"}, {"speech_en.kre", "en"}}},
        {1, {{"speech.kre", "en"}, {"speech_de.kre", "de"}}, {{"speech.kre", "en"}, {"speech_de.kre", "de"}}},
        {0, {{"speech.kre", "de"}, {"speech_en.kre", "en"}}, {{"speech.kre", "de"}, {"speech_en.kre", "en"}}},
        {-1, {{"speech.kre", "de"}, {"speech_en.kre", "en"}}, {{"speech.kre", "de"}, {"speech_en.kre", "en"}}},
        // A pack that is missing leaves the other where it is.
        {1, {{"speech.kre", "de"}}, {{"speech_de.kre", "de"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        for (const auto& [name, text] : SpeechFiles())
            fs::remove(name);
        for (const auto& [name, text] : c.before)
            WriteFile(name, text);
        PathResolver::instance().invalidate();
        // The second start, with the same setting, must rename nothing.
        for (int start = 0; start < 2; ++start) {
            SpeechLanguage_Apply(c.language);
            EXPECT_EQ(SpeechFiles(), c.after) << "start " << start + 1;
        }
    }
}

}  // namespace
