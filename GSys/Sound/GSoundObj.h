// A sound effect held in one mixer buffer. The same object serves as a voice
// of the effect pool and as a "GSnd" entry of the resource cache; its name is
// the path of the WAV file it plays.
#pragma once

#include "GSys/Core/GMem.h"

#include <cstdint>
#include <memory>
#include <string>

#include "GSys/Cache/GCache.h"

class SoundBuffer;

class GSoundObj : public CacheObj {
public:
    static constexpr int kMaxVolume = 100;
    static constexpr int kMaxPan = 100;

    GSoundObj();
    ~GSoundObj() override;

    // Makes the buffer from the WAV file named by the path up to its first
    // ':' (so "a.wav:2" is a second entry for "a.wav"). False, with a logged
    // reason, when the file cannot be read or played; false without a word
    // while the sound system is silent.
    bool Load() override;
    // Stops and drops the buffer.
    void Unload() override;
    const char* GetTypeName() const override { return "GSnd"; }
    // A voice's own name, or the cache path of an entry.
    const GString& GetPath() const override;
    bool IsSound() const override { return true; }

    // Voices: the path they hold. Empty for a free voice.
    void SetName(std::string_view name) { name_ = name; }
    // Plays a copy of `source`'s buffer that shares its samples.
    void Share(const GSoundObj& source);

    bool HasBuffer() const { return buffer_ != nullptr; }
    bool IsPlaying() const;
    // Applies the volume and pan, plays from the play cursor and stamps the
    // start with `now` (milliseconds).
    void Start(bool loop, double effectsMaster, std::uint32_t now);
    // Stops and rewinds.
    void Stop();
    // Stored, clamped to 0..100 and -100..100, and applied.
    void SetVolume(int volume, double effectsMaster);
    void SetPan(int pan);
    void ApplyVolume(double effectsMaster);

    int Volume() const { return volume_; }
    int Pan() const { return pan_; }
    // Milliseconds at the last start; 0 before the first.
    std::uint32_t Started() const { return started_; }
    // The mixer's buffer, for checks; null when not loaded.
    const SoundBuffer* Buffer() const { return buffer_.get(); }

private:
    GString name_;
    std::uint32_t started_ = 0;
    int volume_ = kMaxVolume;
    int pan_ = 0;
    GUnique<SoundBuffer> buffer_;
};
