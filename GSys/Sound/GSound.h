// The sound system: effects fired and forgotten through a pool of voices,
// cached sounds adjusted by handle, and three music channels. Until Init has
// found an audio device (and after Release) it is silent: every operation
// does nothing and no music plays.
#pragma once

#include "GSys/Core/GMem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "GSys/Sound/GSoundOutput.h"

class GMusicPlayer;
class GSoundObj;

class GSound {
public:
    static constexpr int kVoices = 30;
    static constexpr int kChannels = 3;
    static constexpr int kMaxVolume = 100;
    static constexpr int kMaxPan = 100;

    static GSound& Instance();

    GSound();
    ~GSound();
    GSound(const GSound&) = delete;
    GSound& operator=(const GSound&) = delete;

    // Opens the audio device and makes the voices and the music channels;
    // both master volumes go back to full. Without a device the system stays
    // silent (a note goes to standard error). Throws Exception when a music
    // channel's worker cannot start; the system is silent then.
    void Init();
    // Frees the voices and the music channels and closes the device. Cached
    // sounds let go of their buffers and load again on their next use.
    void Reset();
    bool IsOpen() const { return GSoundOutput::Instance().IsOpen(); }

    // Which device Init opens; see GSoundOutput.
    void SetDeviceFactory(GSoundDeviceFactory factory);
    // The millisecond clock that stamps voice starts; the system time unless
    // a test sets one.
    void SetClock(std::function<std::uint32_t()> clock);

    // Plays the WAV file of that effect name through the pool, at `volume`
    // (0..100) and `pan` (-100..100), once.
    void PlaySound(const std::string& name, int volume, int pan);
    // Both 0..100; applied at once to every cached sound and open channel.
    void SetVolumes(int effects, int music);
    double EffectsVolume() const { return effectsVolume_; }
    double MusicVolume() const { return musicVolume_; }

    // A cached sound: played from its play cursor with its stored volume and
    // pan, looping or once; its volume stored and applied.
    void Play(GSoundObj& sound, bool loop) const;
    void SetVolume(GSoundObj& sound, int volume) const;

    // Channels 0..2; any other is ignored (IsMusicPlaying answers false).
    // Exceptions of a stream that cannot be played come out of PlayMusic.
    void PlayMusic(int channel, const std::string& name, bool loop);
    bool IsMusicPlaying(int channel) const;
    void SetMusicVolume(int channel, int volume);
    void SetMusicPan(int channel, int pan);
    void PauseMusic(int channel);
    void ContinueMusic(int channel);

    // Null while silent or out of range.
    GSoundObj* Voice(int index) const;
    GMusicPlayer* Channel(int channel) const;
    static bool IsChannel(int channel) { return channel >= 0 && channel < kChannels; }

private:
    std::uint32_t Now() const;
    // The voice that takes a new sound: a free one, else the idle one started
    // longest ago, else the one started longest ago.
    GSoundObj* PickVoice() const;
    void ApplyToCachedSounds() const;

    float effectsVolume_ = 1.0F;
    float musicVolume_ = 1.0F;
    std::array<GUnique<GSoundObj>, kVoices> voices_;
    std::array<GUnique<GMusicPlayer>, kChannels> channels_;
    std::function<std::uint32_t()> clock_;
};
