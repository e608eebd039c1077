// Where the engine's sound goes: one software mixer and the audio device that
// plays it. Closed, there is no mixer and every sound stays silent. Also the
// level formulas that turn the engine's volumes and pans into the mixer's
// hundredths of a decibel.
#pragma once

#include "GSys/Core/GMem.h"

#include <functional>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/SoundMixer.h"

// Makes the device that plays `mixer`; null when there is none to open.
using GSoundDeviceFactory = std::function<GUnique<AudioDevice>(SoundMixer& mixer)>;

class GSoundOutput {
public:
    // The environment variable that chooses the device: unset or "sdl" the
    // sound card through SDL, "null" a device that plays nowhere at the real
    // pace, "off" none at all (the sound system stays silent).
    static constexpr const char* kDeviceVariable = "KRE_SOUND_DEVICE";

    static GSoundOutput& Instance();

    // Replaces the choice by the environment (tests install a device that
    // writes a WAV file); null goes back to it. Used by the next Open.
    void SetDeviceFactory(GSoundDeviceFactory factory);

    // Makes the mixer and opens its device. False, with the output closed,
    // when there is no device.
    bool Open();
    // Stops the device, then drops the mixer. Buffers made by the mixer stay
    // valid but are no longer heard.
    void Close();
    bool IsOpen() const { return device_ != nullptr; }
    // Null while closed.
    SoundMixer* Mixer() const { return device_ ? mixer_.get() : nullptr; }
    // The device's name, for the log; empty while closed.
    std::string DeviceName() const;

private:
    GUnique<AudioDevice> MakeDevice(SoundMixer& mixer) const;

    GSoundDeviceFactory factory_;
    // The device pulls from the mixer: it goes first.
    GUnique<SoundMixer> mixer_;
    GUnique<AudioDevice> device_;
};

// An effect at `volume` (0..100) under the effects master `master` (0..1):
// silent below 5 on the 0..100 scale, otherwise -50 dB at 0 rising to 0 dB at 100.
int GSound_EffectLevel(int volume, double master);
// A music channel at `volume` x the music master (both 0..1): silent below
// 0.05, otherwise -50 dB at 0 rising to 0 dB at 1.
int GSound_MusicLevel(double volume);
// A pan of -100 (left) .. 100 (right) in the mixer's units.
int GSound_PanLevel(int pan);
