// The frames a sprite is built from, gathered from a folder of pictures or
// cut from one sprite sheet. Pictures are PNG and BMP (read by Qt) or TGA
// (read by the engine's importer, in the display's 16-bit colours).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "GSys/Sprites/GSprWriter.h"

class SpriteFrames {
public:
    // How pictures in a folder are named; shown to the user as it stands.
    static constexpr const char* kPatterns =
        "NAME_NUMBER.png (or .tga, .bmp): frame NUMBER of the animation NAME; walk_3_07.png is frame 7 of walk_3\n"
        "(walk, direction 3). Frames play in the order of their numbers.\n"
        "NAME.png: an animation of one frame.\n"
        "NAME_NUMBER_z.png, NAME_z.png: the depth of that frame (grey levels), stored when depth is.";

    struct Animation {
        std::string name;  // game bytes
        std::vector<GSprFrameIn> frames;  // hot spots at the bottom centre
        std::vector<std::filesystem::path> files;  // one a frame; a sheet's name for each of its cells
    };

    // Every picture in `folder` named by the patterns; false with `error`
    // set (naming the picture at fault) when none is found or one cannot be read.
    bool FromFolder(const std::filesystem::path& folder, std::string& error);
    // A sheet of `rows` animations of up to `columns` frames each, the cells
    // the picture's size divided evenly; row r is the animation "<stem>_<r>".
    // Empty cells (all transparent or all one colour) at a row's end are
    // dropped, as are empty rows.
    bool FromSheet(const std::filesystem::path& picture, int columns, int rows, std::string& error);

    const std::vector<Animation>& Animations() const { return animations_; }
    const Animation* Find(const std::string& name) const;

private:
    std::vector<Animation> animations_;
};
