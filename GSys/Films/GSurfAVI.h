// A film drawn as a picture: an AVI file (".avi", ".flm") decoded frame by
// frame into the surface's colour plane as the playing time advances, its
// sound track played along at the music volume. The film is read through the
// file manager, so it may lie in a data pack.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <memory>
#include <string>

#include "GSys/Pictures/GSurface.h"

class SoundBuffer;

// What a sound system needs to play a film's sound track.
struct GFilmAudio {
    bool present = false;
    int sampleRate = 0;     // samples per second
    int channels = 0;
    int bitsPerSample = 0;  // as the file says; 0 when it does not
    GString codec;          // FFmpeg's codec name, e.g. "pcm_s16le"
};

class GSurfAVI : public GSurface {
public:
    GSurfAVI();
    ~GSurfAVI() override;

    // Opens the film at `path` (`stream` and `trim` do not apply to films).
    // A name holding "_i." or "_d." makes the surface twice as tall as the
    // film; the film fills the top half. The surface starts as colour 0; a
    // file that cannot be played leaves width 0.
    void Load(const char* path, GFile* stream, bool trim) override;
    void Reset() override;
    bool IsVideo() const override { return true; }

    // Moves the playing time on by `ticks` thirtieths of a second and shows
    // the frame due then, the sound kept in step. True when the film has
    // reached its last frame: the time and the sound go back to 0 and that
    // frame is not shown.
    bool Advance(int ticks);

    // Frames in the film, as its header says.
    std::int64_t FrameCount() const { return frameCount_; }
    // The frame on the surface, or -1 before the first.
    std::int64_t CurrentFrame() const { return current_; }
    double Time() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
    const GFilmAudio& Audio() const { return audio_; }
    // The buffer the sound track plays in; null when the film has no sound
    // or the sound system was silent when it was loaded.
    const SoundBuffer* SoundTrack() const;

    static constexpr int kTicksPerSecond = 30;

private:
    struct Film;
    // Decodes frame `index` and writes it into the colour plane.
    bool Show(std::int64_t index);
    // Rows `stride` bytes apart; a surface resized since loading takes only
    // the part of the frame that fits.
    void WriteRGB24(const std::uint8_t* rgb, int stride, int width, int height);
    // Pixels in the display's format, or 5-5-5 ones to widen to 5-6-5.
    void Write16(const std::uint8_t* pixels, int stride, int width, int height, bool widen555);

    GUnique<Film> film_;
    // The playing time in ticks, so that frame numbers come out exact.
    std::int64_t ticks_ = 0;
    std::int64_t current_ = -1;
    std::int64_t frameCount_ = 0;
    GFilmAudio audio_;
};
