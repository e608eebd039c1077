#include "editor/model/LevelAutosave.h"

#include <QStandardPaths>
#include <fstream>
#include <iterator>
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

// Inside an autosave whose level was renamed since it was saved: the name
// the level has on disk. Hidden, so the game's walks of the folder skip it.
constexpr const char* kSavedAs = ".saved-as";
// Beside the autosaves: the one being written, until it is whole.
constexpr const char* kWriting = ".writing";

std::string SavedAs(const fs::path& folder)
{
    std::ifstream file(folder / kSavedAs, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

namespace LevelAutosave {

fs::path Folder(const std::string& level)
{
    const std::string data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    return fs::path(data) / "Tarnwell" / "KRE_Edit" / "autosave" / level;
}

GameCalls::SaveOutcome Write(const std::string& level, const std::string& saved)
{
    // Written beside the last autosave and put in its place once whole: a
    // save that fails (a full disk) leaves the last one as it was.
    const fs::path folder = Folder(level);
    const fs::path writing = folder.parent_path() / kWriting / level;
    std::error_code error, ignored;
    fs::remove_all(writing, ignored);
    fs::create_directories(writing, error);
    if (!error)
        if (const auto files = PathResolver::instance().find(LevelPath(saved)))
            fs::copy(*files, writing, fs::copy_options::overwrite_existing, error);
    if (!error && saved != level && !(std::ofstream(writing / kSavedAs, std::ios::binary) << saved))
        error = std::make_error_code(std::errc::io_error);
    if (error) {
        fs::remove_all(writing, ignored);
        return {false, {{writing.string(), error.message()}}};
    }
    GameCalls::SaveOutcome outcome;
    {
        const PathRedirect redirect(LevelPath(level), writing);
        outcome = GameCalls::SaveLevel();
    }
    if (!outcome.saved) {
        fs::remove_all(writing, ignored);
        return outcome;
    }
    fs::remove_all(folder, ignored);
    fs::rename(writing, folder, error);
    if (error)
        return {false, {{folder.string(), error.message()}}};
    return outcome;
}

GameCalls::SaveOutcome Write(const std::string& level)
{
    return Write(level, level);
}

std::optional<Offer> Newest(const std::string& level)
{
    std::optional<Offer> newest;
    const auto consider = [&newest](const std::string& name) {
        if (const auto time = ::Newest(Folder(name)); time && (!newest || *time > newest->time))
            newest = Offer{name, *time};
    };
    consider(level);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder(level).parent_path(), error))
        if (entry.is_directory(error) && entry.path().filename() != level && SavedAs(entry.path()) == level)
            consider(entry.path().filename().string());
    if (!newest)
        return std::nullopt;
    const auto folder = PathResolver::instance().find(LevelPath(level));
    const auto saved = folder ? ::Newest(*folder) : std::nullopt;
    if (saved && *saved >= newest->time)
        return std::nullopt;
    return newest;
}

std::optional<fs::file_time_type> NewerThanLevel(const std::string& level)
{
    const auto offer = Newest(level);
    if (!offer || offer->name != level)
        return std::nullopt;
    return offer->time;
}

void Rename(const std::string& from, const std::string& to)
{
    std::error_code error;
    if (from == to || !fs::is_directory(Folder(from), error))
        return;
    const std::string saved = SavedAs(Folder(from));
    fs::remove_all(Folder(to), error);
    fs::rename(Folder(from), Folder(to), error);
    if (!error && saved.empty())
        std::ofstream(Folder(to) / kSavedAs, std::ios::binary) << from;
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
