// Little-endian (and big-endian) fields of a file held in memory, shared by
// every file reader of the engine: packs, pictures, sprites, backgrounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Unchecked loads for fields whose bytes the caller has already bounded
// (a header of known size, pixel rows inside a checked plane).
inline std::uint16_t LoadLE16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t LoadLE32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A cursor over the bytes: every read either fits in them or fails without moving.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ByteReader(std::span<const std::uint8_t> bytes, std::size_t position) : bytes_(bytes)
    {
        if (!Seek(position))
            position_ = bytes_.size() + 1;  // every later read fails
    }

    std::size_t Position() const { return position_; }
    std::size_t Remaining() const { return position_ > bytes_.size() ? 0 : bytes_.size() - position_; }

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

    // The next count bytes as text (any std::basic_string of char).
    template <typename String>
    bool Text(std::size_t count, String& out)
    {
        auto taken = Take(count);
        if (taken.size() != count)
            return false;
        out.assign(reinterpret_cast<const char*>(taken.data()), count);
        return true;
    }

    bool U8(std::uint8_t& value) { return Read(value, 1, false); }
    bool U16LE(std::uint16_t& value) { return Read(value, 2, false); }
    bool U32LE(std::uint32_t& value) { return Read(value, 4, false); }
    bool U64LE(std::uint64_t& value) { return Read(value, 8, false); }
    bool U16BE(std::uint16_t& value) { return Read(value, 2, true); }
    bool U32BE(std::uint32_t& value) { return Read(value, 4, true); }

private:
    template <typename T>
    bool Read(T& value, std::size_t size, bool bigEndian)
    {
        auto bytes = Take(size);
        if (bytes.empty())
            return false;
        std::uint64_t result = 0;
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
