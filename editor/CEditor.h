// The level editor over the program's main frame: the level view, the edit
// bar and the level commands (new, open, save, properties, the levels
// opened last). It reaches the frame only through CEditorHost.
#pragma once

#include <QObject>
#include <string>

#include "editor/CObjectOps.h"

class CCacheMonitorDlg;
class CDataBrowserDlg;
class CEditBar;
class CEditorHost;
class CKRE_EditView;
class CLuaMonitorDlg;
class CObjectsBar;
class CScriptsBar;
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
    // Once the game has started: what the bars read from its scripts.
    void GameStarted();

    void NewLevel();
    // The level list, modal.
    void OpenLevel();
    void LoadLevel(const std::string& level, bool leavePortable);
    void SaveLevel();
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
    void Remember(const std::string& level);
    void FillRecentMenu();

    CEditorHost& host_;
    CKRE_EditView* view_;
    CEditBar* editBar_;
    CObjectOps objects_;
    CObjectsBar* objectsBar_;
    CScriptsBar* scriptsBar_;
    CLuaMonitorDlg* luaMonitor_ = nullptr;
    QMenu* recent_ = nullptr;
    CCacheMonitorDlg* cacheMonitor_ = nullptr;
    CDataBrowserDlg* dataBrowser_ = nullptr;
    bool leavePortable_ = false;
};
