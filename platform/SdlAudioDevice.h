// The sound card through SDL2's audio subsystem (nothing else of SDL). SDL
// calls the mixer from its own audio thread; opened by OpenSdlAudioDevice.
#pragma once

#include <cstdint>
#include <string>

#include "platform/AudioDevice.h"

class SdlAudioDevice : public AudioDevice {
public:
    // `device` is an open, paused SDL audio device that calls `mixer`.
    explicit SdlAudioDevice(std::uint32_t device);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::string Name() const override;

private:
    std::uint32_t device_;  // an SDL_AudioDeviceID
};
