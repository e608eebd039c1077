// The WAV reader: a whole file's bytes in, the sound's format and its sample
// bytes out. Only what the mixer plays is accepted: PCM, 8 or 16 bits, 1 or
// 2 channels. It never writes to the log.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/SoundMixer.h"

struct WavSound {
    SoundFormat format;
    // Whole frames, inside the bytes that were parsed.
    std::span<const std::uint8_t> samples;
};

// On failure returns false, leaves `sound` empty and puts the reason into `error`.
bool ParseWavFile(std::span<const std::uint8_t> file, WavSound& sound, std::string& error);
