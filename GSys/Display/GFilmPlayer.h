// Cut-scenes: a film played centred on the screen at its own pace.
#pragma once

namespace GFilmPlayer {

// Plays a film (".avi" or ".flm") until it ends or Escape, Space or Enter is
// held; the screen is cleared first, also when the path names no film.
void Play(const char* path);

}  // namespace GFilmPlayer
