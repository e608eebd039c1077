#include "GSys/Files/GFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "GSys/Core/GError.h"
#include "GSys/Core/GException.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFile.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GZipPack.h"
#include "platform/GameName.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

// One directory search: over a zip pack's entries, or over a disk listing.
struct GFindHandle {
    const GPack* pack = nullptr;
    std::size_t current = 0;  // index of the current match
    GString directory;        // zip: lower-case directory part of the pattern
    GString extension;        // zip: wanted extension, empty for all
    GVector<std::pair<GString, bool>> disk;  // disk: name and whether a directory
};

namespace {

const char* const kTemplates[] = {
    "%s", "data/graphic/%s", "data/Sound/%s.wav", "data/ascreen/%s.as",
    "data/areas/%s.swt", "data/music/%s.mp3", "data/lua/%s.lua", "data/avi/%s.avi",
};


bool ZipMatches(const GFindHandle& find, std::string_view name)
{
    if (name.compare(0, find.directory.size(), find.directory) != 0)
        return false;
    if (!find.extension.empty() && name.find(find.extension) == std::string::npos)
        return false;
    return name.find('/', find.directory.size()) == std::string::npos;
}

bool NextZipMatch(GFindHandle& find, std::size_t from)
{
    const auto& entries = find.pack->Entries();
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (ZipMatches(find, entries[i].name)) {
            find.current = i;
            return true;
        }
    }
    return false;
}

bool SearchZip(GFindHandle& find, const GPack* pack, std::string_view pattern)
{
    const std::string wanted = GameName_Path(pattern);
    find.pack = pack;
    if (wanted.find("*.*") != std::string::npos) {
        find.directory = wanted.substr(0, wanted.size() - 3);
        find.extension.clear();
    } else {
        // As in "*.lua": the extension is the last four characters.
        find.extension = wanted.size() >= 4 ? wanted.substr(wanted.size() - 4) : wanted;
        find.directory = wanted.size() >= 5 ? wanted.substr(0, wanted.size() - 5) : "";
    }
    return NextZipMatch(find, 0);
}

bool SearchDisk(GFindHandle& find, std::string_view pattern)
{
    const std::string normalized = GameName_Slashed(pattern);
    const std::size_t slash = normalized.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : normalized.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? normalized : normalized.substr(slash + 1);
    const auto found = PathResolver::instance().find(directory);
    std::error_code ec;
    if (!found || !fs::is_directory(*found, ec))
        return false;
    // The platform's listing starts with the directory itself and its parent.
    GVector<std::pair<std::string, bool>> names = {{".", true}, {"..", true}};
    GVector<std::pair<std::string, bool>> entries;
    for (fs::directory_iterator it(*found, ec), end; !ec && it != end; it.increment(ec))
        entries.emplace_back(it->path().filename().string(), it->is_directory(ec));
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return GameName_Lower(a.first) < GameName_Lower(b.first); });
    names.insert(names.end(), entries.begin(), entries.end());
    for (auto& entry : names)
        if (GFileManager::MatchMask(mask, entry.first))
            find.disk.push_back({GString(entry.first), entry.second});
    find.current = 0;
    return !find.disk.empty();
}

}  // namespace

bool GFileManager::MatchMask(std::string_view mask, std::string_view name)
{
    if (mask == "*.*")
        return true;
    std::size_t m = 0, n = 0, star = std::string_view::npos, resume = 0;
    const auto same = [](char a, char b) { return GameName_LowerChar(a) == GameName_LowerChar(b); };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

GFileManager& GFileManager::Instance()
{
    static GFileManager manager;
    return manager;
}

std::string GFileManager::Resolve(int kind, std::string_view name, std::string_view suffix)
{
    if (!name.empty() && name[0] == '/')
        return std::string(name.substr(1));
    if (name.find(':') != std::string_view::npos || name.find("\\\\") != std::string_view::npos)
        return std::string(name);
    const std::string pattern = kTemplates[kind >= 0 && kind <= kFilm ? kind : kPath];
    std::string path = pattern;
    path.replace(pattern.find("%s"), 2, name);
    return path + std::string(suffix);
}

std::string GFileManager::ChangeExtension(std::string_view name, std::string_view extension)
{
    std::string changed(name);
    if (changed.find('.') != std::string::npos)
        changed.resize(changed.size() >= 3 ? changed.size() - 3 : 0);
    else
        changed += '.';
    return changed + std::string(extension);
}

GFile* GFileManager::Track(GFile* file)
{
    if (file)
        open_.push_back(file);
    return file;
}

GFile* GFileManager::Open(const char* name, const char* mode, int kind)
{
    const std::string path = GameName_Path(Resolve(kind, name));
    if (std::string_view(mode).find("rm") != std::string_view::npos) {
        GMemFile* mapped = G_NEW(GMemFile);
        if (mapped && mapped->LoadFromDisk(path.c_str(), "rb", true))
            return Track(mapped);
        GMem_Delete(mapped);
        return nullptr;
    }
    GFile* disk = G_NEW(GFile);
    if (disk && disk->Open(path.c_str(), mode))
        return Track(disk);
    GMem_Delete(disk);
    if (override_)
        return Track(override_->OpenEntry(path.c_str()));
    for (GPack* pack : packs_) {
        const std::size_t at = path.find(pack->Prefix());
        if (!pack->Prefix().empty() && at != std::string::npos)
            return Track(pack->OpenEntry(path.c_str() + at + pack->Prefix().size()));
    }
    return nullptr;
}

void GFileManager::Close(GFile* file)
{
    const auto it = std::find(open_.begin(), open_.end(), file);
    if (!file || it == open_.end())
        return;
    open_.erase(it);
    file->Close();
    GMem_Delete(file);
}

bool GFileManager::IsOpen(const GFile* file) const
{
    return file && std::find(open_.begin(), open_.end(), file) != open_.end();
}

std::optional<GString> GFileManager::ReadWhole(const char* name, int kind)
{
    GFile* file = Open(name, "rb", kind);
    if (!file)
        return std::nullopt;
    GString data;
    data.resize(static_cast<std::size_t>(std::max<std::int64_t>(file->GetSize(), 0)));
    data.resize(file->Read(data.data(), data.size()));
    Close(file);
    return data;
}

bool GFileManager::ExtractFile(const char* source, const char* target, int kind)
{
    const std::optional<GString> data = ReadWhole(source, kind);
    if (!data)
        return false;
    // A scratch copy, removed once mapped: written in place and not synced,
    // but a copy that is not whole is no copy.
    const std::string path = PathResolver::instance().forWrite(target).string();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    int error = out ? 0 : errno;
    if (out && std::fwrite(data->data(), 1, data->size(), out) != data->size())
        error = errno;
    if (out && std::fclose(out) != 0 && error == 0)
        error = errno;
    PathResolver::instance().invalidate();
    if (error == 0)
        return true;
    GSys_WriteError("ExtractFile: cannot write %s: %s", target, std::strerror(error));
    return false;
}

GPack* GFileManager::RegisterPack(GPack* pack, const char* fileName, const char* prefix, bool required)
{
    if (!pack)
        return nullptr;
    if (pack->OpenPack(fileName, prefix)) {
        packs_.push_back(pack);
        return pack;
    }
    GMem_Delete(pack);
    std::string directory(prefix);
    if (!directory.empty())
        directory.pop_back();
    std::error_code ec;
    const auto found = PathResolver::instance().find(directory);
    if (found && fs::is_directory(*found, ec))
        return nullptr;
    if (required)
        throw Exception(GSys_Format("Pack or directory not found: %s (%s)", fileName, directory.c_str()));
    return nullptr;
}

GPack* GFileManager::FindPackByFileName(std::string_view fileName) const
{
    const std::string wanted = GameName_Lower(fileName);
    for (GPack* pack : packs_)
        if (GameName_Lower(pack->FileName()) == wanted)
            return pack;
    return nullptr;
}

GPack* GFileManager::FindPackForPath(std::string_view path) const
{
    const std::string wanted = GameName_Path(path);
    for (GPack* pack : packs_)
        if (!pack->Prefix().empty() && wanted.find(pack->Prefix()) != std::string::npos)
            return pack;
    return nullptr;
}

void GFileManager::SetOverridePack(const char* zipFile)
{
    ClearOverridePack();
    GZipPack* pack = G_NEW(GZipPack);
    if (pack && pack->OpenPack(zipFile, ""))
        override_ = pack;
    else
        GMem_Delete(pack);
}

void GFileManager::ClearOverridePack()
{
    GMem_Delete(override_);
    override_ = nullptr;
}

GFindHandle* GFileManager::FindFirst(const char* pattern)
{
    GFindHandle* find = G_NEW(GFindHandle);
    if (!find)
        return nullptr;
    if (override_ && SearchZip(*find, override_, pattern))
        return find;
    if (SearchDisk(*find, pattern))
        return find;
    if (const GPack* pack = FindPackForPath(pattern)) {
        const std::string lower = GameName_Path(pattern);
        const std::string rest = lower.substr(lower.find(pack->Prefix()) + pack->Prefix().size());
        if (SearchZip(*find, pack, rest))
            return find;
    }
    GMem_Delete(find);
    return nullptr;
}

bool GFileManager::FindNext(GFindHandle* find)
{
    if (!find)
        return false;
    if (find->pack)
        return NextZipMatch(*find, find->current + 1);
    if (find->current + 1 >= find->disk.size())
        return false;
    ++find->current;
    return true;
}

std::string GFileManager::FindGetName(const GFindHandle* find) const
{
    if (!find)
        return {};
    if (!find->pack)
        return find->current < find->disk.size() ? find->disk[find->current].first.Str() : std::string();
    const GString& name = find->pack->Entries()[find->current].name;
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view whole = name;
    const std::string last(slash == std::string::npos ? whole : whole.substr(slash + 1));
    return last.empty() ? "." : last;
}

bool GFileManager::FindIsDirectory(const GFindHandle* find) const
{
    if (!find)
        return false;
    if (!find->pack)
        return find->current < find->disk.size() && find->disk[find->current].second;
    const GString& name = find->pack->Entries()[find->current].name;
    return !name.empty() && name.back() == '/';
}

void GFileManager::FindClose(GFindHandle* find)
{
    GMem_Delete(find);
}

void GFileManager::Reset()
{
    for (GFile* file : open_) {
        file->Close();
        GMem_Delete(file);
    }
    open_.clear();
    for (GPack* pack : packs_)
        GMem_Delete(pack);
    packs_.clear();
    ClearOverridePack();
    GZipPack_ResetBuffers();
}
