#include "GSys/Files/GPack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>

#include "GSys/Core/ByteReader.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GMemFile.h"
#include "platform/FileView.h"
#include "platform/FileReplace.h"
#include "platform/PathResolver.h"

namespace fs = std::filesystem;

namespace {

void PutU32(std::FILE* file, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

}  // namespace

GPack::~GPack()
{
    Unmap();
}

void GPack::Unmap()
{
    UnmapFileView(view_, viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
}

void GPack::ResetEntries(std::size_t count)
{
    entries_.clear();
    entries_.reserve(count);
    table_.Init(static_cast<int>(std::clamp<std::size_t>(count, 1, 1u << 20)));
}

void GPack::AddEntry(GPackEntry entry)
{
    entry.name = GameName_Lower(entry.name);
    const auto index = static_cast<GHashTable::Value>(entries_.size() + 1);
    table_.Insert(entry.name, index);
    entries_.push_back(std::move(entry));
}

const GPackEntry* GPack::Lookup(std::string_view name) const
{
    // Entry names are short: lowered on the stack, so that a lookup
    // allocates nothing.
    std::array<char, 256> buffer;
    std::string longName;
    std::string_view lowered;
    if (name.size() <= buffer.size()) {
        std::transform(name.begin(), name.end(), buffer.begin(), GameName_LowerChar);
        lowered = std::string_view(buffer.data(), name.size());
    } else {
        longName = GameName_Lower(name);
        lowered = longName;
    }
    const GHashTable::Value index = table_.Find(lowered);
    return index ? &entries_[index - 1] : nullptr;
}

bool GPack::OpenPack(const char* fileName, const char* prefix)
{
    Unmap();
    ResetEntries(0);
    fileName_ = fileName;
    prefix_ = prefix;

    const FileView view = MapFileView(PathResolver::instance().resolve(fileName));
    if (!view.found)
        return false;
    if (!view.data) {
        GSys_Error("GPack::OpenPack: %s is empty or cannot be mapped", fileName);
        return false;
    }
    view_ = view.data;
    viewSize_ = view.size;

    if (!ReadDirectory()) {
        Unmap();
        ResetEntries(0);
        return false;
    }
    return true;
}

bool GPack::ReadDirectory()
{
    std::uint32_t directory = 0, count = 0;
    const std::span<const std::uint8_t> pack(view_, viewSize_);
    ByteReader head(pack);
    if (!head.U32LE(directory) || !ByteReader(pack, directory).U32LE(count)) {
        GSys_Error("GPack::OpenPack: %s: directory offset %u lies outside the pack (%zu bytes)", fileName_.c_str(),
                   directory, viewSize_);
        return false;
    }
    // Each record takes at least 12 bytes: a count the file cannot hold is a lie.
    if (count > (viewSize_ - directory - 4) / 12) {
        GSys_Error("GPack::OpenPack: %s: %u entries cannot fit in the pack", fileName_.c_str(), count);
        return false;
    }
    ResetEntries(count);
    ByteReader records(pack, directory + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0, offset = 0, size = 0;
        GPackEntry entry{};  // braces: the name's block belongs to this line
        if (!records.U32LE(length) || length > kMaxName || !records.Text(length, entry.name) ||
            !records.U32LE(offset) || !records.U32LE(size)) {
            GSys_Error("GPack::OpenPack: %s: entry %u is malformed", fileName_.c_str(), i);
            return false;
        }
        if (offset > viewSize_ || size > viewSize_ - offset) {
            GSys_Error("GPack::OpenPack: %s: entry %s lies outside the pack", fileName_.c_str(), entry.name.c_str());
            return false;
        }
        entry.ordinal = i;
        entry.offset = offset;
        entry.size = size;
        AddEntry(std::move(entry));
    }
    return true;
}

GMemFile* GPack::OpenEntry(const char* entryName)
{
    const GPackEntry* entry = view_ ? Lookup(entryName) : nullptr;
    if (!entry)
        return nullptr;
    GMemFile* file = G_NEW(GMemFile);
    // A view into the mapping, valid while the pack is open; an empty entry
    // still needs an address to count as content.
    static const std::uint8_t kEmpty = 0;
    const std::uint8_t* data = entry->size ? view_ + entry->offset : &kEmpty;
    if (file)
        file->Attach(data, entry->size, false);
    return file;
}

void GPack_WalkDirectory(const std::string& directory,
                         const std::function<void(const std::string& relative, const std::string& full)>& visit)
{
    const auto walk = [&](const auto& self, const fs::path& dir, const std::string& relative) -> void {
        GVector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            std::string name = it->path().filename().string();
            if (!name.empty() && name[0] != '.')
                names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const fs::path full = dir / name;
            const std::string rel = relative.empty() ? name : relative + "/" + name;
            if (fs::is_directory(full, ec))
                self(self, full, rel);
            else
                visit(rel, full.string());
        }
    };
    walk(walk, fs::path(PathResolver::instance().resolve(directory)), "");
}

std::optional<std::uint32_t> BuildPlainPack(const char* packFile, const char* directory,
                             const std::function<void(std::uint32_t files, std::uint64_t bytes)>& progress)
{
    struct Record {
        std::string name;
        std::uint32_t offset, size;
    };
    CheckedFile file;
    if (!file.Open(PathResolver::instance().forWrite(packFile), "wb")) {
        GSys_WriteError("BuildPlainPack: cannot write %s: %s", packFile, file.Reason().c_str());
        return std::nullopt;
    }
    std::FILE* out = file.Stream();
    PutU32(out, 0);  // the directory offset, written at the end
    GVector<Record> records;
    std::uint64_t offset = 4;
    bool failed = false;
    GPack_WalkDirectory(directory, [&](const std::string& relative, const std::string& full) {
        GMemFile content;
        if (failed || file.Error())
            return;
        if (!content.LoadFromDisk(full.c_str(), "rb", false)) {
            GSys_Error("BuildPlainPack: cannot read %s", full.c_str());
            failed = true;
            return;
        }
        if (offset + content.Size() > 0xFFFFFFFFu) {
            GSys_Error("BuildPlainPack: %s would grow past 4 GB at %s", packFile, relative.c_str());
            failed = true;
            return;
        }
        std::fwrite(content.GetData(), 1, content.Size(), out);
        records.push_back({relative, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(content.Size())});
        offset += content.Size();
        if (progress)
            progress(static_cast<std::uint32_t>(records.size()), offset - 4);
    });
    const auto directoryOffset = static_cast<std::uint32_t>(offset);
    PutU32(out, static_cast<std::uint32_t>(records.size()));
    for (const Record& record : records) {
        PutU32(out, static_cast<std::uint32_t>(record.name.size()));
        std::fwrite(record.name.data(), 1, record.name.size(), out);
        PutU32(out, record.offset);
        PutU32(out, record.size);
    }
    std::fseek(out, 0, SEEK_SET);
    PutU32(out, directoryOffset);
    if (failed || !file.Close()) {
        if (file.Error())
            GSys_WriteError("BuildPlainPack: cannot write %s: %s", packFile, file.Reason().c_str());
        else
            GSys_Error("BuildPlainPack: %s was not written", packFile);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(records.size());
}
