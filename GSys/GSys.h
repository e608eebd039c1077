// The engine's lifetime. Stage 1 makes the Lua state with the functions the
// game's first scripts need; stage 2, after the display exists, adds the
// remaining modules and data packs. Shut-down stops what was started, in
// the reverse order.
#pragma once

#include <string>
#include <vector>

struct lua_State;

struct GSysOptions {
    // Required data packs may be missing (the script runner works in any folder).
    bool packsOptional = false;
};

// Both throw Exception when a required pack is missing.
void GSys_Start(const GSysOptions& options = {});
void GSys_StartModules();
void GSys_Shutdown();

// Prints the script reference of a scratch engine that needs no data tree:
// the engine's functions and the host's (KRE_), then those `registerMore`
// adds. 0; 1 after telling standard error, as `program`, why the engine
// could not start.
int GSys_PrintReference(const char* program, const char* intro, void (*registerMore)(lua_State*) = nullptr);

// The data packs' file names the engine registers ("logic.kre" ...), in
// registration order.
std::vector<std::string> GSys_PackFiles();
