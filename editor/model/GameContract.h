// What the program and the editor ask of a game's scripts: the functions,
// methods and tables they call or read, with what they expect of each. The
// statements themselves are composed in GameCalls (the editor) and the
// program's shell; this table is their reference for a game's authors.
#pragma once

#include <span>
#include <string>

struct GameContractEntry {
    const char* call;     // as the statements use it
    const char* caller;   // "program" or "editor"
    const char* meaning;  // what the game must do or hold
};

std::span<const GameContractEntry> GameContract();

// The table as a Markdown document (docs/game-contract.md).
std::string GameContract_Markdown();
