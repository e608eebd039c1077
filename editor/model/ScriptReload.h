// What the running game does with a script of its tree that was saved: a
// class file or an object's ".scr" goes through the script tree's Load
// statements (run, then the class reload; for the object's file with
// `bFileReload` set, so that its values replace the live ones), any other
// ".lua" is run again.
// Errors are logged and shown, never armed against the error brake.
#pragma once

#include <string>

// Whether a saved file is one the game takes again (".lua", ".scr").
bool ScriptReload_Takes(const std::string& gamePath);
// Whether the game takes it only when its level loads: an object's file of
// a level that is not open is no object the game holds, and running it
// would put the object into the open level.
bool ScriptReload_Waits(const std::string& gamePath);
// Runs it; what it printed and its errors, each line ended by "\n".
std::string ScriptReload_Run(const std::string& gamePath);
