// The files of a folder of the data tree with their sizes and times: what
// a command of the game wrote there is told by comparing two of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

class FolderStamps {
public:
    // The folder's files now (none when it does not exist); `folder` is a
    // path of the data tree, found without regard to case.
    static FolderStamps Of(const std::string& folder);

    // The files new or changed since `before`, as "<folder>/<name>", sorted.
    std::vector<std::string> ChangedSince(const FolderStamps& before) const;

private:
    std::string folder_;
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files_;
};
