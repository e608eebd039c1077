// Writes 8-bit ".sp8" sprites in the inline layout (through GSprFormat)
// from true-colour frames held in memory, with the ".inf" script that sets
// the animations' offsets and the ".snd" sound kit beside the sprite file.
// Reaches no engine state, so the sample game's generator and the editor's
// sprite builder share it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct GSprFrameIn {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // 0xAARRGGBB, rows top first
    int hotX = 0, hotY = 0;
    std::vector<std::uint8_t> depth;  // empty, or one byte per pixel
    std::uint16_t zBase = 0;
    float zDivisor = 1.0f;  // each depth byte is divided by it, then zBase added
};

struct GSprAnimIn {
    std::string name;  // at most 49 bytes, as the game names it
    int fps = 15;
    int offsetX = 0, offsetY = 0;  // set by the ".inf" script when not zero
    std::vector<GSprFrameIn> frames;
};

struct GSprSoundIn {
    std::string animation;
    int frame = 0;
    std::string sound;
};

struct GSprSource {
    std::vector<GSprAnimIn> animations;
    std::vector<GSprSoundIn> sounds;
    // Transparent pixels: those of this colour (0xRRGGBB) when set, and
    // always those with alpha below 128.
    std::optional<std::uint32_t> key;
};

namespace GSprWriter {

// The sprite file's bytes; empty with `error` set when the source cannot be
// written (no animation, a frame without pixels, a name too long...). Up to
// 255 colours are kept exactly, more are reduced by median cut. A frame whose
// top-left pixel is opaque gains a transparent row on top (its hot spot moves
// with it): the game takes the top-left pixel's colour as transparent.
std::string Bytes(const GSprSource& source, std::string* error);
// The ".inf" script setting the offsets that are not zero; empty when none.
std::string InfText(const GSprSource& source);
// The ".snd" sound kit; empty when the source has no sounds.
std::string SndText(const GSprSource& source);
// Writes `sp8` and, beside it, its ".inf" and ".snd" when they have content
// (one an earlier build wrote, and no person, is removed when not needed
// now), each through a safe
// replacement. False with `error` set when something was not written.
bool Write(const std::filesystem::path& sp8, const GSprSource& source, std::string* error);
// Writes only the ".inf" and ".snd" beside `sp8`, as Write does.
bool WriteScripts(const std::filesystem::path& sp8, const GSprSource& source, std::string* error);

}  // namespace GSprWriter
