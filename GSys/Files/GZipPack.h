// A zip archive serving as a data pack: entries are inflated when opened.
// Reads standard zips and disguised ones (see DisguiseZip), whose record
// signatures were altered so that ordinary zip tools no longer recognise them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "GSys/Files/GPack.h"

class GZipPack : public GPack {
public:
    // Entries of this size and above get a buffer of their own; smaller
    // ones take a buffer from the shared pool.
    static constexpr std::uint32_t kPooledLimit = 4000000;

    GZipPack() = default;
    ~GZipPack() override;

    // True at once when already open; false for a missing, malformed, zip64
    // or empty archive (a malformed one with a line in the log).
    bool OpenPack(const char* fileName, const char* prefix) override;
    // Every open entry keeps its own bytes, followed by a zero byte.
    GMemFile* OpenEntry(const char* entryName) override;

private:
    // Reads the central directory of the mapped archive into the entries.
    bool ReadDirectory();

    const std::uint8_t* zip_ = nullptr;  // the archive, mapped read-only while open
    std::size_t zipSize_ = 0;
};

// Packs every file below `directory` (walked as for plain packs) into a new
// zip, deflated at the default level, entries named by their relative path.
void BuildZipPack(const char* zipFile, const char* directory);

// Alters the signatures of a zip in place so that only the engine reads it;
// a file that does not start with "PK" is left alone. A missing file is
// reported as "File not found: %s".
void DisguiseZip(const char* zipFile);

// Entries read from zip packs keep their buffers for the next ones; this
// lets them go (the file manager does when the engine stops).
void GZipPack_ResetBuffers();
