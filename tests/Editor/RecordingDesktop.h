// Stand-ins for the desktop and the built-in script editor that record what
// the tools asked of them; each is in place while it lives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/dialogs/CTools.h"

class RecordingDesktop : public ToolsDesktop {
public:
    RecordingDesktop() { CTools_SetDesktop(this); }
    ~RecordingDesktop() override { CTools_SetDesktop(nullptr); }
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;

    void EditFile(const std::string& gamePath) override { edited.push_back(gamePath); }
    std::optional<std::string> ChooseResource(QWidget*, bool sound, const std::string& preset) override
    {
        return resource ? resource(sound, preset) : std::nullopt;
    }
    std::optional<QString> TemplatePath(QWidget*) override { return templatePath; }

    std::vector<std::string> edited;  // game paths sent to the text editor
    std::function<std::optional<std::string>(bool sound, const std::string& preset)> resource;
    std::optional<QString> templatePath;  // none: the dialog was cancelled
};

class RecordingScriptDesk : public ScriptDesk {
public:
    RecordingScriptDesk() { CTools_SetScriptDesk(this); }
    ~RecordingScriptDesk() override { CTools_SetScriptDesk(nullptr); }
    RecordingScriptDesk(const RecordingScriptDesk&) = delete;
    RecordingScriptDesk& operator=(const RecordingScriptDesk&) = delete;

    bool OpenBuiltIn(const QString& path) override
    {
        opened.push_back(path);
        return true;
    }
    void WatchEdits(const QString& path) override { watched.push_back(path); }

    std::vector<QString> opened;
    std::vector<QString> watched;
};
