// The application: the start from the command line to the first game tick,
// the game loop while the program runs, and the end.
#pragma once

#include <QObject>
#include <QSettings>

#include "GSys/Lua/GLua.h"
#include "shell/FramePacer.h"
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CEditor;
class CMainFrame;
class QSocketNotifier;


// A top-most message box, with the text also on standard error.
void Shell_Message(const std::string& text, const std::string& caption);
// Messages go here instead of a box while set (tests).
void Shell_SetMessageSink(std::function<void(const std::string& text, const std::string& caption)> sink);

class CKRE_EditApp : public QObject {
public:
    // The whole program; returns the process exit status.
    static int Run(int argc, char** argv);

    // Asks the password: none when cancelled.
    using PasswordSource = std::function<std::optional<std::string>()>;

    // Needs a QApplication. `windowed`: the game shows in an ordinary window.
    explicit CKRE_EditApp(bool windowed = false);
    ~CKRE_EditApp() override;

    // Engine and game start, up to the first tick; false when the program
    // is to end (also when a termination signal came meanwhile: see
    // Stopped). The engine is up whenever this was called: Exit shuts it down.
    // The loop presents at most once per display refresh unless the command
    // line holds -nolimit or the setting Display/FrameLimit is false.
    bool Start(const std::string& commandLine);
    // Lets the game loop run.
    void StartLoop();
    // One pass of the game loop; answers whether to go on at once.
    bool Tick();
    void Exit();
    // Whether a termination signal ended the start: the program then ends
    // as asked, with status 0.
    bool Stopped() const { return stopped_; }

    CMainFrame& Frame() { return *frame_; }
    CEditor& Editor() { return *editor_; }
    QSettings& Settings() { return settings_; }
    void SetPasswordSource(PasswordSource source) { passwordSource_ = std::move(source); }

protected:
    // Any event may change what the loop waits for: it runs again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CheckPassword();
    void WatchSignals();
    void SignalReceived();
    // Seconds a call into the scripts may run: the setting Scripts/TimeLimit
    // (0: no limit), else 10 with the editor shown and 30 for the game alone.
    void ApplyTimeLimit(bool editorShown);

    QSettings settings_;
    // The game's per-frame call, compiled once.
    GLuaMethodCall update_{"Game", "Update"};
    std::unique_ptr<CMainFrame> frame_;
    CEditor* editor_;  // owned by the frame
    QTimer idle_;
    // Empty while the loop runs uncapped.
    std::optional<FramePacer> pacer_;
    std::unique_ptr<QSocketNotifier> signals_;
    bool looping_ = false;  // the game loop runs: a signal closes the frame
    bool stopped_ = false;  // a signal came before the loop ran
    PasswordSource passwordSource_;
};
