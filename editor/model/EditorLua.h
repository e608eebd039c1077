// The statements and scripts the editor runs on a designer's command. Their
// errors are logged as every script error is, but never arm the error brake:
// a command runs once per click, so it cannot flood the log, and a failing
// command must not close the program with the designer's unsaved work.
// Each sets the game's global bEdited to 1 once it ran: a paused game then
// draws what the editor changed.
#pragma once

#include <optional>
#include <string>

// As LuaDoString: printf rules, the interpreter's status (0 without error).
int EditorLua_DoString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As LuaDoStringAnswer: what a "return ..." statement answered.
int EditorLua_DoStringAnswer(std::optional<bool>& answer, const std::string& statement);
// As LuaDoFile: disk first, then the data packs; 0 when no such file exists.
int EditorLua_DoFile(const char* fileName);
