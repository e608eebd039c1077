#include "platform/WavFile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kChunkHeader = 8;
// The shortest "fmt " chunk: tag, channels, rate, bytes per second, block alignment.
constexpr std::uint32_t kShortestFormat = 14;
constexpr std::uint16_t kPcm = 1;

std::uint32_t Le(const std::uint8_t* at, int bytes)
{
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | at[i];
    return value;
}

bool IsId(const std::uint8_t* at, const char* id) { return std::memcmp(at, id, 4) == 0; }

std::string IdText(const std::uint8_t* at)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        text += at[i] >= 0x20 && at[i] < 0x7F ? static_cast<char>(at[i]) : '?';
    return "\"" + text + "\"";
}

bool Fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

// Reads and checks the "fmt " chunk's body of `size` bytes (at least 14).
bool ReadFormat(const std::uint8_t* body, std::uint32_t size, SoundFormat& format, std::string& error)
{
    const std::uint32_t tag = Le(body, 2);
    if (tag != kPcm)
        return Fail(error, "unsupported sample format " + std::to_string(tag) + " (only PCM plays)");
    const int channels = static_cast<int>(Le(body + 2, 2));
    const int blockAlign = static_cast<int>(Le(body + 12, 2));
    if (channels != 1 && channels != 2)
        return Fail(error, "unsupported number of channels: " + std::to_string(channels));
    // A 14-byte chunk has no bits per sample; the block alignment tells them.
    const int bits = size >= 16 ? static_cast<int>(Le(body + 14, 2)) : blockAlign * 8 / channels;
    format = {channels, bits, static_cast<int>(Le(body + 4, 4))};
    if (bits != 8 && bits != 16)
        return Fail(error, "unsupported sample size: " + std::to_string(bits) + " bits");
    if (blockAlign != format.BlockAlign())
        return Fail(error, "block alignment " + std::to_string(blockAlign) + " does not match " +
                               std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
    if (!SoundFormat_Playable(format))
        return Fail(error, "unsupported sample rate: " + std::to_string(Le(body + 4, 4)));
    return true;
}

}  // namespace

// Chunks are walked until both "fmt " and "data" have been seen; the first
// of each counts. The RIFF size is not trusted (writers that stream often
// leave it wrong): the walk goes by the bytes present. A "data" chunk that
// claims more bytes than the file holds keeps the whole frames present.
bool ParseWavFile(std::span<const std::uint8_t> file, WavSound& sound, std::string& error)
{
    sound = {};
    const std::uint8_t* bytes = file.data();
    const std::size_t size = file.size();
    if (size < 12 || !IsId(bytes, "RIFF") || !IsId(bytes + 8, "WAVE"))
        return Fail(error, "not a RIFF WAVE file");
    SoundFormat format;
    bool haveFormat = false;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    for (std::size_t at = 12; !(haveFormat && haveData);) {
        if (size - at < kChunkHeader)
            return Fail(error, haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk");
        const std::uint8_t* chunk = bytes + at;
        const std::uint32_t length = Le(chunk + 4, 4);
        const std::size_t present = size - at - kChunkHeader;
        if (IsId(chunk, "data") && !haveData) {
            haveData = true;
            data = {chunk + kChunkHeader, std::min<std::size_t>(length, present)};
        } else if (length > present) {
            return Fail(error, "the " + IdText(chunk) + " chunk runs past the end of the file");
        } else if (IsId(chunk, "fmt ") && !haveFormat) {
            if (length < kShortestFormat)
                return Fail(error, "the \"fmt \" chunk is shorter than 14 bytes");
            if (!ReadFormat(chunk + kChunkHeader, length, format, error))
                return false;
            haveFormat = true;
        }
        // Bodies are padded to an even length; a pad past the end ends the walk.
        at = std::min<std::size_t>(size, at + kChunkHeader + length + (length & 1U));
    }
    const std::size_t frameBytes = static_cast<std::size_t>(format.BlockAlign());
    if (data.size() < frameBytes)
        return Fail(error, "the \"data\" chunk holds no samples");
    sound = {format, data.first(data.size() / frameBytes * frameBytes)};
    return true;
}
