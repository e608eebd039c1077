// Sounds: a few effects and a line of "speech" synthesised as 16-bit mono
// ".wav", and a short music loop encoded as Ogg Vorbis with libvorbisenc.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Generator.h"
#include "Image.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A repeatable noise source in -1..1.
double Noise(unsigned& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / (1 << 23) - 1.0;
}

std::vector<float> Synth(double seconds, const std::function<double(double, unsigned&)>& at)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * kRate));
    unsigned state = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(std::clamp(at(static_cast<double>(i) / kRate, state), -1.0, 1.0));
    return samples;
}

std::string WavBytes(const std::vector<float>& samples)
{
    const auto data = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    PutLE<std::uint32_t>(out, 36 + data);
    out += "WAVEfmt ";
    PutLE<std::uint32_t>(out, 16);
    PutLE<std::uint16_t>(out, 1);  // PCM
    PutLE<std::uint16_t>(out, 1);  // mono
    PutLE<std::uint32_t>(out, kRate);
    PutLE<std::uint32_t>(out, kRate * 2);
    PutLE<std::uint16_t>(out, 2);
    PutLE<std::uint16_t>(out, 16);
    out += "data";
    PutLE<std::uint32_t>(out, data);
    for (float s : samples)
        PutLE<std::int16_t>(out, static_cast<std::int16_t>(std::lround(s * 32000)));
    return out;
}

}  // namespace

void MakeSounds(const fs::path& tree)
{
    // A footstep: a short thump of filtered noise.
    WriteFile(tree / "data/sound/step.wav", WavBytes(Synth(0.12, [](double t, unsigned& s) {
                  return 0.8 * Noise(s) * std::exp(-t * 60) + 0.5 * std::sin(2 * kPi * 90 * t) * std::exp(-t * 40);
              })));
    // A click for the menu: a quick falling tone.
    WriteFile(tree / "data/sound/click.wav", WavBytes(Synth(0.08, [](double t, unsigned&) {
                  return 0.6 * std::sin(2 * kPi * (1200 - 6000 * t) * t) * std::exp(-t * 50);
              })));
    // A bell for a zone entered: two inharmonic partials that ring out.
    WriteFile(tree / "data/sound/bell.wav", WavBytes(Synth(1.2, [](double t, unsigned&) {
                  return 0.4 * (std::sin(2 * kPi * 880 * t) + 0.5 * std::sin(2 * kPi * 2410 * t)) * std::exp(-t * 3);
              })));
    // Rain: soft noise with random drops, two seconds to loop.
    WriteFile(tree / "data/sound/rain.wav", WavBytes(Synth(2.0, [](double t, unsigned& s) {
                  const double drop = std::fmod(t * 13.0, 1.0) < 0.01 ? 0.5 : 0.0;
                  return 0.25 * Noise(s) + drop * Noise(s);
              })));
    // A greeting in "speech": a voice-like buzz with a moving formant.
    WriteFile(tree / "speech/greeting.wav", WavBytes(Synth(0.8, [](double t, unsigned&) {
                  const double pitch = 140 + 30 * std::sin(2 * kPi * 2 * t);
                  const double formant = 600 + 400 * std::sin(2 * kPi * 3 * t);
                  const double voice = std::sin(2 * kPi * pitch * t) * (0.6 + 0.4 * std::sin(2 * kPi * formant * t));
                  return 0.5 * voice * std::min(1.0, 10 * t) * std::min(1.0, 10 * (0.8 - t));
              })));
}

namespace {

// Sixteen notes of the A minor pentatonic over a drone, as Ogg Vorbis.
std::string Tune(const char* title, const std::vector<int>& melody, double beat, double drone)
{
    const double notes[] = {220.0, 261.63, 293.66, 329.63, 392.0, 440.0};
    const std::vector<float> samples = Synth(beat * static_cast<double>(melody.size()), [&](double t, unsigned&) {
        const auto n = static_cast<std::size_t>(t / beat) % melody.size();
        const double in = std::fmod(t, beat);
        const double f = notes[melody[n]];
        const double tone = std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t);
        return 0.35 * tone * std::exp(-in * 4) + 0.15 * std::sin(2 * kPi * drone * t);
    });

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, kRate, 0.3f) != 0)
        throw std::runtime_error("the Vorbis encoder refused its settings");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 2002);

    std::string out;
    ogg_page page;
    auto pages = [&](bool flush) {
        while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
        }
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    pages(true);

    constexpr std::size_t kChunk = 1024;
    for (std::size_t at = 0;; at += kChunk) {
        const std::size_t n = std::min(kChunk, samples.size() - std::min(at, samples.size()));
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at),
                      samples.begin() + static_cast<std::ptrdiff_t>(at + n), buffer[0]);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0 marks the end
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                pages(false);
            }
        }
        if (n == 0)
            break;
    }
    pages(true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

}  // namespace

void MakeMusic(const fs::path& tree)
{
    // One tune a level; the game cross-fades between them on two channels.
    WriteFile(tree / "data/music/village.ogg",
              Tune("Village Theme", {0, 2, 3, 5, 4, 3, 2, 1, 0, 3, 4, 5, 3, 2, 1, 0}, 0.375, 110));
    WriteFile(tree / "data/music/forest.ogg",
              Tune("Forest Theme", {5, 4, 2, 1, 2, 0, 1, 2, 3, 2, 0, 1, 0, 2, 1, 0}, 0.5, 82.5));
}
