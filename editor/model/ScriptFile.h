// The file a script path of the game names, as a text editor needs it: the
// game writes "logic/Main/Game.lua" or "Data/Levels/x\\y.scr" for a tree
// made on a file system without case, and some scripts live only in a pack.
#pragma once

#include <filesystem>
#include <string>

struct ScriptFile {
    enum class Kind {
        Disk,       // the file on disk, its real name
        New,        // no such file yet: where it would be written
        Extracted,  // read from a data pack, copied to a scratch folder
    };
    Kind kind = Kind::New;
    std::filesystem::path path;  // absolute
};

// Resolves the game's path against the working directory without regard to
// case and with "\" as "/"; a file only a pack holds is copied out to a
// folder of this process (edits there never reach the pack). A copy that
// cannot be written leaves it New at the path the pack would shadow.
ScriptFile ScriptFile_Locate(const std::string& gamePath);
