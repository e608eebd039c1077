// The sprite files: the 8-bit "SP8v01" file in its two layouts and the
// animation list the 16-bit ".spx" file shares with it. Each file is a
// 20-byte chunk header (a magic text, the header's own position, the chunk's
// size), then animations, each an "ANMv01" chunk with its name, rate and
// frames. The inline layout holds every frame's palette indices (and depth
// bytes); the indexed layout holds a 31-byte record per frame that names a
// zlib block of those planes in the sprite data file "animdata.pck".
// Everything that reads or writes these bytes, and packs or unpacks a
// frame's block, is here. Pure functions of bytes: no log, no engine state,
// so the sample game's generator links it alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "GSys/Core/ByteReader.h"
#include "platform/Heap.h"

class GSprFormat {
public:
    // Which of the two the frames of an "SP8v01" file are.
    enum class Layout { Inline, Indexed };

    struct Frame {
        std::uint16_t width = 0, height = 0;
        std::int32_t hotX = 0, hotY = 0;  // the indexed layout keeps 16 bits
        bool hasZ = false;
        std::uint16_t zBase = 0;
        float zDivisor = 1.0f;  // each depth byte is divided by it, then zBase added
        // Inline: width x height palette indices, and as many depth bytes with z.
        HeapVector<std::uint8_t> indices;
        HeapVector<std::uint8_t> depth;
        // Indexed: where the frame's block lies in the sprite data file.
        std::int64_t offset = 0;
        std::uint32_t packedSize = 0;
    };

    struct Animation {
        HeapString name;  // 49 bytes at most are written
        std::uint16_t fps = 15;
        HeapVector<Frame> frames;  // none for ".spx" files, whose frames the caller reads
    };

    // Neither layout may give a frame more plane bytes than this: the game's
    // buffers for a frame's planes and for its block hold no more.
    static constexpr std::size_t kMaxFramePlanes = 500000;

    Layout layout = Layout::Inline;
    std::array<std::uint8_t, 768> palette{};  // red, green, blue per index
    HeapVector<Animation> animations;

    // The layout an "SP8v01" file's bytes show: indexed when its frames read
    // as index records that fill each animation's chunk (and the file's)
    // exactly, each naming a block that zlib can have made; inline otherwise.
    static Layout LayoutOf(std::span<const std::uint8_t> bytes);
    // Reads an "SP8v01" file in the layout its bytes show, or in the one
    // given; false with `error` saying where it is malformed.
    static bool Read(std::span<const std::uint8_t> bytes, GSprFormat& out, std::string& error);
    static bool Read(std::span<const std::uint8_t> bytes, Layout layout, GSprFormat& out, std::string& error);
    // The file's bytes; empty with `error` set when a frame's planes do not
    // match its size or a count does not fit its field.
    std::string Bytes(std::string* error = nullptr) const;

    // Reads one ".spx" frame record from `in`'s position, moving `in` past
    // it, into animation `animation`; false when it is malformed.
    using SpxFrameReader = std::function<bool(std::size_t animation, ByteReader& in)>;
    // Reads a ".spx" file: the chunk header, the animation count and the
    // animations as in "SP8v01", each frame read by `readFrame`.
    static bool ReadSpx(std::span<const std::uint8_t> bytes, HeapVector<Animation>& out,
                        const SpxFrameReader& readFrame, std::string& error);

    // A frame's block: its indices, then its depth bytes, zlib-compressed at
    // level 9. False when zlib fails.
    static bool Pack(std::span<const std::uint8_t> indices, std::span<const std::uint8_t> depth,
                     HeapVector<std::uint8_t>& block);
    // The planes of a block, which must inflate to exactly `planeBytes`.
    static bool Unpack(std::span<const std::uint8_t> block, std::size_t planeBytes, HeapVector<std::uint8_t>& planes);
};
