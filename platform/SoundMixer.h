// A software mixer with sound buffers that behave like the hardware buffers
// the sound module was designed for: static and looping play, a play cursor,
// locking in two pieces, volume and pan in hundredths of a decibel, and
// duplicates that share one sample block. Every voice is mixed into one
// output format: 44,100 Hz, 2 channels, signed 16-bit, interleaved.
//
// Threads: one mutex per mixer guards every buffer's state and samples. The
// audio device's thread takes it for one Mix call; every buffer operation
// takes it briefly. Locked bytes are a private copy that Unlock writes back
// under the mutex, so a writer never races the mixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Heap.h"

// The layout of a buffer's samples: PCM, 8-bit unsigned or 16-bit signed
// little-endian, 1 or 2 channels interleaved, `sampleRate` frames per second.
struct SoundFormat {
    int channels = 2;
    int bitsPerSample = 16;
    int sampleRate = 44100;

    int BlockAlign() const { return channels * bitsPerSample / 8; }
};

// True when the mixer can play buffers of this format.
bool SoundFormat_Playable(const SoundFormat& format);

// Volumes and pans in hundredths of a decibel.
constexpr int kSoundVolumeMin = -10000;  // silence
constexpr int kSoundVolumeMax = 0;       // the samples as they are
constexpr int kSoundPanLeft = -10000;    // the right channel silent
constexpr int kSoundPanRight = 10000;    // the left channel silent

// The two pieces of a locked region: the second is empty unless the region
// runs past the end of the buffer and wraps to its start.
struct SoundLock {
    std::uint8_t* first = nullptr;
    std::size_t firstBytes = 0;
    std::uint8_t* second = nullptr;
    std::size_t secondBytes = 0;
};

struct SoundStatus {
    bool playing = false;
    bool looping = false;
};

// Byte offsets in a buffer: the play cursor is the frame the mixer reads
// next; bytes from the write cursor on are not yet needed by the mixer.
struct SoundPositions {
    std::size_t play = 0;
    std::size_t write = 0;
};

class SoundBuffer;

class SoundMixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    SoundMixer();
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // A stopped buffer of `bytes` bytes of silence. Null when the format is
    // not playable or `bytes` is not a whole number of frames between one
    // frame and kMaxBufferBytes.
    HeapUnique<SoundBuffer> CreateBuffer(const SoundFormat& format, std::size_t bytes);

    // Adds every playing buffer into `frames` frames of output (interleaved
    // left, right) and advances their play cursors. Sums beyond 16 bits clip.
    void Mix(std::int16_t* out, int frames);

    static constexpr std::size_t kMaxBufferBytes = 0x0FFFFFFF;

private:
    friend class SoundBuffer;
    struct Shared;

    std::shared_ptr<Shared> shared_;
};

class SoundBuffer {
    // Only the mixer makes buffers; HeapMake passes its key on.
    class Key {
        friend class SoundMixer;
        friend class SoundBuffer;
        Key() = default;
    };

public:
    using Block = HeapVector<std::int16_t>;

    SoundBuffer(Key, std::shared_ptr<SoundMixer::Shared> shared, const SoundFormat& format, std::size_t bytes,
                std::shared_ptr<Block> block);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const SoundFormat& Format() const { return format_; }
    std::size_t Size() const { return bytes_; }
    int Frequency() const { return format_.sampleRate; }

    // Plays from the play cursor. A buffer played once stops at its end and
    // its play cursor goes back to the start, so playing it again replays it.
    void Play(bool loop);
    // Stops where it is; the play cursor stays.
    void Stop();
    SoundStatus Status() const;
    SoundPositions Positions() const;
    // Moves the play cursor to `offset` bytes, rounded down to a whole frame;
    // false (nothing changes) when the offset is past the end.
    bool SetCurrentPosition(std::size_t offset);

    // Clamped to kSoundVolumeMin..kSoundVolumeMax; gain = 10^(volume / 2000).
    void SetVolume(int volume);
    int Volume() const;
    // Clamped to kSoundPanLeft..kSoundPanRight; a pan attenuates the
    // opposite channel by its amount and leaves its own side at full level.
    void SetPan(int pan);
    int Pan() const;

    // Locks `bytes` bytes from `offset`, wrapping to the start. The pieces
    // hold the current samples; Unlock makes what was written there audible.
    // False when the region is empty, larger than the buffer, starts past its
    // end, or the buffer is already locked.
    bool Lock(std::size_t offset, std::size_t bytes, SoundLock& lock);
    void Unlock();

    // A new stopped buffer that plays the same sample block: a write through
    // either one is heard from both. It starts with this one's volume and pan.
    HeapUnique<SoundBuffer> Duplicate() const;

private:
    friend class SoundMixer;

    void MixInto(float* sums, int frames);
    template <int Channels, typename Sample>
    void MixFrames(const Sample* samples, float* sums, int frames);
    // Wraps a looping buffer at its end; stops and rewinds any other.
    void PassEnd();
    void ApplyGains();
    std::uint8_t* Bytes() const { return reinterpret_cast<std::uint8_t*>(block_->data()); }

    const std::shared_ptr<SoundMixer::Shared> shared_;
    const SoundFormat format_;
    const std::size_t bytes_;
    const std::size_t frames_;
    // Frames advanced per output frame, 32.32 fixed point.
    const std::uint64_t step_;

    // Guarded by the mixer's mutex.
    std::shared_ptr<Block> block_;  // samples in bytes_ bytes; shared by duplicates
    std::uint64_t position_ = 0;    // frames, 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    int volume_ = 0;
    int pan_ = 0;
    float leftGain_ = 1.0F;
    float rightGain_ = 1.0F;
    bool locked_ = false;
    std::size_t lockOffset_ = 0;

    // The locked copy; only the thread holding the lock touches it.
    HeapVector<std::uint8_t> staging_;
};
