// What the sprite builder makes of gathered frames: the user's settings per
// animation, the sprite they give, and where and how it is written. The
// window and the "-sprite" job both build through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GSys/Sprites/GSprWriter.h"

class GSpr;
class SpriteFrames;

struct SpriteAnimationSettings {
    int fps = 15;
    int offsetX = 0, offsetY = 0;
    // The hot spot of every frame; none: the bottom centre of each frame.
    std::optional<std::pair<int, int>> hotSpot;
};

struct SpriteSettings {
    // Transparent colour (0xRRGGBB); none: the pictures' alpha channel.
    std::optional<std::uint32_t> key;
    // Every frame carries a depth plane (its depth picture, or flat).
    bool depth = false;
    SpriteAnimationSettings all;  // for animations not named below
    std::map<std::string, SpriteAnimationSettings> animations;
    std::vector<GSprSoundIn> sounds;

    const SpriteAnimationSettings& For(const std::string& animation) const;
};

namespace SpriteBuild {

GSprSource Source(const SpriteFrames& frames, const SpriteSettings& settings);
// Each function takes a sprite path as the user gives it and brings it to
// the tree's rule (GSpr::Name): the file written has the lowered name.
// A sprite path names the packed layout when it lies in an "animdesc"
// folder; its file then goes to "data/graphic/animdata" and the index is
// rebuilt. Any other ".sp8" path is written inline where it says.
bool IsPacked(const std::string& spritePath);
// "" when the path can take a sprite, else why not.
std::string PathProblem(const std::string& spritePath);
// Whether a sprite is already at the path (in the data tree, any letter
// case); for the packed layout, at either of its two files.
bool Exists(const std::string& spritePath);
// Writes the sprite (the engine must be running for the packed layout).
bool Write(const std::string& spritePath, const GSprSource& source, std::string& error);
// Where the game reads the sprite written to `spritePath`.
std::string ReadPath(const std::string& spritePath);
// The written sprite as the game's cache holds it, read again from its
// files (so the game shows the new one too); null when it cannot be read.
GSpr* LoadWritten(const std::string& spritePath);
// The sprite the source makes, read by the engine from the bytes that would
// be written, its offsets applied; null with
// `error` set when the source cannot be written.
std::unique_ptr<GSpr> Preview(const GSprSource& source, std::string& error);
// "ANIMATION,FRAME,SOUND" as a frame sound; none when it is not one.
std::optional<GSprSoundIn> ParseSound(const std::string& text);

}  // namespace SpriteBuild
