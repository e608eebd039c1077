// The editor's main window: tool bars, status bar and the editor's bars. It
// stays hidden while the game runs in its own window (Ctrl+F12 there brings
// it up), owns the game window kept for the closing sequence, and closes the
// program.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "shell/CFullScreenWindow.h"

class QAction;

class CMainFrame : public QMainWindow {
public:
    // Command ids of the tool bars and bars.
    enum Command {
        ID_LEVEL_SAVE = 32771,
        ID_LEVEL_OPEN = 32772,
        ID_LEVEL_NEW = 32773,
        ID_SCRIPT_MONITOR = 32778,
        ID_CACHE_MONITOR = 32779,
        ID_DIALOG_EDITOR = 32786,
        ID_VIEW_LOGIC_SCRIPTS = 32788,
        ID_LEVEL_PROPERTIES = 32793,
        ID_GAME_RUN = 32797,
        ID_GAME_PAUSE = 32798,
        ID_GAME_RELOAD = 32799,
        ID_DATA_BROWSER = 32802,
        ID_FULL_SCREEN = 32803,
        ID_SPRITE_BUILDER = 32814,
        ID_APP_ABOUT = 57664,
        ID_VIEW_GAME_OBJECTS = 105,
        ID_VIEW_EDIT_BAR = 111,
        ID_VIEW_CONSOLE = 113,
    };

    // `windowed`: game windows are ordinary 800 x 600 windows.
    explicit CMainFrame(bool windowed = false);
    // Game windows go with their frame.
    ~CMainFrame() override;

    // The action of a command id; null for an id the frame does not have.
    QAction* Action(int id) const;

    // A new game window that the display presents to and the mouse reads;
    // it replaces the kept one, which stays open.
    CFullScreenWindow* CreateFullScreenWindow();
    // The kept game window; null when there is none.
    CFullScreenWindow* FullScreenWindow() const { return fullScreen_; }

    // " [level]  KRE Editor ver. ..." and the credits.
    void SetLevelTitle(const std::string& level);
    // Leaves the full-screen presentation and shows the editor.
    void ShowEditor();
    // Closes the program once the current event has been handled.
    void RequestClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QAction* AddCommand(QToolBar* bar, int id, const QString& text);
    void AddToolBars();
    void AddBars();
    void SetRunning(bool running);
    void StartDialogEditor();
    void ClosingSequence();
    // The size and bars of the last session, or a usable size on the
    // screen the game is on the first time.
    void PlaceOnScreen();
    void SavePlacement();

    std::map<int, QAction*> actions_;
    std::vector<QPointer<CFullScreenWindow>> windows_;  // every one made, closed ones null
    QPointer<CFullScreenWindow> fullScreen_;
    bool windowed_;
    bool closed_ = false;
    bool placed_ = false;
};
