#include "GSys/Files/GZipPack.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <minizip/zip.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <zlib.h>

#include "GSys/Core/ByteReader.h"
#include "GSys/Core/GError.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GMemFile.h"
#include "GSys/Files/GZipWriter.h"
#include "platform/FileReplace.h"
#include "platform/FileView.h"
#include "platform/PathResolver.h"

namespace {

// Fixed sizes of the records, before their variable-length fields.
constexpr std::size_t kEocdSize = 22;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxComment = 65535;
constexpr std::size_t kZip64LocatorSize = 20;

// Limits on what an entry may claim, so that a forged size cannot make us
// allocate more than the data could ever inflate to.
constexpr std::uint32_t kMaxEntrySize = 1u << 30;
constexpr std::uint64_t kMaxDeflateRatio = 1032;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

// The disguise: the file's first bytes and the end record's signature.
constexpr char kDisguisedStart[] = "MLH Oqxn";
constexpr char kDisguisedEnd[] = "KRED";


bool IsEndSignature(const std::uint8_t* p)
{
    return std::memcmp(p, "PK\5\6", 4) == 0 || std::memcmp(p, kDisguisedEnd, 4) == 0;
}

// The fields of a central directory record that the pack uses.
struct CentralRecord {
    std::uint16_t method;
    std::uint32_t compressed;
    std::uint32_t size;
    std::uint16_t nameLength;
    std::uint32_t length;  // the whole record, variable fields included
    std::uint32_t local;   // offset of the local header
};

CentralRecord ParseCentral(const std::uint8_t* r)
{
    CentralRecord record{};
    record.method = LoadLE16(r + 10);
    record.compressed = LoadLE32(r + 20);
    record.size = LoadLE32(r + 24);
    record.nameLength = LoadLE16(r + 28);
    record.length = static_cast<std::uint32_t>(kCentralSize) + record.nameLength + LoadLE16(r + 30) + LoadLE16(r + 32);
    record.local = LoadLE32(r + 42);
    return record;
}

// Offset of the end record: right at the end, or before a comment.
std::optional<std::size_t> FindEnd(const std::uint8_t* data, std::size_t size)
{
    const std::size_t last = size - kEocdSize;
    const std::size_t first = last > kMaxComment ? last - kMaxComment : 0;
    for (std::size_t at = last + 1; at-- > first;) {
        if (IsEndSignature(data + at))
            return at;
    }
    return std::nullopt;
}

bool IsZip64(const std::uint8_t* data, std::size_t end)
{
    const std::uint8_t* e = data + end;
    if (LoadLE16(e + 8) == 0xFFFF || LoadLE16(e + 10) == 0xFFFF || LoadLE32(e + 12) == 0xFFFFFFFF ||
        LoadLE32(e + 16) == 0xFFFFFFFF)
        return true;
    return end >= kZip64LocatorSize && std::memcmp(data + end - kZip64LocatorSize, "PK\6\7", 4) == 0;
}

// Buffers for small entries, kept for reuse once their memory file closes.
class BufferPool {
public:
    static BufferPool& Instance()
    {
        // Never destroyed: memory files may still close while the program
        // exits. The buffers it keeps are not leaks, so they go at exit, before
        // the memory tracker writes its leak report (exit handlers run in
        // reverse order, and the tracker's came with its first block), also in
        // programs that read packs without the file manager, which lets them
        // go when it stops.
        static BufferPool* pool = [] {
            auto* made = new BufferPool;
            std::atexit(GZipPack_ResetBuffers);
            return made;
        }();
        return *pool;
    }

    // A buffer of at least `capacity` bytes, or null; `capacity` becomes its real size.
    std::uint8_t* Take(std::size_t& capacity)
    {
        {
            std::lock_guard lock(mutex_);
            auto best = free_.end();
            for (auto it = free_.begin(); it != free_.end(); ++it) {
                if (it->capacity >= capacity && (best == free_.end() || it->capacity < best->capacity))
                    best = it;
            }
            if (best != free_.end()) {
                std::uint8_t* data = best->data;
                capacity = best->capacity;
                free_.erase(best);
                return data;
            }
        }
        return static_cast<std::uint8_t*>(G_ALLOC(capacity));
    }

    // Keeps the buffer, dropping the smallest one kept when there are too many.
    void Give(std::uint8_t* data, std::size_t capacity)
    {
        std::lock_guard lock(mutex_);
        free_.push_back({data, capacity});
        if (free_.size() <= kMaxFree)
            return;
        auto smallest = std::min_element(free_.begin(), free_.end(),
                                         [](const Block& a, const Block& b) { return a.capacity < b.capacity; });
        GMem_Free(smallest->data);
        free_.erase(smallest);
    }

    // Lets go of every buffer kept (the engine stops).
    void Reset()
    {
        std::lock_guard lock(mutex_);
        for (const Block& block : free_)
            GMem_Free(block.data);
        GVector<Block>().swap(free_);  // the list's own block goes too
    }

private:
    static constexpr std::size_t kMaxFree = 8;

    struct Block {
        std::uint8_t* data;
        std::size_t capacity;
    };

    std::mutex mutex_;
    GVector<Block> free_;
};

// A memory file over a fresh buffer of `size` bytes plus a terminating zero;
// `data` receives the buffer to fill. Null when memory runs out.
GMemFile* NewEntryFile(std::size_t size, std::uint8_t*& data)
{
    std::size_t capacity = size + 1;
    const bool pooled = size < GZipPack::kPooledLimit;
    data = pooled ? BufferPool::Instance().Take(capacity) : static_cast<std::uint8_t*>(G_ALLOC(capacity));
    if (!data)
        return nullptr;
    data[size] = 0;
    GMemFile* file = G_NEW(GMemFile);
    if (!file) {
        GMem_Free(data);
        return nullptr;
    }
    if (pooled)
        file->Attach(data, size, [capacity](const std::uint8_t* block) {
            BufferPool::Instance().Give(const_cast<std::uint8_t*>(block), capacity);
        });
    else
        file->Attach(data, size, true);
    return file;
}

// Raw deflate data that must end exactly after `size` bytes of output.
bool Inflate(const std::uint8_t* source, std::uint32_t sourceSize, std::uint8_t* target, std::uint32_t size)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(source);
    stream.avail_in = sourceSize;
    stream.next_out = target;
    stream.avail_out = size;
    const int status = inflate(&stream, Z_FINISH);
    const bool complete = status == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    return complete;
}

// False when the entry was not added: logged, unless the archive's file
// failed, which its writer logs once.
bool AddToZip(zipFile zip, const CheckedFile& file, const std::string& relative, const std::string& full)
{
    GMemFile content;
    if (!content.LoadFromDisk(full.c_str(), "rb", false)) {
        GSys_Error("BuildZipPack: cannot read %s", full.c_str());
        return false;
    }
    if (content.Size() > kMaxEntrySize) {
        GSys_Error("BuildZipPack: %s is too large for a pack entry", full.c_str());
        return false;
    }
    // Zeroed times keep the archive the same from one build to the next.
    const zip_fileinfo info{};
    if (zipOpenNewFileInZip(zip, relative.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK) {
        if (!file.Error())
            GSys_Error("BuildZipPack: cannot add %s", relative.c_str());
        return false;
    }
    const bool written = content.Size() == 0 || zipWriteInFileInZip(zip, content.GetData(),
                                                                    static_cast<unsigned>(content.Size())) == ZIP_OK;
    if (zipCloseFileInZip(zip) != ZIP_OK || !written) {
        if (!file.Error())
            GSys_Error("BuildZipPack: cannot add %s", relative.c_str());
        return false;
    }
    return true;
}

// Whether the five bytes start a local or central header to disguise.
bool IsDisguisedHeader(const std::uint8_t* w)
{
    return w[0] == 'P' && w[1] == 'K' && ((w[2] == 3 && w[3] == 4) || (w[2] == 1 && w[3] == 2)) && w[4] == 20;
}

bool HasPK(const std::uint8_t* w)
{
    for (int i = 0; i < 4; ++i) {
        if (w[i] == 'P' && w[i + 1] == 'K')
            return true;
    }
    return false;
}

void Disguise(GVector<std::uint8_t>& bytes)
{
    std::memcpy(bytes.data(), kDisguisedStart, 8);
    std::memcpy(bytes.data() + bytes.size() - kEocdSize, kDisguisedEnd, 4);
    std::size_t at = 0;
    while (bytes.size() - at >= 5) {
        std::uint8_t* w = bytes.data() + at;
        if (IsDisguisedHeader(w)) {
            w[0] = 'K';
            w[1] = 'R';
            at += 1;
        } else if (!HasPK(w) && w[4] != 'P') {
            // No signature can start inside this window.
            at += 5;
        } else {
            at += 1;
        }
    }
}

}  // namespace

void GZipPack_ResetBuffers()
{
    BufferPool::Instance().Reset();
}

GZipPack::~GZipPack()
{
    UnmapFileView(zip_, zipSize_);
}

bool GZipPack::OpenPack(const char* fileName, const char* prefix)
{
    fileName_ = fileName;
    prefix_ = prefix;
    if (zip_)
        return true;

    const FileView view = MapFileView(PathResolver::instance().resolve(fileName));
    if (view.found && view.size < kEocdSize)
        GSys_Error("GZipPack::OpenPack: %s: too short for a zip (%zu bytes)", fileName, view.size);
    if (!view.data || view.size < kEocdSize) {
        UnmapFileView(view.data, view.size);
        return false;
    }

    zip_ = view.data;
    zipSize_ = view.size;
    if (ReadDirectory())
        return true;
    UnmapFileView(zip_, zipSize_);
    zip_ = nullptr;
    zipSize_ = 0;
    ResetEntries(0);
    return false;
}

bool GZipPack::ReadDirectory()
{
    const char* name = fileName_.c_str();
    const std::optional<std::size_t> end = FindEnd(zip_, zipSize_);
    if (!end) {
        GSys_Error("GZipPack::OpenPack: %s: no end of central directory", name);
        return false;
    }
    if (IsZip64(zip_, *end)) {
        GSys_Error("GZipPack::OpenPack: %s: zip64 archives are not supported", name);
        return false;
    }
    const std::uint16_t count = LoadLE16(zip_ + *end + 10);
    const std::uint32_t start = LoadLE32(zip_ + *end + 16);
    if (count < 1)
        return false;
    if (start > *end || (*end - start) / kCentralSize < count) {
        GSys_Error("GZipPack::OpenPack: %s: central directory of %u entries at %u does not fit the file", name, count,
                   start);
        return false;
    }

    ResetEntries(count);
    std::size_t at = start;
    for (std::uint32_t ordinal = 0; ordinal < count; ++ordinal) {
        if (*end - at < kCentralSize) {
            GSys_Error("GZipPack::OpenPack: %s: central directory truncated at entry %u", name, ordinal);
            return false;
        }
        const CentralRecord record = ParseCentral(zip_ + at);
        if (record.nameLength > kMaxName) {
            GSys_Error("GZipPack::OpenPack: %s: entry %u has a name of %u bytes", name, ordinal, record.nameLength);
            return false;
        }
        if (*end - at < record.length) {
            GSys_Error("GZipPack::OpenPack: %s: entry %u runs past the central directory", name, ordinal);
            return false;
        }
        if (record.local > zipSize_ || zipSize_ - record.local < kLocalSize) {
            GSys_Error("GZipPack::OpenPack: %s: entry %u has its local header outside the file", name, ordinal);
            return false;
        }
        const char* entryName = reinterpret_cast<const char*>(zip_ + at + kCentralSize);
        AddEntry({GString(std::string_view(entryName, record.nameLength)), ordinal, record.size, at});
        at += record.length;
    }
    return true;
}

GMemFile* GZipPack::OpenEntry(const char* entryName)
{
    const GPackEntry* entry = zip_ ? Lookup(entryName) : nullptr;
    if (!entry)
        return nullptr;
    const char* name = entry->name.c_str();
    // The central record and the local header's fixed part were bounds-checked on opening.
    const CentralRecord record = ParseCentral(zip_ + entry->offset);
    const std::uint8_t* local = zip_ + record.local;
    const std::size_t data = record.local + kLocalSize + LoadLE16(local + 26) + LoadLE16(local + 28);
    if (data > zipSize_ || zipSize_ - data < record.compressed) {
        GSys_Error("GZipPack::OpenEntry: %s: data of %s lies outside the file", fileName_.c_str(), name);
        return nullptr;
    }
    if (record.method != kStored && record.method != kDeflated) {
        GSys_Error("GZipPack::OpenEntry: %s: %s uses unsupported method %u", fileName_.c_str(), name, record.method);
        return nullptr;
    }
    const bool stored = record.method == kStored;
    if (stored ? record.compressed != record.size
               : record.size > kMaxEntrySize || record.size > record.compressed * kMaxDeflateRatio) {
        GSys_Error("GZipPack::OpenEntry: %s: %s claims %u bytes from %u", fileName_.c_str(), name, record.size,
                   record.compressed);
        return nullptr;
    }

    std::uint8_t* buffer = nullptr;
    GMemFile* file = NewEntryFile(record.size, buffer);
    if (!file) {
        GSys_Error("GZipPack::OpenEntry: %s: no memory for %s (%u bytes)", fileName_.c_str(), name, record.size);
        return nullptr;
    }
    if (stored)
        std::memcpy(buffer, zip_ + data, record.size);
    else if (!Inflate(zip_ + data, record.compressed, buffer, record.size)) {
        GSys_Error("GZipPack::OpenEntry: %s: %s does not inflate to its %u bytes", fileName_.c_str(), name,
                   record.size);
        GMem_Delete(file);
        return nullptr;
    }
    return file;
}

void BuildZipPack(const char* zipFile, const char* directory)
{
    CheckedFile file;
    void* zip = file.Open(PathResolver::instance().resolve(zipFile), "wb") ? GZipWriter_OpenOn(file) : nullptr;
    if (!zip) {
        GSys_WriteError("BuildZipPack: cannot write %s: %s", zipFile,
                   file.Error() ? file.Reason().c_str() : "the archive cannot be started");
        return;
    }
    bool ok = true;
    GPack_WalkDirectory(directory, [&](const std::string& relative, const std::string& full) {
        ok = ok && AddToZip(zip, file, relative, full);
    });
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (ok && file.Close())
        return;
    if (file.Error())
        GSys_WriteError("BuildZipPack: cannot write %s: %s", zipFile, file.Reason().c_str());
    else
        GSys_Error("BuildZipPack: %s was not written from %s", zipFile, directory);
}

void DisguiseZip(const char* zipFile)
{
    const std::optional<std::filesystem::path> path = PathResolver::instance().find(zipFile);
    // Mapped and copied once: the copy is the one buffer the pack is changed in.
    const FileView view = path ? MapFileView(path->string()) : FileView{};
    if (!view.found || (view.size > 0 && !view.data)) {
        GSys_Error("File not found: %s", zipFile);
        return;
    }
    GVector<std::uint8_t> bytes(view.data, view.data + view.size);
    UnmapFileView(view.data, view.size);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != 'K')
        return;
    if (bytes.size() < kEocdSize) {
        GSys_Error("DisguiseZip: %s: too short for a zip", zipFile);
        return;
    }
    Disguise(bytes);
    std::string reason;
    if (!FileReplace_Write(*path, bytes, &reason))
        GSys_WriteError("DisguiseZip: cannot write %s", reason.c_str());
}
