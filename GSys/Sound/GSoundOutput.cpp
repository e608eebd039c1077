#include "GSys/Sound/GSoundOutput.h"
#include "GSys/Core/GMem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

GSoundOutput& GSoundOutput::Instance()
{
    static GSoundOutput output;
    return output;
}

void GSoundOutput::SetDeviceFactory(GSoundDeviceFactory factory)
{
    factory_ = std::move(factory);
}

GUnique<AudioDevice> GSoundOutput::MakeDevice(SoundMixer& mixer) const
{
    if (factory_)
        return factory_(mixer);
    const char* choice = std::getenv(kDeviceVariable);
    if (!choice || !*choice || std::strcmp(choice, "sdl") == 0)
        return OpenSdlAudioDevice(mixer);
    if (std::strcmp(choice, "null") == 0)
        return G_MAKE_UNIQUE(NullAudioDevice, mixer, NullAudioDevice::Pace::RealTime);
    return nullptr;
}

bool GSoundOutput::Open()
{
    Close();
    mixer_ = G_MAKE_UNIQUE(SoundMixer);
    device_ = MakeDevice(*mixer_);
    if (!device_)
        mixer_.reset();
    return IsOpen();
}

void GSoundOutput::Close()
{
    device_.reset();
    mixer_.reset();
}

std::string GSoundOutput::DeviceName() const
{
    return device_ ? device_->Name() : std::string();
}

int GSound_EffectLevel(int volume, double master)
{
    const double x = volume * master;
    return x < 5.0 ? kSoundVolumeMin : static_cast<int>(std::trunc((1.0 - x * 0.01) * -5000.0));
}

int GSound_MusicLevel(double volume)
{
    return volume < 0.05 ? kSoundVolumeMin : static_cast<int>(std::trunc((1.0 - volume) * -5000.0));
}

int GSound_PanLevel(int pan)
{
    return pan * 100;
}
