// Starts the external tool programs (dialog editor, sprite builder, text
// editor) without waiting for them.
#pragma once

#include <string>
#include <vector>

// The command line's first word is the program, looked up as given with
// backslashes turned into "/"; the rest are its arguments. Whether it
// started; only after a start does the caller pause 1,000 ms, as the tools
// expect.
bool LaunchTool(const std::string& commandLine, const std::string& workingDirectory);

// What a text editor start did: whether one started, and each way tried, in
// order, with why it failed (for the message that names them).
struct TextEditorStart {
    bool started = false;
    std::vector<std::string> tried;
};

// Opens `file` in a text editor: the tree's own (kTreeTextEditor) when it is
// there and runs; else $VISUAL; else $EDITOR inside a terminal window
// (x-terminal-emulator, else the first usual terminal found). A terminal
// editor named by $VISUAL gets a terminal too: started bare it would have no
// window. Pauses 1,000 ms after a start, never after a failure.
TextEditorStart StartTextEditor(const std::string& file, const std::string& workingDirectory);
// The game's tools start this on a file's path to edit it.
inline constexpr const char* kTreeTextEditor = "tools\\scite.exe";
