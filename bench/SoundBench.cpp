// Sound, beside peers doing the same work in the same run: decoding three
// minutes of Ogg Vorbis music (made here with libvorbisenc) with OggStream
// beside libvorbisfile's ov_read, both reading the file through stdio; and
// mixing 30 voices and 3 music streams into one second of output beside
// SDL2's SDL_MixAudioFormat adding the same 33 streams. Each mixing run is
// one second of output, so its time per iteration is its fraction of real
// time (the "of_real_time" counter). Last, the delay from a script's
// GS_Sound to the effect's first frame taken by SDL's audio device, beside a
// bare mixer buffer started on the same kind of device (the limit: the
// device's own period).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include "GSys/GSys.h"
#include "GSys/Lua/GLua.h"
#include "GSys/Sound/GSound.h"
#include "GSys/Sound/GSoundObj.h"
#include "platform/AudioDevice.h"
#include "platform/OggStream.h"
#include "platform/SoundMixer.h"
#include "Ratio.h"

namespace {

constexpr int kMusicRate = 44100;
constexpr int kMusicSeconds = 180;
constexpr std::size_t kDecodePiece = 4096;  // what the music feeder asks for at a time
constexpr int kVoices = 30;
constexpr int kStreams = 3;
constexpr int kDeviceFrames = 1024;  // one audio callback's worth
// Sources a little longer than a second, so a second of output never wraps.
constexpr int kSourceFrames = SoundMixer::kRate + kDeviceFrames * 2;

void WritePages(ogg_stream_state& stream, std::FILE* file, bool flush)
{
    ogg_page page;
    while ((flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) == 1) {
        std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), file);
        std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), file);
    }
}

void Analyse(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream)
{
    ogg_packet packet;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            ogg_stream_packetin(&stream, &packet);
    }
}

// Two slowly detuned chords with a tremolo: spectra like music's, not silence.
void Compose(float** planes, int first, int count)
{
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / kMusicRate;
        const double tremolo = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.3 * t);
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (const double f : {220.0, 277.2, 329.6, 440.0})
                sum += std::sin(2 * std::numbers::pi * (f * (1 + 0.01 * c) + t * 0.5) * t);
            planes[c][i] = static_cast<float>(0.2 * tremolo * sum);
        }
    }
}

void EncodeMusic(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 2, kMusicRate, 0.4F);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers)
        ogg_stream_packetin(&stream, &header);
    WritePages(stream, file, true);
    const int total = kMusicRate * kMusicSeconds;
    for (int done = 0; done < total; done += 4096) {
        const int count = std::min(4096, total - done);
        Compose(vorbis_analysis_buffer(&dsp, count), done, count);
        vorbis_analysis_wrote(&dsp, count);
        Analyse(dsp, block, stream);
        WritePages(stream, file, false);
    }
    vorbis_analysis_wrote(&dsp, 0);
    Analyse(dsp, block, stream);
    WritePages(stream, file, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    std::fclose(file);
}

// The three minutes of music in /tmp, made on first use, removed at exit.
class MusicFile {
public:
    static const std::string& Path()
    {
        static const MusicFile file;
        return file.path_;
    }

private:
    MusicFile() : path_("/tmp/kre_sound_bench_" + std::to_string(::getpid()) + ".ogg") { EncodeMusic(path_); }
    ~MusicFile() { std::remove(path_.c_str()); }
    std::string path_;
};

OggSource FileSource(std::FILE* file)
{
    return {[file](std::uint8_t* into, std::size_t bytes) { return std::fread(into, 1, bytes, file); },
            [file] { return std::fseek(file, 0, SEEK_SET) == 0; }};
}

void SetDecodeCounters(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(state.iterations()) * kMusicSeconds,
                                                       benchmark::Counter::kIsRate);
}

void OggStreamDecode(benchmark::State& state)
{
    const std::string& path = MusicFile::Path();
    std::vector<std::uint8_t> piece(kDecodePiece);
    std::size_t total = 0;
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        OggStream stream;
        std::string error;
        if (!stream.Open(FileSource(file), error)) {
            state.SkipWithError(error.c_str());
            std::fclose(file);
            break;
        }
        while (const std::size_t got = stream.Decode(piece.data(), piece.size()))
            total += got;
        stream.Close();
        std::fclose(file);
    }
    SetDecodeCounters(state, total);
}

void VorbisfileDecode(benchmark::State& state)
{
    const std::string& path = MusicFile::Path();
    std::vector<char> piece(kDecodePiece);
    std::size_t total = 0;
    for (auto _ : state) {
        OggVorbis_File file;
        if (ov_fopen(path.c_str(), &file) != 0) {
            state.SkipWithError("ov_fopen failed");
            break;
        }
        int section = 0;
        long got = 0;
        while ((got = ov_read(&file, piece.data(), static_cast<int>(piece.size()), 0, 2, 1, &section)) > 0)
            total += static_cast<std::size_t>(got);
        ov_clear(&file);
    }
    SetDecodeCounters(state, total);
}

// 33 sources of 44,100 Hz stereo 16-bit: distinct tones at distinct levels.
std::vector<std::vector<std::int16_t>> Sources()
{
    std::vector<std::vector<std::int16_t>> sources(kVoices + kStreams);
    for (std::size_t s = 0; s < sources.size(); ++s) {
        for (int i = 0; i < kSourceFrames; ++i) {
            const double v = std::sin(2 * std::numbers::pi * (200.0 + 37.0 * static_cast<double>(s)) * i / SoundMixer::kRate);
            sources[s].push_back(static_cast<std::int16_t>(12000 * v));
            sources[s].push_back(static_cast<std::int16_t>(9000 * v));
        }
    }
    return sources;
}

HeapUnique<SoundBuffer> Playing(SoundMixer& mixer, const SoundFormat& format, const std::vector<std::int16_t>& samples,
                                     int index)
{
    const std::size_t bytes = samples.size() * 2;
    auto buffer = mixer.CreateBuffer(format, bytes);
    SoundLock lock;
    buffer->Lock(0, bytes, lock);
    std::memcpy(lock.first, samples.data(), lock.firstBytes);
    buffer->Unlock();
    buffer->SetVolume(-100 * (index % 20));
    buffer->SetPan(500 * (index % 9) - 2000);
    buffer->Play(true);
    return buffer;
}

// One second of output, a callback's worth at a time.
void MixSecond(benchmark::State& state, SoundMixer& mixer)
{
    std::vector<std::int16_t> out(static_cast<std::size_t>(kDeviceFrames) * 2);
    for (auto _ : state) {
        for (int done = 0; done < SoundMixer::kRate; done += kDeviceFrames) {
            mixer.Mix(out.data(), std::min(kDeviceFrames, SoundMixer::kRate - done));
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["of_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void MixVoices(benchmark::State& state)
{
    const auto sources = Sources();
    SoundMixer mixer;
    std::vector<HeapUnique<SoundBuffer>> buffers;
    for (std::size_t s = 0; s < sources.size(); ++s)
        buffers.push_back(Playing(mixer, {2, 16, SoundMixer::kRate}, sources[s], static_cast<int>(s)));
    MixSecond(state, mixer);
}

// The game's usual case: effects recorded at 22,050 Hz mono, resampled.
void MixGameVoices(benchmark::State& state)
{
    const auto sources = Sources();
    SoundMixer mixer;
    std::vector<HeapUnique<SoundBuffer>> buffers;
    for (int s = 0; s < kVoices + kStreams; ++s) {
        if (s < kStreams) {
            buffers.push_back(Playing(mixer, {2, 16, SoundMixer::kRate}, sources[static_cast<std::size_t>(s)], s));
            continue;
        }
        // The left channel of the first half-second, as one second of mono.
        std::vector<std::int16_t> mono;
        for (int i = 0; i < 22050; ++i)
            mono.push_back(sources[static_cast<std::size_t>(s)][static_cast<std::size_t>(i) * 2]);
        buffers.push_back(Playing(mixer, {1, 16, 22050}, mono, s));
    }
    MixSecond(state, mixer);
}

void SdlMixAudioFormat(benchmark::State& state)
{
    const auto sources = Sources();
    const std::size_t chunkBytes = static_cast<std::size_t>(kDeviceFrames) * 4;
    std::vector<std::int16_t> out(static_cast<std::size_t>(kDeviceFrames) * 2);
    for (auto _ : state) {
        for (int done = 0; done < SoundMixer::kRate; done += kDeviceFrames) {
            const int frames = std::min(kDeviceFrames, SoundMixer::kRate - done);
            std::memset(out.data(), 0, chunkBytes);
            for (std::size_t s = 0; s < sources.size(); ++s)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                                   reinterpret_cast<const Uint8*>(&sources[s][static_cast<std::size_t>(done) * 2]),
                                   AUDIO_S16LSB, static_cast<Uint32>(frames) * 4, 96);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["of_real_time"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// SDL's silent driver unless another is chosen: it takes the mixer's output
// one device buffer (1,024 frames, 23 ms) at a time, as a sound card does.
void ChooseSdlDriver()
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

// Times `start` until `heard` sees the first frame taken by the device, once
// per iteration. Iterations begin at random points of the device's period,
// so the figure is the mean a game sees; "max_ms" is the worst seen.
void TimeFirstFrame(benchmark::State& state, const std::function<void()>& start, const std::function<bool()>& heard,
                    const std::function<void()>& stop)
{
    using Clock = std::chrono::steady_clock;
    std::minstd_rand random(7);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 23000));
        state.ResumeTiming();
        const Clock::time_point begin = Clock::now();
        start();
        while (!heard())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        stop();
    }
    state.counters["max_ms"] = worst * 1000;
}

// A started engine whose sound system plays through SDL, in a folder holding
// one effect: half a second of a constant level.
struct SoundEngine {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kre_bench_sound_" + std::to_string(::getpid()));

    SoundEngine()
    {
        std::filesystem::create_directories(folder / "data/Sound");
        std::filesystem::current_path(folder);
        const std::uint32_t frames = SoundMixer::kRate / 2;
        const std::uint32_t header[] = {0x46464952, 36 + frames * 2, 0x45564157, 0x20746D66, 16, 0x00010001,
                                        SoundMixer::kRate, SoundMixer::kRate * 2, 0x00100002, 0x61746164, frames * 2};
        std::ofstream file("data/Sound/blip.wav", std::ios::binary);
        file.write(reinterpret_cast<const char*>(header), sizeof header);
        const std::vector<std::int16_t> samples(frames, 1000);
        file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(frames * 2));
        file.close();
        GSys_Start({.packsOptional = true});
        GSys_StartModules();
        LuaDoString("GS_Init(0)");
    }
    ~SoundEngine()
    {
        GSys_Shutdown();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
};

void EffectFirstFrame(benchmark::State& state)
{
    ChooseSdlDriver();
    SoundEngine engine;
    if (!GSound::Instance().IsOpen()) {
        state.SkipWithError("no SDL audio device");
        return;
    }
    // The voice keeps its buffer between starts, as in a game: loaded once here.
    LuaDoString("GS_Sound('blip')");
    GSoundObj* voice = GSound::Instance().Voice(GSound::kVoices - 1);
    voice->Stop();
    TimeFirstFrame(
        state, [] { LuaDoString("GS_Sound('blip')"); }, [voice] { return voice->Buffer()->Positions().play != 0; },
        [voice] { voice->Stop(); });
}

void BufferFirstFrame(benchmark::State& state)
{
    ChooseSdlDriver();
    SoundMixer mixer;
    const HeapUnique<AudioDevice> device = OpenSdlAudioDevice(mixer);
    const HeapUnique<SoundBuffer> buffer = mixer.CreateBuffer({1, 16, SoundMixer::kRate}, SoundMixer::kRate);
    if (!device || !buffer) {
        state.SkipWithError("no SDL audio device");
        return;
    }
    SoundLock lock;
    buffer->Lock(0, buffer->Size(), lock);
    std::fill_n(reinterpret_cast<std::int16_t*>(lock.first), lock.firstBytes / 2, 1000);
    buffer->Unlock();
    TimeFirstFrame(
        state, [&] { buffer->Play(false); }, [&] { return buffer->Positions().play != 0; },
        [&] {
            buffer->Stop();
            buffer->SetCurrentPosition(0);
        });
}

BENCHMARK(OggStreamDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(VorbisfileDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(MixVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(SdlMixAudioFormat)->Unit(benchmark::kMicrosecond);
BENCHMARK(MixGameVoices)->Unit(benchmark::kMicrosecond);
BENCHMARK(EffectFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BufferFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool kRatios = AddBenchRatio("OggStreamDecode", "VorbisfileDecode") &&
                     AddBenchRatio("MixVoices", "SdlMixAudioFormat") &&
                     AddBenchRatio("EffectFirstFrame/manual_time", "BufferFirstFrame/manual_time");

}  // namespace
