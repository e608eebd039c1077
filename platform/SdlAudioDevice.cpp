#include "platform/SdlAudioDevice.h"

#include <SDL.h>

namespace {

// 1,024 frames: about 23 ms between the mixer's runs.
constexpr Uint16 kDeviceFrames = 1024;

void Fill(void* mixer, Uint8* stream, int bytes)
{
    static_cast<SoundMixer*>(mixer)->Mix(reinterpret_cast<std::int16_t*>(stream),
                                         bytes / (SoundMixer::kChannels * 2));
}

}  // namespace

HeapUnique<AudioDevice> OpenSdlAudioDevice(SoundMixer& mixer)
{
    // SDL would turn SIGINT and SIGTERM into quit events nobody reads; the
    // program handles its signals itself. SDL_AUDIODRIVER, when set, chooses
    // the driver here.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return nullptr;
    SDL_AudioSpec want{};
    want.freq = SoundMixer::kRate;
    want.format = AUDIO_S16SYS;
    want.channels = SoundMixer::kChannels;
    want.samples = kDeviceFrames;
    want.callback = Fill;
    want.userdata = &mixer;
    // No changes allowed: SDL converts to whatever the card wants.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto opened = HEAP_MAKE(SdlAudioDevice, device);
    SDL_PauseAudioDevice(device, 0);
    return opened;
}

SdlAudioDevice::SdlAudioDevice(std::uint32_t device) : device_(device) {}

SdlAudioDevice::~SdlAudioDevice()
{
    // Closing waits for a running callback to return.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string SdlAudioDevice::Name() const
{
    const char* driver = SDL_GetCurrentAudioDriver();
    return std::string("SDL ") + (driver ? driver : "audio");
}
