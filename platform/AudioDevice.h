// Where the mixer's output goes: the sound card through SDL, nowhere (tests,
// the script runner), or a WAV file (tests that listen to what was played).
// A device pulls 44,100 Hz stereo 16-bit frames from one mixer; the mixer
// must outlive it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Heap.h"
#include "platform/SoundMixer.h"

class AudioDevice {
public:
    // Stops pulling from the mixer before it returns.
    virtual ~AudioDevice() = default;
    // Which output plays, for the log.
    virtual std::string Name() const = 0;
};

// Plays nowhere. With Pace::RealTime a thread of its own takes frames from
// the mixer at 44,100 a second, so cursors and streams move as on a sound
// card; with Pace::Manual only Pump moves them.
class NullAudioDevice : public AudioDevice {
public:
    enum class Pace { RealTime, Manual };

    NullAudioDevice(SoundMixer& mixer, Pace pace);
    ~NullAudioDevice() override;
    std::string Name() const override { return "none"; }

    // Takes `frames` frames from the mixer now and drops them.
    void Pump(int frames);
    // Frames taken so far, by the thread and by Pump.
    std::uint64_t FramesPlayed() const;

private:
    void Run();

    SoundMixer& mixer_;
    mutable std::mutex mutex_;  // guards played_ and stopping_
    std::condition_variable wake_;
    std::uint64_t played_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// Writes what the mixer plays into a WAV file, as much as Pump asks for. The
// file is a complete WAV after every Pump.
class WavFileAudioDevice : public AudioDevice {
    // Only OpenWavFileAudioDevice makes one; HeapMake passes its key on.
    class Key {
        friend HeapUnique<WavFileAudioDevice> OpenWavFileAudioDevice(SoundMixer&, const std::string&);
        Key() = default;
    };

public:
    WavFileAudioDevice(Key, SoundMixer& mixer, std::FILE* file, std::string_view path);
    ~WavFileAudioDevice() override;
    std::string Name() const override { return "WAV file " + path_; }

    // False when the file could not be written; nothing more is written then.
    bool Pump(int frames);
    std::uint64_t FramesPlayed() const { return played_; }

private:
    friend HeapUnique<WavFileAudioDevice> OpenWavFileAudioDevice(SoundMixer&, const std::string&);
    bool WriteHeader();

    SoundMixer& mixer_;
    std::FILE* file_;
    const HeapString path_;
    std::uint64_t played_ = 0;
    bool failed_ = false;
    HeapVector<std::int16_t> frames_;
};

// The sound card through SDL2's audio, opened in the mixer's format with the
// driver SDL chooses (SDL_AUDIODRIVER=dummy plays silently, =disk records).
// Null when SDL has no device to open: the caller stays silent.
HeapUnique<AudioDevice> OpenSdlAudioDevice(SoundMixer& mixer);
// Null when the file cannot be created.
HeapUnique<WavFileAudioDevice> OpenWavFileAudioDevice(SoundMixer& mixer, const std::string& path);
