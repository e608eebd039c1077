// The engine's lifetime. Stage 1 makes the Lua state with the functions the
// game's first scripts need; stage 2, after the display exists, adds the
// remaining modules and data packs. Shut-down stops what was started, in
// the reverse order.
#pragma once

#include <string>
#include <vector>

struct GSysOptions {
    // Required data packs may be missing (the script runner works in any folder).
    bool packsOptional = false;
};

// Both throw Exception when a required pack is missing.
void GSys_Start(const GSysOptions& options = {});
void GSys_StartModules();
void GSys_Shutdown();

// The data packs' file names the engine registers ("logic.kre" ...), in
// registration order.
std::vector<std::string> GSys_PackFiles();
