// Any bytes as an Ogg Vorbis stream: refused with a reason, or decoded to
// the end in pieces of odd sizes without reading out of bounds or hanging;
// a rewind gives the same first bytes again. Each input is also tried with
// its pages' checksums made right, so that changes reach the Vorbis packets
// instead of only getting pages dropped.
#include <algorithm>
#include <cstdint>
#include <ogg/ogg.h>
#include <string>
#include <vector>

#include "platform/OggStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decodes everything in pieces of 1 to 4,093 bytes; answers the first `keep` bytes.
Bytes DecodeAll(OggStream& stream, std::size_t keep)
{
    Bytes first;
    Bytes piece(4093);
    std::size_t size = 1;
    while (const std::size_t got = stream.Decode(piece.data(), size)) {
        if (got > size)
            __builtin_trap();
        const std::size_t kept = std::min(got, keep - first.size());
        first.insert(first.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(kept));
        size = size * 7 % piece.size() + 1;
    }
    if (!stream.AtEnd())
        __builtin_trap();
    return first;
}

void Check(const Bytes& bytes)
{
    OggStream stream;
    std::string error;
    if (!stream.Open(OggMemorySource(bytes), error)) {
        if (error.empty() || stream.IsOpen() || !stream.AtEnd())
            __builtin_trap();
        return;
    }
    if (stream.Channels() < 1 || stream.SampleRate() < 1)
        __builtin_trap();
    const Bytes first = DecodeAll(stream, 4096);
    if (!stream.Rewind(error) || DecodeAll(stream, first.size()) != first)
        __builtin_trap();
}

// Sets the checksum of every whole page found in the bytes.
void SetChecksums(Bytes& bytes)
{
    constexpr std::size_t kHeader = 27;
    for (std::size_t at = 0; at + kHeader <= bytes.size();) {
        std::uint8_t* page = bytes.data() + at;
        const std::size_t segments = page[26];
        if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S' ||
            at + kHeader + segments > bytes.size()) {
            ++at;
            continue;
        }
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += page[kHeader + i];
        const std::size_t header = kHeader + segments;
        if (at + header + body > bytes.size())
            return;
        ogg_page whole{page, static_cast<long>(header), page + header, static_cast<long>(body)};
        ogg_page_checksum_set(&whole);
        at += header + body;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, data + size);
    Check(bytes);
    SetChecksums(bytes);
    Check(bytes);
    return 0;
}
