#include "editor/model/DeletedObjects.h"

#include <algorithm>
#include <system_error>

#include "GSys/Core/GError.h"
#include "platform/GameName.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace DeletedObjects {

namespace {

// Moves the file over any file of that name at `to`: one rename on the same
// file system, else a copy beside the target renamed over it. On failure the
// source stays whole where it was, and so does the old target.
bool MoveReplacing(const fs::path& from, const fs::path& to, std::string& reason)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    if (error != std::errc::cross_device_link) {
        reason = error.message();
        return false;
    }
    fs::path partial = to;
    partial += ".moving";
    if (fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error) && !error) {
        fs::rename(partial, to, error);
        if (!error) {
            fs::remove(from, error);
            return true;
        }
    }
    reason = error.message();
    fs::remove(partial, error);
    return false;
}

}  // namespace

bool IsFolderName(const std::string& level)
{
    return !level.empty() && level != "." && level != ".." && level.find_first_of("/\\") == std::string::npos &&
           level.find('\0') == std::string::npos;
}

Result MoveIn(const std::string& level, const std::string& name)
{
    Result result;
    if (!IsFolderName(level))
        return result;
    PathResolver& resolver = PathResolver::instance();
    std::error_code error;
    fs::create_directories(resolver.forWrite(kFolder), error);
    resolver.invalidate();
    const auto folder = resolver.find("data/levels/" + level);
    if (!folder || !fs::is_directory(*folder))
        return result;
    const std::string stem = GameName_Lower(name);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder, error)) {
        const std::string file = GameName_Lower(entry.path().filename().string());
        if (entry.is_regular_file(error) && (file == stem || file.rfind(stem + ".", 0) == 0))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        // An older file of that name keeps its own spelling and is replaced.
        const fs::path target = resolver.forWrite(std::string(kFolder) + "/" + file.filename().string());
        std::string reason;
        if (MoveReplacing(file, target, reason)) {
            result.moved.push_back({file, target});
        } else {
            result.stayed.push_back(file.filename().string() + ": " + reason);
            GSys_Log("Delete: %s stays in its level folder: %s\n", file.string().c_str(), reason.c_str());
        }
        resolver.invalidate();
    }
    return result;
}

std::vector<std::string> MoveBack(const std::vector<Move>& moved)
{
    std::vector<std::string> stayed;
    for (auto move = moved.rbegin(); move != moved.rend(); ++move) {
        std::string reason;
        if (!MoveReplacing(move->to, move->from, reason)) {
            stayed.push_back(move->to.filename().string() + ": " + reason);
            GSys_Log("Undo: %s stays in %s: %s\n", move->to.string().c_str(), kFolder, reason.c_str());
        }
    }
    PathResolver::instance().invalidate();
    return stayed;
}

}  // namespace DeletedObjects
