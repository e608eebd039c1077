// The batch job "-sprite FRAMES SPRITE [options]": builds a sprite from a
// folder of frame pictures (or a sheet) as the sprite builder window does,
// with no window, and ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/model/SpriteBuild.h"

struct SpriteJob {
    std::string frames;  // a folder, or a picture with `sheet`
    std::string sprite;  // the ".sp8" path in the data tree
    std::optional<std::pair<int, int>> sheet;  // columns, rows
    bool replace = false;
    SpriteSettings settings;
};

// The options as they stand in --help.
extern const char* const kSpriteJobHelp;

// The job named by the words after "-sprite"; none with `error` set when
// they do not make one.
std::optional<SpriteJob> SpriteJob_Parse(const std::vector<std::string>& words, std::string& error);

// Builds and writes, printing a summary or the reason; the exit status.
int SpriteJob_Run(const SpriteJob& job);
