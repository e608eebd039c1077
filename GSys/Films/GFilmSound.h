// A film's sound track, decoded with FFmpeg, converted to 16-bit samples at
// the mixer's rate and written into a looping two-second mixer buffer up to a
// second ahead of the picture. The picture leads: when the sound heard strays
// too far from it (a slow game, a jump), the sound starts again where the
// picture is. Main thread only.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "GSys/Films/GFilmFile.h"
#include "platform/SoundMixer.h"

struct AVStream;
struct SwrContext;

class GFilmSound {
public:
    // Frames per second of the buffer, the mixer's own rate.
    static constexpr int kRate = SoundMixer::kRate;
    static constexpr int kSeconds = 2;
    // Frames written ahead of the picture.
    static constexpr std::int64_t kLead = kRate;
    // Frames the sound heard may stray from the picture.
    static constexpr std::int64_t kDrift = 8000;

    GFilmSound();
    ~GFilmSound();
    GFilmSound(const GFilmSound&) = delete;
    GFilmSound& operator=(const GFilmSound&) = delete;

    // Opens the first sound stream of the film at `path` on a demuxer of its
    // own. False when there is none, it cannot be decoded, or the sound
    // system is silent.
    bool Open(const char* path);
    // Keeps the sound with the picture at `frame` (at kRate frames a second
    // from the film's start) at the level `level` (hundredths of a decibel).
    void Follow(std::int64_t frame, int level);
    // Starts again at `frame`: the film jumped there.
    void Restart(std::int64_t frame);

    // The mixer's buffer, for checks.
    const SoundBuffer* Buffer() const { return buffer_.get(); }

private:
    bool OpenDecoder();
    // The decoder at `frame`; false when the stream cannot go there.
    bool Seek(std::int64_t frame);
    // Writes the frames up to `frame` into the buffer, as far as it has room.
    void FeedTo(std::int64_t frame);
    // Silences what has been played since the last call, so that a film no
    // longer followed does not replay old sound at once.
    void ClearPlayed();
    // Fills `bytes` bytes with the next samples, silence after the end.
    void Take(std::uint8_t* out, std::size_t bytes);
    // Decodes the next piece of sound into `pending_`; false at the end.
    bool Decode();
    // Notes where the first piece after a seek lies.
    void Place(const AVFrame& frame);
    // Converts a decoded piece (null: what the resampler still holds) into pending_.
    void Convert(const AVFrame* frame);
    bool Configure(const AVFrame& frame);
    // The frame the listener hears now.
    std::int64_t Heard() const;

    GFilmFile demuxer_;
    AVStream* stream_ = nullptr;
    GFilmPtr<AVCodecContext> codec_;
    GFilmPtr<AVPacket> packet_;
    GFilmPtr<AVFrame> frame_;
    SwrContext* resampler_ = nullptr;
    // What the resampler was made for: sample format, rate, channels.
    int fromFormat_ = -1, fromRate_ = 0, fromChannels_ = 0;
    int channels_ = 0;  // of the buffer: 1 or 2
    GUnique<SoundBuffer> buffer_;

    GVector<std::int16_t> pending_;  // converted, not yet written
    std::size_t pendingAt_ = 0;          // samples of pending_ already written
    std::int64_t sought_ = 0;            // the film frame the last seek went for
    std::int64_t skip_ = 0;              // frames to drop (or, below 0, silence to add) after a seek
    bool placed_ = false;                // the first piece after a seek has shown where it lies
    bool ended_ = false;                 // the decoder has given everything
    bool draining_ = false;              // the demuxer has given everything

    bool started_ = false;
    std::int64_t next_ = 0;     // film frame of the next sample to write
    std::size_t write_ = 0;     // buffer byte of the next sample to write
    std::size_t lastPlay_ = 0;  // the play cursor at the last call
};
