// Checks a game's data tree, in the working directory, the way the program
// loads it, so that a broken change is found before anyone plays it: names
// that differ only in case, packs that do not open, the game's start,
// scripts under Logic/ that do not compile (loose and packed), each level
// of data/levels/ loaded through Game:LoadLevel, its walk map, the files its
// objects and the templates name, and templates that do not read back.
// What the engine and the game log while they load is a finding too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct DataFinding {
    std::string file;  // as the tree names it; "logic.kre/<entry>" inside a pack
    int line = 0;      // 0 when there is none
    std::string text;

    // "file:line: text", or "file: text" without a line.
    std::string Describe() const;
};

struct DataCheckCounts {
    int scripts = 0, levels = 0, templates = 0, packs = 0;
};

class DataChecker {
public:
    // Starts and stops the engine; the error brake does not apply meanwhile.
    std::vector<DataFinding> Run();
    const DataCheckCounts& Counts() const { return counts_; }

private:
    void CheckNameCases();
    void CheckPacks();
    bool StartGame();
    void CheckScripts();
    void CheckLevels();
    void CheckLevel(const std::string& name);
    void CheckWalkMap(const std::string& name);
    void CheckObjects(const std::string& name);
    void CheckTemplates();
    // The files named by the table's fields (see DataChecker.cpp); `file` is
    // the script that sets them, `script` its text, searched for each value's line.
    void CheckNamedFiles(const std::string& tablePath, const std::string& file, std::string_view script);

    // What the log gained since the last call, one finding per message,
    // under `file` (or a step's name) when a message names no file of its own.
    void TakeLog(const std::string& file);
    void Add(const std::string& file, int line, const std::string& text);

    std::vector<DataFinding> findings_;
    DataCheckCounts counts_;
    std::uintmax_t logSeen_ = 0;
};
