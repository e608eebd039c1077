// Any bytes as a WAV file: read as whole frames of a playable format lying
// inside the bytes, or refused with a reason and nothing kept; and what is
// read loads into a mixer buffer.
#include <cstdint>
#include <string>

#include "platform/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    WavSound sound;
    std::string error;
    if (!ParseWavFile({data, size}, sound, error)) {
        if (error.empty() || !sound.samples.empty())
            __builtin_trap();
        return 0;
    }
    const std::size_t frame = static_cast<std::size_t>(sound.format.BlockAlign());
    if (!SoundFormat_Playable(sound.format) || sound.samples.empty() || sound.samples.size() % frame != 0 ||
        sound.samples.data() < data || sound.samples.data() + sound.samples.size() > data + size)
        __builtin_trap();
    SoundMixer mixer;
    if (!mixer.CreateBuffer(sound.format, sound.samples.size()))
        __builtin_trap();
    return 0;
}
