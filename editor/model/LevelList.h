// The levels of a data tree: each folder under "Data/Levels/" is one,
// named after it, with its display name from "<level>/<level>.cLevel".
#pragma once

#include <string>
#include <vector>

struct LevelEntry {
    std::string folder;       // the level's name (game bytes)
    std::string displayName;  // empty when its description has none
};

// The levels in name order, without regard to case. Dot folders, plain
// files, "XCommon" and "XDeletedObjects" (in any case) are not levels.
std::vector<LevelEntry> LevelList_Read();

// The display name in a level description's text: the rest of the last line
// that starts with `<folder>.name = "`, without its closing quote.
std::string LevelList_DisplayName(const std::string& folder, const std::string& description);
