// Any bytes as a walk map file: read as exactly width x height cells that
// lie inside the bytes and write back as the bytes they came from, or
// refused with a reason and the map untouched.
#include <cstdint>
#include <cstring>
#include <string>

#include "GSys/World/GMapFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GMapFileView map;
    std::string error;
    if (!ReadMapFile({data, size}, map, error)) {
        if (error.empty() || map.width != 0 || map.height != 0 || !map.cells.empty())
            __builtin_trap();
        return 0;
    }
    const std::size_t cells = std::size_t(map.width) * std::size_t(map.height);
    if (map.width < 0 || map.height < 0 || map.cells.size() != cells || map.cells.data() != data + kMapHeaderBytes)
        __builtin_trap();
    const auto written = WriteMapFile(map.width, map.height, map.cells);
    if (written.size() != kMapHeaderBytes + cells || std::memcmp(written.data(), data, written.size()) != 0)
        __builtin_trap();
    return 0;
}
