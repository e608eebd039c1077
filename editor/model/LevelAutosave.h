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
// that cannot be made or filled is a failed file too, and a failed autosave
// leaves the last one in place. `saved` is the name the level has on disk
// (it differs from `level` after a rename not yet saved): its files are the
// ones copied first, and the autosave is offered when that level opens.
GameCalls::SaveOutcome Write(const std::string& level, const std::string& saved);
GameCalls::SaveOutcome Write(const std::string& level);
// The autosave to offer when `level` opens: the newest of its own and of
// those whose level was renamed from it, if newer than every file of the
// level itself.
struct Offer {
    std::string name;  // the autosave's (and the restored level's) name
    std::filesystem::file_time_type time;
};
std::optional<Offer> Newest(const std::string& level);
// When the autosave of the level is newer than every file of the level
// itself: its time. None when there is none, or it is older.
std::optional<std::filesystem::file_time_type> NewerThanLevel(const std::string& level);
// Loads the level from its autosave, as the game loads it.
bool Load(const std::string& level, bool leavePortable);
// The level was renamed: its autosave goes with it.
void Rename(const std::string& from, const std::string& to);
void Remove(const std::string& level);

}  // namespace LevelAutosave
