// Starts the external tool programs (dialog editor, sprite builder, text
// editor) without waiting for them; a program that cannot start is ignored.
#pragma once

#include <string>

// The command line's first word is the program, looked up as given with
// backslashes turned into "/"; the rest are its arguments. With
// `textEditor`, a missing program falls back to $VISUAL, $EDITOR, then
// xdg-open. Waits 1,000 ms after starting, as the tools expect.
void LaunchTool(const std::string& commandLine, const std::string& workingDirectory, bool textEditor = false);
