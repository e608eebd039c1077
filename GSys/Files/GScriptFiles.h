// What scripts hold open: text files (from disk, or read from a pack) and
// directory searches. Scripts know them by handles; only live handles are
// accepted, so a stale or invented number does nothing.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class CheckedFile;
class GFile;
struct GFindHandle;

// A file opened by a script: read from disk or from a pack, or written. A
// file written from its start is written beside its target, which it
// replaces when closed with every byte written; one appended to is written
// in place (CheckedFile).
struct GScriptFile {
    std::FILE* stream = nullptr;     // on disk: read, or written through `written`
    GFile* packed = nullptr;
    CheckedFile* written = nullptr;  // opened for writing
    GString name;                    // as the script named it, for messages
    bool reported = false;           // its failure is in the log
};

class GScriptFiles {
public:
    static GScriptFiles& Instance();

    // Disk first; reading falls back to the packs. Null when neither has it
    // (a file that cannot be written is logged).
    GScriptFile* Open(const char* name, const char* mode);
    // None when everything written reached the file (a written file was
    // flushed, synced and has replaced its target); otherwise the failure,
    // as logged once per file: "cannot write <name>: <reason>".
    std::optional<GString> Close(GScriptFile* file);
    // One line with its line end, read whole however long.
    static bool ReadLine(GScriptFile& file, std::string& line);
    // None when all the bytes were written; otherwise the failure, as Close.
    static std::optional<GString> Write(GScriptFile& file, const char* text, std::size_t length);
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
