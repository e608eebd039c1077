#include "editor/model/LevelList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

bool IsLevelFolder(const fs::directory_entry& entry)
{
    const std::string name = entry.path().filename().string();
    std::error_code ec;
    return !name.empty() && name[0] != '.' && entry.is_directory(ec) && strcasecmp(name.c_str(), "XCommon") != 0 &&
           strcasecmp(name.c_str(), "XDeletedObjects") != 0;
}

std::string ReadDescription(const std::string& folder)
{
    const auto path = PathResolver::instance().find("Data/Levels/" + folder + "/" + folder + ".cLevel");
    std::ifstream file(path ? *path : fs::path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::string LevelList_DisplayName(const std::string& folder, const std::string& description)
{
    const std::string prefix = folder + ".name = \"";
    std::string name;
    std::istringstream lines(description);
    for (std::string line; std::getline(lines, line);) {
        // Line ends of either kind, then the closing quote; a last line
        // without its line end keeps its last character.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        name = line.substr(prefix.size());
        if (!name.empty() && name.back() == '"')
            name.pop_back();
    }
    return name;
}

std::vector<LevelEntry> LevelList_Read()
{
    std::vector<LevelEntry> levels;
    const auto root = PathResolver::instance().find("Data/Levels");
    std::error_code ec;
    if (!root || !fs::is_directory(*root, ec))
        return levels;
    for (fs::directory_iterator it(*root, ec), end; !ec && it != end; it.increment(ec))
        if (IsLevelFolder(*it))
            levels.push_back({it->path().filename().string(), {}});
    std::sort(levels.begin(), levels.end(), [](const LevelEntry& a, const LevelEntry& b) {
        return strcasecmp(a.folder.c_str(), b.folder.c_str()) < 0;
    });
    for (LevelEntry& level : levels)
        level.displayName = LevelList_DisplayName(level.folder, ReadDescription(level.folder));
    return levels;
}
