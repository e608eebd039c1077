// A started engine whose sound system plays into a WAV file that the test
// moves on by hand and listens to, on a voice clock the test sets; and WAV
// files made to order, well formed or not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Cache/GCache.h"
#include "GSys/Sound/GMusicPlayer.h"
#include "GSys/Sound/GSound.h"
#include "GSys/Sound/GSoundObj.h"
#include "platform/AudioDevice.h"

namespace sound_fixture {

using Bytes = std::vector<std::uint8_t>;

inline void PutLe(Bytes& to, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One chunk; `declared` replaces the size written in its header.
inline Bytes Chunk(const char* id, const Bytes& body, std::optional<std::uint32_t> declared = {})
{
    Bytes out(id, id + 4);
    PutLe(out, declared.value_or(static_cast<std::uint32_t>(body.size())), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

inline Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    return Chunk("RIFF", body);
}

// A PCM "fmt " body of `bytes` bytes (16 normally, 14 leaves out the bits).
inline Bytes Format(int channels, int rate, int bits, std::size_t bytes = 16)
{
    Bytes out;
    PutLe(out, 1, 2);
    PutLe(out, static_cast<std::uint32_t>(channels), 2);
    PutLe(out, static_cast<std::uint32_t>(rate), 4);
    PutLe(out, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    PutLe(out, static_cast<std::uint32_t>(channels * bits / 8), 2);
    PutLe(out, static_cast<std::uint32_t>(bits), 2);
    out.resize(bytes);
    return out;
}

// 16-bit samples, interleaved.
inline Bytes Samples(const std::vector<std::int16_t>& samples)
{
    Bytes out;
    for (std::int16_t s : samples)
        PutLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// A mono 44,100 Hz file of `frames` frames all at `level`: mixed at full
// volume it comes out as `level` on both sides.
inline Bytes Constant(int frames, std::int16_t level = 1000)
{
    return Riff({Chunk("fmt ", Format(1, 44100, 16)),
                 Chunk("data", Samples(std::vector<std::int16_t>(static_cast<std::size_t>(frames), level)))});
}

}  // namespace sound_fixture

class SoundFixture : public EngineFixture {
protected:
    static constexpr const char* kRecording = "played.wav";

    void SetUp() override
    {
        EngineFixture::SetUp();
        GSound::Instance().SetDeviceFactory([this](SoundMixer& mixer) -> HeapUnique<AudioDevice> {
            auto device = OpenWavFileAudioDevice(mixer, kRecording);
            device_ = device.get();
            return device;
        });
        GSound::Instance().SetClock([this] { return clock_; });
    }

    void TearDown() override
    {
        // The engine's shut-down releases the sound system and its device.
        EngineFixture::TearDown();
        device_ = nullptr;
        GSound::Instance().SetDeviceFactory(nullptr);
        GSound::Instance().SetClock(nullptr);
    }

    void Init()
    {
        ASSERT_EQ(LuaDoString("GS_Init(0)"), 0);
        ASSERT_TRUE(GSound::Instance().IsOpen());
    }

    static void WriteFile(const std::string& path, const sound_fixture::Bytes& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
    }

    // Plays `frames` frames into the recording, the music channels fed after
    // every step, as their workers would.
    void Play(int frames)
    {
        ASSERT_NE(device_, nullptr);
        for (int done = 0; done < frames;) {
            const int step = std::min(kStep, frames - done);
            ASSERT_TRUE(device_->Pump(step));
            done += step;
            for (int channel = 0; channel < GSound::kChannels; ++channel)
                if (GMusicPlayer* player = GSound::Instance().Channel(channel))
                    player->Fill();
        }
    }

    // Everything played so far: left and right interleaved.
    static std::vector<std::int16_t> Recorded()
    {
        std::ifstream file(kRecording, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        std::vector<std::int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[44 + 2 * i]) |
                                                   static_cast<std::uint8_t>(bytes[45 + 2 * i]) << 8);
        return samples;
    }

    // The recorded frames from `first` on (`count` of them, or all).
    static std::vector<std::int16_t> RecordedFrames(std::size_t first, std::size_t count = SIZE_MAX)
    {
        const std::vector<std::int16_t> all = Recorded();
        const std::size_t from = std::min(all.size(), first * 2);
        const std::size_t to = count == SIZE_MAX ? all.size() : std::min(all.size(), from + count * 2);
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to)};
    }

    // Frames played into the recording so far.
    std::size_t Played() const { return static_cast<std::size_t>(device_->FramesPlayed()); }

    // Every one of `count` recorded frames from `first` on is (left, right),
    // give or take `slack`.
    static void ExpectFrames(std::size_t first, std::size_t count, int left, int right, int slack = 0)
    {
        const std::vector<std::int16_t> frames = RecordedFrames(first, count);
        ASSERT_EQ(frames.size(), count * 2) << "frames " << first << " on were not played";
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_NEAR(frames[2 * i], left, slack) << "left of frame " << first + i;
            ASSERT_NEAR(frames[2 * i + 1], right, slack) << "right of frame " << first + i;
        }
    }

    static double Number(const std::string& expression)
    {
        EXPECT_EQ(LuaDoString("tmp = %s", expression.c_str()), 0) << expression;
        return LuaGetNumber("tmp");
    }

    static GSoundObj* Cached(int handle)
    {
        CacheObj* entry = GCache::Instance().Peek(handle);
        return entry && entry->IsSound() ? static_cast<GSoundObj*>(entry) : nullptr;
    }

    // Frames moved between the music channels' refills: well inside their buffers.
    static constexpr int kStep = 1024;

    WavFileAudioDevice* device_ = nullptr;
    std::uint32_t clock_ = 1000;
};
