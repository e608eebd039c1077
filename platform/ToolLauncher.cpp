#include "platform/ToolLauncher.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

bool StartTextEditor(const QStringList& args, const QString& workingDirectory)
{
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        const char* editor = std::getenv(variable);
        if (editor && Start(editor, args, workingDirectory))
            return true;
    }
    return Start("xdg-open", args, workingDirectory);
}

}  // namespace

void LaunchTool(const std::string& commandLine, const std::string& workingDirectory, bool textEditor)
{
    const std::vector<std::string> words = SplitWords(commandLine);
    if (words.empty())
        return;
    const QString directory = FindDirectory(workingDirectory);
    QStringList args;
    for (std::size_t i = 1; i < words.size(); ++i)
        args << QString::fromStdString(words[i]);
    const bool started = QProcess::startDetached(FindProgram(words[0], directory), args, directory);
    if (!started && textEditor)
        StartTextEditor(args, directory);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
}
