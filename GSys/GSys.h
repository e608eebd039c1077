// Start-up and shut-down of the engine. Stage 1 makes the Lua state with the
// functions the game's first scripts need; stage 2, after the display
// exists, adds the remaining modules and data packs.
#pragma once

struct GSysOptions {
    // Required data packs may be missing (the script runner works in any folder).
    bool packsOptional = false;
};

class GFile;

// The sprites' frame data file "animdata.pck", opened by stage 2; null when absent.
extern GFile* gAnimDataFile;
// Opens "animdata.pck" again, after it was rewritten.
void GSys_ReopenAnimData();

// Both throw Exception when a required pack is missing.
void GSys_Start(const GSysOptions& options = {});
void GSys_StartModules();
void GSys_Shutdown();
