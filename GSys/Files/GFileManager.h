// The one file manager: turns resource names into paths, serves loose files
// from disk and, failing that, entries of the registered data packs through
// one file interface, and lists directories over disk and packs alike. Disk
// always wins, so a loose copy overrides a packed file.
#pragma once

#include "GSys/Core/GMem.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GSys/Files/GPack.h"

class GFile;
class GZipPack;
struct GFindHandle;

class GFileManager {
public:
    // Resource kinds of Resolve; any other number behaves like kPath.
    enum Kind { kPath = 0, kGraphic, kSound, kActiveScreen, kArea, kMusic, kLua, kFilm };

    static GFileManager& Instance();

    // The path of a resource: the kind's template filled with the name, plus
    // the suffix. A name starting with "/" is a path from the data tree's
    // root; one holding ":" or "\\\\" is taken as it is.
    static std::string Resolve(int kind, std::string_view name, std::string_view suffix = {});
    // Windows-style wildcard match ("*", "?") without regard to case; "*.*"
    // matches every name.
    static bool MatchMask(std::string_view mask, std::string_view name);
    // "a.bmp" + "spr" gives "a.spr"; "a" + "spr" gives "a.spr".
    static std::string ChangeExtension(std::string_view name, std::string_view extension);

    // A file from disk, the override pack, or the first pack whose prefix
    // occurs in the path (no other pack is asked). Mode "rm" maps the disk
    // file read-only. Give it back with Close.
    GFile* Open(const char* name, const char* mode, int kind = kPath);
    // The whole content of a file, from the disk or a pack; none when it
    // does not open.
    std::optional<GString> ReadWhole(const char* name, int kind = kPath);
    // Closes and deletes a file handed out by Open; ignores anything else.
    void Close(GFile* file);
    bool IsOpen(const GFile* file) const;
    bool ExtractFile(const char* source, const char* target, int kind = kPath);

    // Takes the pack (G_NEW). Null when it could not open but its directory
    // exists, or it is optional; throws Exception when it is required and
    // neither pack nor directory exists.
    GPack* RegisterPack(GPack* pack, const char* fileName, const char* prefix, bool required);
    GPack* FindPackByFileName(std::string_view fileName) const;
    GPack* FindPackForPath(std::string_view path) const;
    const GVector<GPack*>& Packs() const { return packs_; }

    void SetOverridePack(const char* zipFile);
    void ClearOverridePack();

    GFindHandle* FindFirst(const char* pattern);
    bool FindNext(GFindHandle* handle);
    std::string FindGetName(const GFindHandle* handle) const;
    bool FindIsDirectory(const GFindHandle* handle) const;
    void FindClose(GFindHandle* handle);

    // Deletes every open file and every pack.
    void Reset();

private:
    GFile* Track(GFile* file);

    GVector<GPack*> packs_;
    GVector<GFile*> open_;
    GZipPack* override_ = nullptr;
};
