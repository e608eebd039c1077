// The walk map's files: loading through the file manager, saving on disk,
// and the one-off conversion of every level's map. Kept apart from the
// grid itself so that the grid's code needs no file system.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/World/GMap.h"
#include "GSys/World/GMapFile.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

// No map file is longer than its header and the largest grid; one byte
// more tells that a file is too long to be read whole.
constexpr std::size_t kReadLimit = kMapHeaderBytes + static_cast<std::size_t>(kMaxMapCells) + 1;

GVector<std::uint8_t> ReadAll(GFile& file)
{
    GVector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    while (bytes.size() < kReadLimit) {
        const std::size_t count = file.Read(chunk, sizeof chunk);
        if (count == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    return bytes;
}

// Keeps the top-left (width / 8) x (height / 8) corner of one level's map.
void ConvertLevel(const std::string& level)
{
    const std::string name = "Data/Levels/" + level + "/" + level + ".map";
    const auto path = PathResolver::instance().find(name);
    if (!path)
        return;
    GMemFile file;
    file.LoadFromDisk(path->c_str(), "rb", true);
    // Past kReadLimit the reader only needs to see that the file is too long.
    const std::span<const std::uint8_t> bytes(file.GetData(), std::min(file.Size(), kReadLimit));
    GMapFileView map;
    std::string error;
    // A batch job: its notes go to the log without the error brake.
    if (!ReadMapFile(bytes, map, error)) {
        GSys_Log("GMap_ConvertAll: \"%s\" is left as it was: %s\n", name.c_str(), error.c_str());
        return;
    }
    const int width = map.width / 8, height = map.height / 8;
    GVector<std::uint8_t> cells;
    cells.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto row = map.cells.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(map.width));
        cells.insert(cells.end(), row.begin(), row.begin() + width);
    }
    if (!FileReplace_Write(*path, WriteMapFile(width, height, cells)))
        GSys_Log("GMap_ConvertAll: \"%s\" could not be rewritten and is left as it was\n", name.c_str());
}

}  // namespace

void GMap::Load(const char* path)
{
    GFileManager& files = GFileManager::Instance();
    GFile* file = files.Open(path, "rb");
    if (!file)
        return;
    const GVector<std::uint8_t> bytes = ReadAll(*file);
    files.Close(file);
    std::string error;
    if (!TakeFile(bytes, error))
        GSys_Error("GMap_Load: \"%s\" is not loaded: %s", path, error.c_str());
}

bool GMap::Save(const char* path, bool* written) const
{
    const fs::path target = PathResolver::instance().forWrite(path);
    const GVector<std::uint8_t> bytes = FileBytes();
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool same = FileReplace_Holds(target, view);
    if (written)
        *written = !same;
    std::string reason;
    if (same || FileReplace_Write(target, view, &reason))
        return true;
    if (written)
        *written = false;
    GSys_WriteError("GMap_Save: cannot write %s", reason.c_str());
    return false;
}

void GMap::ConvertAll()
{
    const auto levels = PathResolver::instance().find("Data/levels");
    if (!levels)
        return;
    GVector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(*levels, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(error) && !name.starts_with('.'))
            names.push_back(name);
    }
    for (const std::string& name : names)
        ConvertLevel(name);
}
