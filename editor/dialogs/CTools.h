// The editor's ways out to the desktop: starting the external text editor,
// choosing a graphic or sound resource, choosing where a template goes.
// Tests put a desktop of their own in place of the real one.
#pragma once

#include <QString>
#include <optional>
#include <string>

class QWidget;

// The program's own ways with scripts, which the editor's script room gives
// the tools while it lives.
class ScriptDesk {
public:
    virtual ~ScriptDesk() = default;
    // The built-in script editor: opens the file (absolute), or says why it
    // cannot.
    virtual bool OpenBuiltIn(const QString& path) = 0;
    // A file (absolute) an outside editor was started on: its saves are watched.
    virtual void WatchEdits(const QString& path) = 0;
};
// Null when the editor's script room is gone: no built-in editor then.
void CTools_SetScriptDesk(ScriptDesk* desk);

// What the tools ask of the desktop. The real one opens editors and
// dialogs; tests put one of their own in its place.
class ToolsDesktop {
public:
    virtual ~ToolsDesktop() = default;
    virtual void EditFile(const std::string& gamePath) = 0;
    virtual std::optional<std::string> ChooseResource(QWidget* parent, bool sound, const std::string& preset) = 0;
    virtual std::optional<QString> TemplatePath(QWidget* parent) = 0;
};
// Null puts the real desktop back.
void CTools_SetDesktop(ToolsDesktop* desktop);

// Opens the game's file (its path in the tree, "/" or "\" between the
// levels) in a text editor: the file on disk whatever the case of its name,
// or a copy of a packed one (said in a message). The built-in script editor
// when the designer chose it; else the tree's editor, $VISUAL or $EDITOR in a
// terminal; else the built-in one. A message names what was tried when
// nothing opens it.
void CTools_EditFile(const std::string& gamePath);
// Whether scripts open in the built-in editor first; kept in the profile.
bool CTools_PreferBuiltInEditor();
void CTools_SetPreferBuiltInEditor(bool prefer);

// A resource below "Data/Graphic/" (or "Data/Sound/" with `sound`), chosen
// in the data browser: its path below that folder with "/" between the
// levels, a sound without its extension, several joined by ";". None when
// cancelled; empty after "Blank".
std::optional<std::string> CTools_ChooseResource(QWidget* parent, bool sound, const std::string& preset);

// Where to save a template: a save dialog for "*.tml" files that starts in
// the templates folder and asks before overwriting. The chosen full path;
// none when cancelled.
std::optional<QString> CTools_TemplatePath(QWidget* parent);
