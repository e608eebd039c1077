// The sample game's generator: every picture, sound and the scene's layout
// are drawn or synthesised here, at build time.
#pragma once

#include <filesystem>

namespace fs = std::filesystem;

// The scene: "src/scene.tga" and its depth picture "src/scene_depth.tga",
// and the layout the scripts read, "data/levels/village/layout.lua".
void MakeScene(const fs::path& tree);
// The characters, 8-bit sprites in the inline layout under data/graphic/animdata/.
void MakeCharacters(const fs::path& tree);
// The bitmap font picture and its language file under data/graphic/.
void MakeFont(const fs::path& tree);
// Sound effects and speech as ".wav", the music as Ogg Vorbis.
void MakeSounds(const fs::path& tree);
void MakeMusic(const fs::path& tree);
