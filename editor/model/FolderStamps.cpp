#include "editor/model/FolderStamps.h"

#include <system_error>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

FolderStamps FolderStamps::Of(const std::string& folder)
{
    FolderStamps stamps;
    stamps.folder_ = folder;
    const auto found = PathResolver::instance().find(folder);
    std::error_code error;
    if (!found)
        return stamps;
    for (const fs::directory_entry& entry : fs::directory_iterator(*found, error))
        if (entry.is_regular_file(error))
            stamps.files_[entry.path().filename().string()] = {entry.file_size(error), entry.last_write_time(error)};
    return stamps;
}

std::vector<std::string> FolderStamps::ChangedSince(const FolderStamps& before) const
{
    std::vector<std::string> changed;
    for (const auto& [name, stamp] : files_) {
        const auto found = before.files_.find(name);
        if (found == before.files_.end() || found->second != stamp)
            changed.push_back(folder_ + "/" + name);
    }
    return changed;
}
