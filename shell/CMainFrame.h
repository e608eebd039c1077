// The editor's main window: tool bars, status bar and the editor's bars. It
// stays hidden while the game runs in its own window (Ctrl+F12 there brings
// it up), owns the game window kept for the closing sequence, and closes the
// program.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editor/model/CEditorHost.h"
#include "editor/model/CommandIds.h"
#include "shell/CFullScreenWindow.h"

class QAction;
class QLabel;
class QDockWidget;
class QKeySequence;

class CMainFrame : public QMainWindow, public CEditorHost {
public:
    // `windowed`: game windows are ordinary 800 x 600 windows.
    explicit CMainFrame(bool windowed = false);
    // Game windows go with their frame.
    ~CMainFrame() override;

    // The editor's host: the action of a command id (null for an id the
    // frame does not have), the bars, menus, status line and title.
    QAction* Action(int id) const override;
    QWidget* Window() override;
    void SetCentralView(QWidget* view) override;
    void AddBar(int id, const QString& title, QWidget* contents, Qt::DockWidgetArea area) override;
    QMenu* HostMenu(Menu menu) override;
    void ShowStatus(const QString& text) override;
    void ShowOutput(const QString& text) override;
    void ShowPlace(const QString& text) override;
    void SetGameUpdateAllowed(bool allowed) override { gameUpdateAllowed_ = allowed; }
    bool GameUpdateAllowed() const { return gameUpdateAllowed_; }

    // A new game window that the display presents to and the mouse reads;
    // it replaces the kept one, which stays open. `fromEditor`: the Full
    // Screen command opened it.
    CFullScreenWindow* CreateFullScreenWindow(bool fromEditor = false);
    // The kept game window; null when there is none.
    CFullScreenWindow* FullScreenWindow() const { return fullScreen_; }

    // " [level]  KRE Editor ver. ..." and the credits.
    void SetLevelTitle(const std::string& level) override;
    // Leaves the full-screen presentation and shows the editor, then tells
    // the editor hook (the level the game opened comes into the editor).
    void ShowEditor();
    void SetEditorShownHook(std::function<void()> hook) { editorShown_ = std::move(hook); }
    // Closes the program once the current event has been handled. A close
    // that is not `forced` (by a signal) first asks the close guard.
    void RequestClose(bool forced = false);
    // Asked before the program closes, told whether the close is forced (a
    // signal, the error brake: nobody to ask); false keeps it running.
    void SetCloseGuard(std::function<bool(bool forced)> guard) { closeGuard_ = std::move(guard); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAction* AddCommand(int id, const QString& text, const char* prompt, const QKeySequence& keys);
    void AddCommands();
    // Undo and Redo as icons, named in their tool tips.
    void AddHistoryIcons();
    void AddToolBars();
    void AddMenus();
    // The game's frames go to the level view.
    void PresentInView();
    void AddBars();
    // The side bars' widths bounded to the window's.
    void FitSideBars();
    void SetRunning(bool running);
    void StartDialogEditor();
    void ClosingSequence();
    // The close guard's answer; a forced close goes on whatever it says.
    bool MayClose();
    // The size and bars of the last session, or a usable size on the
    // screen the game is on the first time.
    void PlaceOnScreen();
    void SavePlacement();

    std::map<int, QAction*> actions_;
    std::map<int, QDockWidget*> docks_;
    QMenu* fileMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* viewMenu_ = nullptr;
    QMenu* utilsMenu_ = nullptr;
    QLabel* place_ = nullptr;
    bool gameUpdateAllowed_ = true;
    std::vector<QPointer<CFullScreenWindow>> windows_;  // every one made, closed ones null
    QPointer<CFullScreenWindow> fullScreen_;
    bool windowed_;
    bool closed_ = false;
    bool forcedClose_ = false;
    bool guarding_ = false;  // the guard's question is open
    std::function<bool(bool forced)> closeGuard_;
    std::function<void()> editorShown_;
    bool placed_ = false;
};
