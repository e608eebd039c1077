#include "GSys/World/GMapFile.h"
#include "GSys/Core/GMem.h"

#include "GSys/Core/ByteReader.h"

namespace {

void PutLE32(GVector<std::uint8_t>& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

}  // namespace

bool ReadMapFile(std::span<const std::uint8_t> file, GMapFileView& map, std::string& error)
{
    ByteReader reader(file);
    std::uint32_t width = 0, height = 0;
    if (!reader.U32LE(width) || !reader.U32LE(height)) {
        error = "map file of " + std::to_string(file.size()) + " bytes ends inside its 8-byte header";
        return false;
    }
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (w < 0 || h < 0) {
        error = "map size " + size + " is negative";
        return false;
    }
    const std::int64_t cells = std::int64_t{w} * h;
    if (cells > kMaxMapCells) {
        error = "map size " + size + " is beyond " + std::to_string(kMaxMapCells) + " cells";
        return false;
    }
    const auto bytes = reader.Take(static_cast<std::size_t>(cells));
    if (static_cast<std::int64_t>(bytes.size()) != cells) {
        error = "map file holds " + std::to_string(reader.Remaining()) + " of the " + std::to_string(cells) +
                " cells of its size " + size;
        return false;
    }
    map = {w, h, bytes};
    return true;
}

GVector<std::uint8_t> WriteMapFile(int width, int height, std::span<const std::uint8_t> cells)
{
    GVector<std::uint8_t> out;
    out.reserve(kMapHeaderBytes + cells.size());
    PutLE32(out, width);
    PutLE32(out, height);
    out.insert(out.end(), cells.begin(), cells.end());
    return out;
}
