#include "editor/model/LevelAutosave.h"

#include <QStandardPaths>
#include <system_error>

#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

std::string LevelPath(const std::string& level)
{
    return "data/levels/" + level;
}

// The newest file of a folder; none when it holds no file.
std::optional<fs::file_time_type> Newest(const fs::path& folder)
{
    std::optional<fs::file_time_type> newest;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::file_time_type time = entry.last_write_time(error);
        if (!error && entry.is_regular_file(error) && (!newest || time > *newest))
            newest = time;
    }
    return newest;
}

}  // namespace

namespace LevelAutosave {

fs::path Folder(const std::string& level)
{
    const std::string data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    return fs::path(data) / "Tarnwell" / "KRE_Edit" / "autosave" / level;
}

GameCalls::SaveOutcome Write(const std::string& level)
{
    const fs::path folder = Folder(level);
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (!error)
        if (const auto saved = PathResolver::instance().find(LevelPath(level)))
            fs::copy(*saved, folder, fs::copy_options::overwrite_existing, error);
    if (error)
        return {false, {{folder.string(), error.message()}}};
    const PathRedirect redirect(LevelPath(level), Folder(level));
    return GameCalls::SaveLevel();
}

std::optional<fs::file_time_type> NewerThanLevel(const std::string& level)
{
    const auto autosaved = Newest(Folder(level));
    if (!autosaved)
        return std::nullopt;
    const auto folder = PathResolver::instance().find(LevelPath(level));
    const auto saved = folder ? Newest(*folder) : std::nullopt;
    if (saved && *saved >= *autosaved)
        return std::nullopt;
    return autosaved;
}

bool Load(const std::string& level, bool leavePortable)
{
    const PathRedirect redirect(LevelPath(level), Folder(level));
    return GameCalls::LoadLevel(level, leavePortable);
}

void Remove(const std::string& level)
{
    std::error_code error;
    fs::remove_all(Folder(level), error);
}

}  // namespace LevelAutosave
