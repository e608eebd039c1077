// The folder "data/levels/XDeletedObjects", where a deleted object's files
// go, and from where an undone delete takes them back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace DeletedObjects {

inline constexpr const char* kFolder = "data/levels/XDeletedObjects";

struct Move {
    std::filesystem::path from, to;
};
struct Result {
    std::vector<Move> moved;
    // The files that stayed where they were, each with the reason.
    std::vector<std::string> stayed;
};

// A level name that names a folder inside "data/levels/" and nothing else.
bool IsFolderName(const std::string& level);

// The object's files ("<name>.*" without regard to case, in its level's
// folder) into the folder, replacing files of the same names there.
Result MoveIn(const std::string& level, const std::string& name);

// The files back where they came from, last first; answers those that
// could not go back, each with the reason.
std::vector<std::string> MoveBack(const std::vector<Move>& moved);

}  // namespace DeletedObjects
