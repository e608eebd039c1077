// The editor's ways out to the desktop: starting the external text editor,
// choosing a graphic or sound resource, choosing where a template goes.
// Tests set hooks in their place.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

// Opens the command line's file ("tools\scite.exe " followed by the game's
// path of it) in a text editor: the file on disk whatever the case of its
// name, or a copy of a packed one (said in a message). The built-in script
// editor when the designer chose it; else the tree's editor, $VISUAL or
// $EDITOR in a terminal; else the built-in one. A message names what was
// tried when nothing opens it.
void CTools_EditFile(const std::string& commandLine);
// Takes the command lines instead (tests).
void CTools_SetEditHook(std::function<void(const std::string& commandLine)> hook);
// The built-in script editor: opens the file (absolute), or says why it
// cannot. Set by the editor; without it there is no such fallback.
void CTools_SetScriptEditor(std::function<bool(const QString& path)> open);
// Gets each file (absolute) an outside editor was started on: its saves
// are watched.
void CTools_SetEditWatch(std::function<void(const QString& path)> watch);
// Whether scripts open in the built-in editor first; kept in the profile.
bool CTools_PreferBuiltInEditor();
void CTools_SetPreferBuiltInEditor(bool prefer);

// A resource below "Data/Graphic/" (or "Data/Sound/" with `sound`), chosen
// in the data browser: its path below that folder with "/" between the
// levels, a sound without its extension, several joined by ";". None when
// cancelled; empty after "Blank".
std::optional<std::string> CTools_ChooseResource(QWidget* parent, bool sound, const std::string& preset);
void CTools_SetResourceHook(std::function<std::optional<std::string>(bool sound, const std::string& preset)> hook);

// Where to save a template: a save dialog for "*.tml" files that starts in
// the templates folder and asks before overwriting. The chosen full path;
// none when cancelled.
std::optional<QString> CTools_TemplatePath(QWidget* parent);
void CTools_SetTemplateHook(std::function<std::optional<QString>()> hook);
