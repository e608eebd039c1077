// Unsaved edits kept beside the level, never over it: the level is written
// as Save writes it, but into the profile's "autosave/<level>/" (the level's
// saved files first copied there, so the folder holds the whole level), and
// read back from there when the designer restores it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "editor/model/GameCalls.h"

namespace LevelAutosave {

// "<data folder>/Tarnwell/KRE_Edit/autosave/<level>" (XDG_DATA_HOME or
// ~/.local/share); the level's name is used as its bytes.
std::filesystem::path Folder(const std::string& level);
// Writes the level on screen there, as GameCalls::SaveLevel says; a folder
// that cannot be made or filled is a failed file too.
GameCalls::SaveOutcome Write(const std::string& level);
// When the autosave of the level is newer than every file of the level
// itself: its time. None when there is none, or it is older.
std::optional<std::filesystem::file_time_type> NewerThanLevel(const std::string& level);
// Loads the level from its autosave, as the game loads it.
bool Load(const std::string& level, bool leavePortable);
void Remove(const std::string& level);

}  // namespace LevelAutosave
