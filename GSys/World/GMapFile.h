// The walk map file (".map"): width and height in cells as little-endian
// int32, then width x height cell bytes, row 0 first and each row from
// x = 0 up. No magic, no version. Reader and writer are pure functions.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Maps larger than this are refused (by the reader and by resizing), so a
// forged header or a stray script value cannot make the engine allocate
// without bound. 64 Mi cells is a level of 65536 x 65536 pixels.
constexpr std::int64_t kMaxMapCells = std::int64_t{64} << 20;
constexpr std::size_t kMapHeaderBytes = 8;

// A map as read from a file; the cells point into the file's bytes.
struct GMapFileView {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> cells;  // exactly width x height bytes
};

// False, with the reason in `error` and `map` left as it was, when the bytes
// are not a whole map: the header cut short, a negative size, more than
// kMaxMapCells cells, or fewer cell bytes than the header gives. Bytes after
// the cells are ignored.
bool ReadMapFile(std::span<const std::uint8_t> file, GMapFileView& map, std::string& error);

// The file's bytes for a grid; cells holds width x height bytes.
GVector<std::uint8_t> WriteMapFile(int width, int height, std::span<const std::uint8_t> cells);
