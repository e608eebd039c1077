// The level editor over the program's main frame: the level view, the edit
// bar and the level commands (new, open, save, properties, the levels
// opened last). It reaches the frame only through CEditorHost.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <optional>
#include <string>

#include "editor/level/CObjectOps.h"

class CCacheMonitorDlg;
class CDataBrowserDlg;
class CEditBar;
class CEditorHost;
class CKRE_EditView;
class CLuaMonitorDlg;
class CObjectsBar;
class CScripts;
class CScriptsBar;
class LevelHistory;
class QMenu;

class CEditor : public QObject {
public:
    static constexpr int kRecentLevels = 4;

    explicit CEditor(CEditorHost& host);

    CKRE_EditView& View() { return *view_; }
    CEditBar& EditBar() { return *editBar_; }
    CObjectsBar& ObjectsBar() { return *objectsBar_; }
    CScriptsBar& ScriptsBar() { return *scriptsBar_; }
    CObjectOps& Objects() { return objects_; }
    // The built-in script editor, live reload and script errors' places.
    CScripts& Scripts() { return *scripts_; }
    // Once the game has started: what the bars read from its scripts.
    void GameStarted();

    // New, Open and a level of the recent list ask first whether unsaved
    // edits are to be saved, and do nothing when the designer cancels.
    void NewLevel();
    // The level list, modal.
    void OpenLevel();
    void LoadLevel(const std::string& level, bool leavePortable);
    // Whether the game answered without error; the status line says how
    // many of the level's files changed.
    bool SaveLevel();
    // The open level's edits, undone and redone step by step.
    LevelHistory& History() { return *history_; }
    // A new object (clone, class, template) at the walkable cell nearest to
    // the middle of the view, selected.
    // Puts the object on the ground nearest the view's middle, or beside
    // `original` (a clone's), on a cell no other object stands on while
    // there is one, and selects it.
    void PlaceNew(const std::string& object, const std::string& original = std::string());
    void Undo();
    void Redo();
    // Before the level would be set aside (another level, the program's
    // end): with unsaved edits, asks whether to save them. False when the
    // designer cancels, or the save failed.
    bool MaySetLevelAside();
    // Before the program ends: unsaved scripts, then the level's edits.
    bool MayClose();
    // Writes unsaved edits into the level's autosave (see LevelAutosave);
    // the autosave timer does so every two minutes while there are any.
    void Autosave();
    QTimer& AutosaveTimer() { return autosave_; }
    // The game showed a frame: a stroke whose button went up before it is
    // one step now, whatever the frame took.
    void FrameShown();
    // The frame shows the editor: the level holds still, and a level the
    // game opened meanwhile comes in, with its autosave offered.
    void Shown();
    void LevelProperties();
    bool LeavePortable() const { return leavePortable_; }
    // The Lua monitor, made on first use and kept.
    void ScriptMonitor();
    CLuaMonitorDlg* LuaMonitor() const { return luaMonitor_; }
    // The cache monitor, made on first use and kept.
    void CacheMonitor();
    // The graphics browser, made on first use and kept.
    void DataBrowser();

private:
    void ConnectCommands();
    // After a level was made or loaded: title, objects and scroll bars.
    void LevelChanged(const std::string& title);
    // " [level*]": the marker while the level has unsaved edits.
    void ShowTitle();
    void ConnectHistory();
    // Zoom in the View menu, the edit modes in the Edit menu.
    void AddViewCommands();
    // The place line names the edit modes as soon as they switch.
    void ShowModesAtOnce();
    // "Animate the level while editing" in the Edit menu, kept in the
    // profile; the frame's Run marks the world as animated.
    void AddAnimateSetting();
    // A level that comes into the editor holds still (Pause) while it is
    // edited, unless the designer asked for it animated.
    void HoldStill();
    // The level the game opened while the editor was away comes in.
    void TakeShownLevel();
    // The history moved to step `index`: brings the objects tree up to date
    // when a step passed made, removed or renamed objects.
    void StepsTaken(int index);
    // The place line: level pixels and walk-map cell under the frame's
    // pixel, the edit modes, the object selected in the Game Objects bar.
    QString PlaceAt(QPoint frame) const;
    // The autosave to open the level from, asked when one is newer (see
    // LevelAutosave::Newest); Discard removes it, Not Now keeps it for later.
    std::optional<std::string> AskToRestore(const std::string& level);
    void Remember(const std::string& level);
    void FillRecentMenu();

    CEditorHost& host_;
    CKRE_EditView* view_;
    CEditBar* editBar_;
    CObjectOps objects_;
    CObjectsBar* objectsBar_;
    CScriptsBar* scriptsBar_;
    CScripts* scripts_;
    CLuaMonitorDlg* luaMonitor_ = nullptr;
    QMenu* recent_ = nullptr;
    CCacheMonitorDlg* cacheMonitor_ = nullptr;
    CDataBrowserDlg* dataBrowser_ = nullptr;
    bool leavePortable_ = false;
    LevelHistory* history_;
    int shownIndex_ = 0;
    QPoint hovered_;  // the frame pixel last under the cursor  // the history's step the objects tree shows
    std::string level_ = "Temp_Level";
    // The level's name on disk (level_ differs after a rename not saved).
    std::string saved_ = "Temp_Level";
    // The level whose autosave was last offered (or that was opened).
    std::string offered_;
    // The game takes a release on its next update: the stroke is closed a
    // moment later (or at once when a command needs it).
    // The button of a stroke went up; the game takes the release in its
    // next frame, and the stroke ends after that frame (FrameShown).
    bool strokeReleased_ = false;
    // The world ran since the level came in or was saved: a save writes
    // places the game chose, and says so.
    bool animated_ = false;
    bool heldStill_ = false;  // paused by the editor itself, not by the designer
    QTimer autosave_;
};
