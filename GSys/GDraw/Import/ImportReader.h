// Bounds-checked reading of a file held in memory, shared by the picture
// importers: every read either fits in the bytes or fails without moving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Pictures larger than this are refused, so a forged header cannot make an
// importer allocate without bound.
constexpr std::int64_t kMaxImageSide = 16384;
constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;

inline bool ImageSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

class ImportReader {
public:
    explicit ImportReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return bytes_.size() - position_; }

    bool Seek(std::size_t position)
    {
        if (position > bytes_.size())
            return false;
        position_ = position;
        return true;
    }
    bool Skip(std::size_t count) { return count <= Remaining() && Seek(position_ + count); }

    // The next count bytes, consumed; empty (and nothing consumed) when fewer remain.
    std::span<const std::uint8_t> Take(std::size_t count)
    {
        if (count > Remaining())
            return {};
        auto taken = bytes_.subspan(position_, count);
        position_ += count;
        return taken;
    }

    bool U8(std::uint8_t& value) { return Read(value, 1, false); }
    bool U16LE(std::uint16_t& value) { return Read(value, 2, false); }
    bool U32LE(std::uint32_t& value) { return Read(value, 4, false); }
    bool U16BE(std::uint16_t& value) { return Read(value, 2, true); }
    bool U32BE(std::uint32_t& value) { return Read(value, 4, true); }

private:
    template <typename T>
    bool Read(T& value, std::size_t size, bool bigEndian)
    {
        auto bytes = Take(size);
        if (bytes.empty())
            return false;
        std::uint32_t result = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t byte = bigEndian ? i : size - 1 - i;
            result = result << 8 | bytes[byte];
        }
        value = static_cast<T>(result);
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};
