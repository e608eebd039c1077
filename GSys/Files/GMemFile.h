// A file whose content lies in memory: a pack entry, a disk file loaded
// whole, or a disk file mapped read-only. Same interface as GFile, plus
// direct access to the bytes for readers that parse in place.
#pragma once

#include <cstdint>
#include <functional>

#include "GSys/Files/GFile.h"

class GMemFile : public GFile {
public:
    // Gives the content back when the file closes (a pooled buffer, say).
    using Release = std::function<void(const std::uint8_t* data)>;

    GMemFile() = default;
    ~GMemFile() override;

    void Close() override;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::int64_t Tell() override;
    int Seek(std::int64_t offset, int origin) override;
    int GetChar() override;
    std::int64_t GetSize() override { return static_cast<std::int64_t>(size_); }
    bool IsMemory() const override { return true; }

    // Loads the whole file (owned), or with `map` maps it read-only.
    bool LoadFromDisk(const char* name, const char* mode, bool map);
    // Takes `data`; with `owns` it was allocated with G_ALLOC and is freed
    // on close. False when there is no data.
    bool Attach(const std::uint8_t* data, std::size_t size, bool owns);
    // Takes `data` and hands it to `release` on close.
    bool Attach(const std::uint8_t* data, std::size_t size, Release release);

    const std::uint8_t* GetData() const { return data_; }
    // The byte at the position, or null when there is no data.
    const std::uint8_t* GetCurrent() const { return data_ ? data_ + position_ : nullptr; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    // May lie outside the content after a seek; reads there give nothing.
    std::int64_t position_ = 0;
    bool owns_ = false;
    bool mapped_ = false;
    Release release_;
};
