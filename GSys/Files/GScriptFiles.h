// What scripts hold open: text files (from disk, or read from a pack) and
// directory searches. Scripts know them by handles; only live handles are
// accepted, so a stale or invented number does nothing.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstddef>
#include <string>
#include <vector>

class GFile;
struct GFindHandle;

// A file opened by a script; each one knows whether it came from a pack.
struct GScriptFile {
    std::FILE* stream = nullptr;
    GFile* packed = nullptr;
};

class GScriptFiles {
public:
    static GScriptFiles& Instance();

    // Disk first; reading falls back to the packs. Null when neither has it.
    GScriptFile* Open(const char* name, const char* mode);
    void Close(GScriptFile* file);
    // One line with its line end, read whole however long.
    static bool ReadLine(GScriptFile& file, std::string& line);
    static void Write(GScriptFile& file, const char* text, std::size_t length);
    GScriptFile* Live(GScriptFile* file) const { return files_.count(file) ? file : nullptr; }

    GFindHandle* FindFirst(const char* pattern);
    void FindClose(GFindHandle* find);
    GFindHandle* Live(GFindHandle* find) const { return searches_.count(find) ? find : nullptr; }

    // The scripts of a folder under "Logic/", from the logic pack when there
    // is one, in its entry order: the names and whether they are packed.
    static GVector<std::string> DirectoryScripts(std::string directory, bool& packed);
    // Runs those scripts in that order.
    static void RunDirectory(std::string directory);

    // Closes everything scripts left open.
    void Reset();

private:
    HeapSet<GScriptFile*> files_;
    HeapSet<GFindHandle*> searches_;
};
