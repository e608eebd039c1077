// The sample game's generator: every picture, sound and the scene's layout
// are drawn or synthesised here, at build time, and each level's walk map.
#pragma once

#include <filesystem>

namespace fs = std::filesystem;

// Each level's scene "src/<Level>.tga" with its depth picture
// "src/<Level>_depth.tga", and its walk map "data/levels/<Level>/<Level>.map".
void MakeLevels(const fs::path& tree);
// The characters, 8-bit sprites in the inline layout under data/graphic/animdata/.
void MakeCharacters(const fs::path& tree);
// Heads, torsos and legs ("man_<layer>_<look>.sp8") in the same layout, under
// src/appearance/: the build keeps them loose beside the index layout.
void MakeAppearance(const fs::path& tree);
// The bitmap font picture and its language file under data/graphic/.
void MakeFont(const fs::path& tree);
// Sound effects and speech as ".wav", the music as Ogg Vorbis.
void MakeSounds(const fs::path& tree);
void MakeMusic(const fs::path& tree);
