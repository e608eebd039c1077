// A data pack: one file standing in for one directory of the data tree.
// The plain pack is a file of concatenated contents followed by a directory;
// it is mapped read-only and its entries are served as views, no copy.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GSys/Core/GHashTable.h"
#include "platform/GameName.h"

class GMemFile;

struct GPackEntry {
    GString name;  // lower case
    std::uint32_t ordinal = 0;  // position in the pack's directory
    std::uint32_t size = 0;     // uncompressed bytes
    std::uint64_t offset = 0;   // plain: data offset in the file; zip: its central record's offset
};

class GPack {
public:
    static constexpr std::size_t kMaxName = 256;

    GPack() = default;
    virtual ~GPack();
    GPack(const GPack&) = delete;
    GPack& operator=(const GPack&) = delete;

    // Opens the pack and reads its directory; false (with a line in the log
    // for a malformed pack) when it cannot serve.
    virtual bool OpenPack(const char* fileName, const char* prefix);
    // The entry's content as a memory file (G_NEW; the file manager deletes
    // it), or null. The name is relative to the prefix, any case.
    virtual GMemFile* OpenEntry(const char* entryName);

    const GString& Prefix() const { return prefix_; }
    const GString& FileName() const { return fileName_; }
    const GVector<GPackEntry>& Entries() const { return entries_; }

protected:
    // Forgets every entry and sizes the name table for `count` of them.
    void ResetEntries(std::size_t count);
    // Lower-cases the name; a second entry of the same name is kept in the
    // list but the first one serves.
    void AddEntry(GPackEntry entry);
    const GPackEntry* Lookup(std::string_view name) const;

    GString prefix_;
    GString fileName_;

private:
    void Unmap();
    // Reads the plain pack's directory from the mapping, every field checked
    // against the pack's size.
    bool ReadDirectory();

    GVector<GPackEntry> entries_;
    GHashTable table_;  // lower-case name -> index + 1
    const std::uint8_t* view_ = nullptr;
    std::size_t viewSize_ = 0;
};

// Visits every file below `directory` depth first, in byte order of the names
// at each level, skipping names that start with "."; `visit` gets the path
// relative to the directory ("/" between levels) and the full path.
void GPack_WalkDirectory(const std::string& directory,
                         const std::function<void(const std::string& relative, const std::string& full)>& visit);

// Writes `directory` as a plain pack, replacing the file only once it is
// whole. Returns the number of files packed, none when the pack could not be
// written. `progress` (may be empty) hears of every file packed with the
// running file and byte counts.
std::optional<std::uint32_t> BuildPlainPack(const char* packFile, const char* directory,
                             const std::function<void(std::uint32_t files, std::uint64_t bytes)>& progress = {});

