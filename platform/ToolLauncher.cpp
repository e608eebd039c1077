#include "platform/ToolLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "platform/GameName.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// The tools' command lines hold no quoted arguments: words are split at blanks.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = text.find_first_not_of(' ');
    while (start != std::string::npos) {
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(' ', end);
    }
    return words;
}

// The existing file the program names, matched without regard to case: first
// in the working directory, then in the program's own (where a tool started
// in "Data/" is still named "Data/sprbuilder.exe"). A name not found is given
// unchanged, so a bare name is still looked up on the PATH.
QString FindProgram(std::string program, const QString& workingDirectory)
{
    program = GameName_Slashed(program);
    PathResolver& resolver = PathResolver::instance();
    auto found = resolver.find((fs::path(workingDirectory.toStdString()) / program).string());
    if (!found)
        found = resolver.find(program);
    return QString::fromStdString(found ? fs::absolute(*found).string() : program);
}

QString FindDirectory(const std::string& directory)
{
    if (directory.empty())
        return QString();
    const auto found = PathResolver::instance().find(directory);
    return QString::fromStdString(found ? found->string() : directory);
}

// `command` may carry its own arguments ("emacs -nw"); they go before `args`.
bool Start(const std::string& command, const QStringList& args, const QString& workingDirectory)
{
    std::vector<std::string> words = SplitWords(command);
    if (words.empty())
        return false;
    QStringList all;
    for (std::size_t i = 1; i < words.size(); ++i)
        all << QString::fromStdString(words[i]);
    all << args;
    return QProcess::startDetached(QString::fromStdString(words[0]), all, workingDirectory);
}

// Editors that draw in a terminal: started bare from a window they would
// have no screen, so they get a terminal window of their own.
bool IsTerminalEditor(const std::string& command)
{
    static const char* const kTerminalEditors[] = {"vi", "vim", "nvim", "nano", "pico", "micro", "joe", "ne",
                                                   "mcedit", "hx", "helix", "kak", "jed", "mg", "emacs -nw"};
    const std::vector<std::string> words = SplitWords(command);
    if (words.empty())
        return false;
    const std::string name = fs::path(words[0]).filename().string();
    const std::string withOption = words.size() > 1 ? name + " " + words[1] : name;
    return std::any_of(std::begin(kTerminalEditors), std::end(kTerminalEditors),
                       [&](const char* editor) { return name == editor || withOption == editor; });
}

// The desktop's terminal and the words before the command it runs; none
// when no terminal program is on the PATH.
std::optional<std::string> FindTerminal()
{
    static const struct {
        const char* program;
        const char* runs;
    } kTerminals[] = {{"x-terminal-emulator", "-e"}, {"gnome-terminal", "--"}, {"konsole", "-e"},
                      {"xfce4-terminal", "-x"},      {"mate-terminal", "-x"},  {"lxterminal", "-e"},
                      {"alacritty", "-e"},           {"kitty", ""},            {"foot", ""},
                      {"xterm", "-e"}};
    for (const auto& terminal : kTerminals) {
        const QString found = QStandardPaths::findExecutable(terminal.program);
        if (!found.isEmpty())
            return found.toStdString() + (*terminal.runs ? std::string(" ") + terminal.runs : std::string());
    }
    return std::nullopt;
}

// One editor command from the environment, in a terminal when it needs one;
// what was tried goes into `start`.
bool StartEditorCommand(const char* variable, bool inTerminal, const QStringList& args, const QString& directory,
                        TextEditorStart& start)
{
    const char* value = std::getenv(variable);
    const std::string name = std::string("$") + variable;
    if (!value || !*value) {
        start.tried.push_back(name + ": not set");
        return false;
    }
    const std::string command = value;
    if (!inTerminal && !IsTerminalEditor(command)) {
        if (Start(command, args, directory))
            return true;
        start.tried.push_back(name + " (" + command + "): did not start");
        return false;
    }
    const std::optional<std::string> terminal = FindTerminal();
    if (!terminal) {
        start.tried.push_back(name + " (" + command + "): no terminal program found (x-terminal-emulator, xterm, ...)");
        return false;
    }
    if (Start(*terminal + " " + command, args, directory))
        return true;
    start.tried.push_back(name + " (" + command + ") in " + SplitWords(*terminal)[0] + ": did not start");
    return false;
}

void PauseForTool()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}

}  // namespace

bool LaunchTool(const std::string& commandLine, const std::string& workingDirectory)
{
    const std::vector<std::string> words = SplitWords(commandLine);
    if (words.empty())
        return false;
    const QString directory = FindDirectory(workingDirectory);
    QStringList args;
    for (std::size_t i = 1; i < words.size(); ++i)
        args << QString::fromStdString(words[i]);
    if (!QProcess::startDetached(FindProgram(words[0], directory), args, directory))
        return false;
    PauseForTool();
    return true;
}

TextEditorStart StartTextEditor(const std::string& file, const std::string& workingDirectory)
{
    const std::string program = kTreeTextEditor;
    TextEditorStart start;
    const QString directory = FindDirectory(workingDirectory);
    const QStringList args{QString::fromStdString(file)};
    const std::string shown = GameName_Slashed(program);
    const QString found = FindProgram(program, directory);
    if (!fs::exists(found.toStdString()))
        start.tried.push_back(shown + ": not in the data tree");
    else if (QProcess::startDetached(found, args, directory))
        start.started = true;
    else
        start.tried.push_back(shown + ": cannot run on this system");
    start.started = start.started || StartEditorCommand("VISUAL", false, args, directory, start) ||
                    StartEditorCommand("EDITOR", true, args, directory, start);
    if (start.started)
        PauseForTool();
    return start;
}
