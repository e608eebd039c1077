// The editor's ways out to the desktop: starting the external text editor,
// choosing a graphic or sound resource, choosing where a template goes.
// Tests set hooks in their place.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

class QWidget;

// Starts the text editor on the command line's file ("tools\scite.exe "
// followed by the file), in the editor's folder; the editor then pauses
// for 1,000 ms.
void CTools_EditFile(const std::string& commandLine);
void CTools_SetEditHook(std::function<void(const std::string& commandLine)> hook);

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
