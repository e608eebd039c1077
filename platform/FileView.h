// A whole file mapped read-only into memory (data packs, mapped files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileView {
    const std::uint8_t* data = nullptr;  // null when not mapped
    std::size_t size = 0;                // the file's size whenever it was found
    bool found = false;                  // the file could be opened
};

// Maps the file at `path` (a real path, already resolved). An empty file or
// one that cannot be mapped is found but has no data.
FileView MapFileView(const std::string& path);
void UnmapFileView(const std::uint8_t* data, std::size_t size);
