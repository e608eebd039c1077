// The designer's work on the game's scripts: the built-in script editor
// (for the tools' text-editor starts, from the Utils menu and at a script
// error's place), the settings that put it first and turn live reload off,
// and the watcher that gives the running game each saved script.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <string>

#include "editor/dialogs/CTools.h"
#include "editor/model/ScriptErrorPlace.h"
#include "editor/widgets/CScriptWatcher.h"

class CEditorHost;
class CScriptEditor;
class QAction;

class CScripts : public QObject, public ScriptDesk {
public:
    explicit CScripts(CEditorHost& host);
    ~CScripts() override;

    // Once the game has started: its script and level folders are watched.
    void GameStarted();
    // Opens the file (absolute) in the built-in editor, shown and raised.
    bool Open(const QString& path, int line = 0);
    bool OpenBuiltIn(const QString& path) override { return Open(path); }
    void WatchEdits(const QString& path) override { watcher_.WatchFile(path); }
    // The editor window, made on first use.
    CScriptEditor& Editor();
    // A saved script of the game's tree: the game takes it, and the console
    // shows what it said.
    void Reload(const QString& path);
    // The place of the last script error, opened in the built-in editor.
    void GoToError();
    // Before the program ends: asks about unsaved scripts; false when the
    // designer cancels.
    bool MayClose();
    // The program is being stopped: unsaved scripts are kept in the data
    // folder ("Tarnwell/KRE_Edit/unsaved-scripts"), each named in the log.
    void KeepUnsaved();
    CScriptWatcher& Watcher() { return watcher_; }
    QAction* LiveReloadAction() const { return liveReload_; }

private:
    void AddCommands();
    // The editor window shown, in front, with the keyboard.
    void ShowEditor();
    void ErrorReported(const std::string& message);

    CEditorHost& host_;
    QPointer<CScriptEditor> editor_;
    CScriptWatcher watcher_;
    std::optional<ScriptErrorPlace> lastError_;
    QAction* builtInFirst_ = nullptr;
    QAction* liveReload_ = nullptr;
    QAction* goToError_ = nullptr;
};
