#include "shell/CKRE_EditApp.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/GSys.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Lua/GWatchdog.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sound/GSoundKit.h"
#include "editor/CEditor.h"
#include "editor/CScripts.h"
#include "editor/level/CKRE_EditView.h"
#include "editor/model/GameContract.h"
#include "platform/DisplayCheck.h"
#include "platform/GameText.h"
#include "platform/InstanceLock.h"
#include "platform/SignalPipe.h"
#include "shell/CMainFrame.h"
#include "shell/CPasswordDlg.h"
#include "shell/PackJob.h"
#include "shell/SpeechLanguage.h"
#include "shell/SpriteJob.h"


namespace {

std::function<void(const std::string&, const std::string&)> gMessageSink;

bool HasDisplay()
{
    return DisplayCheck_CanOpen();
}

void ShowMessageBox(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const GWatchdog::Wait waiting;
    box.exec();
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

unsigned long long HandleOf(const QWidget* widget)
{
    return reinterpret_cast<std::uintptr_t>(widget);
}

// Also the source of the manual page.
constexpr const char* kHelpStart =
    "Usage: KRE_Edit [SWITCH...]\n"
    "Runs an isometric role-playing game from the Lua scripts and data tree in the current folder, and\n"
    "carries its level editor (Ctrl+F12 in the game).\n"
    "\n"
    "Switches, found anywhere in the command line:\n"
    "  -window        show the game in an 800 x 600 window instead of full screen\n"
    "  -nolimit       present frames as fast as the game makes them, not once per display refresh\n"
    "  -f             play the intro cut-scene first\n"
    "  -ver           print the version and end\n"
    "  -pack [PACK] [FOLDER]\n"
    "                 build the plain data pack PACK from the folder FOLDER and end\n";
constexpr const char* kHelpEnd =
    "  -api           print the script functions the engine registers, in Markdown, and end\n"
    "  -contract      print what the program and the editor call in a game's scripts, in Markdown, and end\n"
    "  --help         print this help and end\n"
    "\n"
    "Settings, recent levels and counters are kept in ~/.config/Tarnwell/KRE_Edit.conf, autosaves of\n"
    "unsaved edits under ~/.local/share/Tarnwell/KRE_Edit/autosave/ (or where XDG_CONFIG_HOME and\n"
    "XDG_DATA_HOME point); the game's own files (gsys.log, screenshots, console.hst) are written in the\n"
    "data tree's folder.\n"
    "gsys-run(1) runs a game's scripts without a window and checks a data tree.\n";

constexpr const char* kReferenceIntro =
    "The functions the engine offers a game's scripts, as `KRE_Edit -api` prints them. A number is\n"
    "truncated toward zero where a whole number is meant, a truth comes back as 1 or 0, and a handle (a\n"
    "sprite, an area, a walker, a sound) is a number. Beside them the scripts have the Lua 4 library\n"
    "(`getn`, `tinsert`, `strfind`, `format`, `floor` ...).\n";

// Refreshes per second of the screen the game shows on; 0 when unknown.
double RefreshRate()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->refreshRate() : 0;
}

}  // namespace

void Shell_Message(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    if (gMessageSink) {
        gMessageSink(text, caption);
    } else if (qApp) {
        ShowMessageBox(text, caption);
    } else if (HasDisplay()) {
        // Messages before the application's own start get a toolkit of their own.
        int argc = 1;
        char name[] = "KRE_Edit";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        ShowMessageBox(text, caption);
    }
}

void Shell_SetMessageSink(std::function<void(const std::string&, const std::string&)> sink)
{
    gMessageSink = std::move(sink);
}

int CKRE_EditApp::Run(int argc, char** argv)
{
    // Switches are found anywhere in the whole command line, as plain text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    // Jobs that open no game window run beside a running game or editor: a
    // modder builds sprites and packs while the editor is open. Only a
    // second game is refused, by the lock below.
    if (Contains(commandLine, "--help")) {
        std::fputs(kHelpStart, stdout);
        std::fputs(kSpriteJobHelp, stdout);
        std::fputs(kHelpEnd, stdout);
        return 0;
    }
    if (Contains(commandLine, "-api"))
        return GSys_PrintReference("KRE_Edit", kReferenceIntro);
    if (Contains(commandLine, "-contract")) {
        std::fputs(GameContract_Markdown().c_str(), stdout);
        return 0;
    }

    // The words after the first "-sprite", taken one by one: paths may hold blanks.
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "-sprite") {
            std::string error;
            const auto job = SpriteJob_Parse({argv + i + 1, argv + argc}, error);
            if (!job)
                std::fprintf(stderr, "KRE_Edit -sprite: %s\n", error.c_str());
            return job ? SpriteJob_Run(*job) : 1;
        }
    if (Contains(commandLine, "-pack")) {
        const auto job = PackJob_Parse(commandLine);
        return job ? PackJob_Run(job->first, job->second) : 1;
    }
    if (Contains(commandLine, "-ver") || Contains(commandLine, "-VER")) {
        std::printf("%s\n", KRE_VERSION);
        std::fflush(stdout);
        if (HasDisplay())
            Shell_Message(KRE_VERSION, "Version:");
        return 0;
    }
    // Held until the process ends.
    static InstanceLock lock("Brannok_PreventMap");
    if (lock.Acquire() == InstanceLock::Result::HeldElsewhere) {
        Shell_Message("Program is running now.", "Brannok");
        return 1;
    }
    SpeechLanguage_Apply(SpeechLanguage_Read());
    if (!HasDisplay()) {
        Shell_Message("This game require DirectX ver.7.0 library.", "Warning Message");
        return 1;
    }

    GErrorReporter::Instance().SetEcho([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // From here on a termination signal closes the program through its close
    // path, in every event loop from the start's first message box on; the
    // jobs above keep the default ending.
    SignalPipe_Install();
    QApplication application(argc, argv);
    // The program ends through the frame's closing sequence, not when a window goes.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 1;
    {
        CKRE_EditApp app(Contains(commandLine, "-window"));
        if (app.Start(commandLine)) {
            app.StartLoop();
            status = QApplication::exec();
        } else if (app.Stopped()) {
            status = 0;
        }
        app.Exit();
    }
    return status;
}

CKRE_EditApp::CKRE_EditApp(bool windowed)
    : settings_("Tarnwell", "KRE_Edit"), frame_(std::make_unique<CMainFrame>(windowed)),
      editor_(new CEditor(*frame_))
{
    // Unsaved edits are asked about before the program ends.
    // A forced close (a signal) cannot wait for an answer: the edits go to
    // the level's autosave instead, and unsaved scripts to the data folder.
    frame_->SetCloseGuard([this](bool forced) {
        if (!forced)
            return editor_->MayClose();
        editor_->Autosave();
        editor_->Scripts().KeepUnsaved();
        return true;
    });
    frame_->SetEditorShownHook([this] {
        ApplyTimeLimit(true);
        editor_->Shown();
    });
    idle_.setInterval(0);
    // The waits until the next refresh are a few milliseconds long.
    idle_.setTimerType(Qt::PreciseTimer);
    connect(&idle_, &QTimer::timeout, [this] {
        if (!Tick())
            idle_.stop();
    });
}

CKRE_EditApp::~CKRE_EditApp()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    GHost_SetCloseHook(nullptr);
    GDisplay::Instance().SetEventPump(nullptr);
}

void CKRE_EditApp::ApplyTimeLimit(bool editorShown)
{
    // A frozen editor holds unsaved work: it stops a runaway script sooner
    // than the game alone does.
    const QVariant set = settings_.value("Scripts/TimeLimit");
    GWatchdog::Instance().SetLimit(set.isValid() ? set.toDouble() : editorShown ? 10 : 30);
}

bool CKRE_EditApp::Start(const std::string& commandLine)
{
    ApplyTimeLimit(false);
    if (!Contains(commandLine, "-nolimit") && settings_.value("Display/FrameLimit", true).toBool())
        pacer_.emplace(RefreshRate());
    WatchSignals();
    CMainFrame& frame = *frame_;
    GHost_SetCloseHook([&frame] { frame.RequestClose(); });
    GDisplay::Instance().SetEventPump([] { QCoreApplication::processEvents(); });
    try {
        GSys_Start();
        LuaDoFile("Logic/Main/Init.lua");
        LuaDoString("Init:Initialize()");
        LuaDoFile("Logic/Hasla.lua");
        if ((LuaIsTrue("Hasla") && !CheckPassword()) || stopped_)
            return false;
        frame.CreateFullScreenWindow();
        GSys_StartModules();
        LuaDoString("GS_Init(%llu)", HandleOf(&editor_->View()));
        LuaDoString("GMouse_SetHWND(%llu)", HandleOf(frame.FullScreenWindow()));
        LuaDoString("Init:OnStart()");
        if (stopped_)
            return false;
        KRE_Register(GLua_State());
        GSoundKit::LoadAll();
        LuaDoFile("Logic/Main/Game.lua");
        LuaDoString("Game:Init()");
        LuaDoString("bFullScreen = 1");
        frame.SetLevelTitle("Temp_Level");
        LuaDoString("Game:InitGfx()");
        if (Contains(commandLine, "-f")) {
            frame.CreateFullScreenWindow();
            LuaDoFile("Logic/Other/Cutscenes/Intro.lua ");
        }
        LuaDoString("Init:OnEnd()");
        if (stopped_)
            return false;
        editor_->GameStarted();
        return true;
    } catch (const Exception& e) {
        GSys_Error("%s", e.text());
        // Started from a menu, no one reads the log: the reason is shown too.
        Shell_Message(std::string(e.text()) + "\nKRE_Edit runs the game whose data tree is the current folder.",
                      "Warning Message");
        return false;
    }
}

bool CKRE_EditApp::CheckPassword()
{
    std::optional<std::string> password;
    if (passwordSource_) {
        password = passwordSource_();
    } else if (CPasswordDlg dialog; dialog.exec() == QDialog::Accepted) {
        password = GameText_FromQt(dialog.Password());
    }
    if (!password)
        return false;
    LuaDoString("CzyPoprawneHaslo(%s)", LuaQuote(*password).c_str());
    if (LuaGetNumber("_access") == 0) {
        Shell_Message("Wrong password!!!", "Warning Message");
        return false;
    }
    return true;
}

void CKRE_EditApp::StartLoop()
{
    QCoreApplication::instance()->installEventFilter(this);
    looping_ = true;
    // A signal that came while the start ran no event loop is answered now.
    if (SignalPipe_Received())
        SignalReceived();
    idle_.start();
}

// Watched from the start on, so that every event loop answers a signal: a
// message box's, the password dialog's, a modal dialog's, the game loop.
void CKRE_EditApp::WatchSignals()
{
    if (signals_)
        return;
    const int pipe = SignalPipe_Install();
    if (pipe < 0)
        return;
    signals_ = std::make_unique<QSocketNotifier>(pipe, QSocketNotifier::Read);
    connect(signals_.get(), &QSocketNotifier::activated, [this] {
        SignalPipe_Drain();
        SignalReceived();
    });
}

// A signal is a close request like the window's close button. Open modal
// windows are closed first (as Escape closes them), so that no dialog's code
// runs on after the program has closed under it.
void CKRE_EditApp::SignalReceived()
{
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;  // it would not close: the frame's close goes on regardless
    }
    if (looping_)
        frame_->RequestClose(true);
    else
        stopped_ = true;
}

bool CKRE_EditApp::Tick()
{
    const CFullScreenWindow* game = frame_->FullScreenWindow();
    if (!frame_->GameUpdateAllowed() || !(frame_->isActiveWindow() || game)) {
        // The game clock restarts when the game may run again: no time jump.
        LuaDoString("GTimer_Reset()");
        return false;
    }
    if (frame_->isMinimized() || (game && game->isMinimized()))
        return false;
    // The game's own per-frame call keeps the brake, even when the loop runs
    // inside a command's nested event loop.
    const GBrakeScope frame(GBrakeScope::Applies);
    const std::uint64_t flips = GDisplay::Instance().Flips();
    update_.Call();
    const bool shown = GDisplay::Instance().Flips() != flips;
    if (shown)
        editor_->FrameShown();
    if (pacer_)
        idle_.setInterval(pacer_->Delay(shown, FramePacer::Clock::now()));
    return true;
}

bool CKRE_EditApp::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::Timer && !idle_.isActive() && GLua_State())
        idle_.start();
    return false;
}

void CKRE_EditApp::Exit()
{
    idle_.stop();
    GSys_Shutdown();
}
