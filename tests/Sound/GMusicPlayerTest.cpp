// Music channels as scripts drive them, heard in a recording of the mixer's
// output: tracks played once or looped, pause and continue, channel volume
// and pan under the music master, files that are not playable, damaged
// tracks logged once, channels that do not exist; and the workers keeping
// tracks going on their own while the main thread changes them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "Sound/OggFixture.h"
#include "Sound/SoundFixture.h"
#include "platform/OggStream.h"

namespace {

using ogg_fixture::Encode;

// A mono 44,100 Hz track: a tone whose loudness rises, so no two stretches
// of it are alike.
ogg_fixture::Bytes Track(int frames)
{
    return Encode(1, 44100, frames, [frames](int f, int) {
        return static_cast<float>(0.8 * (f + 1) / frames * std::sin(f * 0.05));
    });
}

// What the decoder makes of the track, one sample per frame.
std::vector<std::int16_t> Decoded(const ogg_fixture::Bytes& track)
{
    OggStream stream;
    std::string error;
    EXPECT_TRUE(stream.Open(OggMemorySource(track), error)) << error;
    std::vector<std::int16_t> samples;
    std::int16_t piece[1024];
    while (const std::size_t got = stream.Decode(reinterpret_cast<std::uint8_t*>(piece), sizeof piece))
        samples.insert(samples.end(), piece, piece + got / 2);
    return samples;
}

// An Ogg stream whose first packet is not a Vorbis header.
ogg_fixture::Bytes NotVorbis()
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 3);
    unsigned char body[] = "\x7F" "FLAC\x01\x00";
    ogg_packet packet{};
    packet.packet = body;
    packet.bytes = sizeof body;
    packet.b_o_s = 1;
    ogg_stream_packetin(&stream, &packet);
    ogg_fixture::Bytes out;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) == 1)
        ogg_fixture::AppendPage(out, page);
    ogg_stream_clear(&stream);
    return out;
}

class GMusicPlayerTest : public SoundFixture {
protected:
    static void WriteTrack(const std::string& name, const ogg_fixture::Bytes& bytes)
    {
        WriteFile("data/music/" + name + ".ogg", bytes);
    }

    static bool IsPlaying(int channel) { return Number("GS_MusicIsPlaying(" + std::to_string(channel) + ")") == 1; }

    // The recording from frame `first` on holds `samples` on both sides at
    // the gain of `level` hundredths of a decibel.
    static void ExpectMusic(std::size_t first, const std::vector<std::int16_t>& samples, int level = 0)
    {
        const double gain = std::pow(10.0, level / 2000.0);
        const std::vector<std::int16_t> frames = RecordedFrames(first, samples.size());
        ASSERT_EQ(frames.size(), samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double heard = samples[i] * gain;
            // The mixer truncates its sums toward zero.
            ASSERT_NEAR(frames[2 * i], heard, 1.01) << "frame " << first + i;
            ASSERT_NEAR(frames[2 * i + 1], heard, 1.01) << "frame " << first + i;
        }
    }
};

// Only a loop argument of 1 (or none) loops; a looping track starts again
// right after its last sample, one played once stops there.
TEST_F(GMusicPlayerTest, ATrackLoopsOrEndsAndStops)
{
    const struct {
        const char* name;
        const char* loop;
        int frames;
        bool loops;
    } cases[] = {
        {"no argument, shorter than the buffer", "", 4000, true},
        {"1, longer than the buffer", ", 1", 23000, true},
        {"0, shorter than the buffer", ", 0", 4000, false},
        {"0, longer than the buffer", ", 0", 23000, false},
        {"2", ", 2", 23000, false},
    };
    Init();
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto track = Track(c.frames);
        const std::string name = "song" + std::to_string(number++);
        WriteTrack(name, track);
        const std::vector<std::int16_t> samples = Decoded(track);
        ASSERT_GT(samples.size(), static_cast<std::size_t>(c.frames / 2));
        Play(300);
        const std::size_t start = Played();
        ASSERT_EQ(LuaDoString("GS_Music(1, '%s'%s)", name.c_str(), c.loop), 0);
        EXPECT_TRUE(IsPlaying(1));
        Play(static_cast<int>(2 * samples.size() + 3000));
        ExpectMusic(start, samples);
        if (c.loops) {
            ExpectMusic(start + samples.size(), samples);
            EXPECT_TRUE(IsPlaying(1));
        } else {
            ExpectFrames(start + samples.size(), samples.size() + 3000, 0, 0);
            EXPECT_FALSE(IsPlaying(1));
            EXPECT_FALSE(GSound::Instance().Channel(1)->IsPlaying());
            EXPECT_TRUE(GSound::Instance().Channel(1)->IsOpen());
        }
    }
}

TEST_F(GMusicPlayerTest, PauseAndContinueKeepTheTracksPlace)
{
    const auto track = Track(30000);
    WriteTrack("long", track);
    const std::vector<std::int16_t> samples = Decoded(track);
    Init();
    ASSERT_EQ(LuaDoString("GS_Music(0, 'long', 0)"), 0);
    Play(5000);
    ASSERT_EQ(LuaDoString("GS_MusicPause(0)"), 0);
    EXPECT_FALSE(IsPlaying(0));
    Play(4000);
    ASSERT_EQ(LuaDoString("GS_MusicContinue(0)"), 0);
    EXPECT_TRUE(IsPlaying(0));
    Play(12000);
    ExpectMusic(0, {samples.begin(), samples.begin() + 5000});
    ExpectFrames(5000, 4000, 0, 0);
    ExpectMusic(9000, {samples.begin() + 5000, samples.begin() + 17000});
}

// The channel's level is its own volume times the music master, both 0..100
// and clamped: silent below 0.05, otherwise -50 dB at 0 rising to 0 dB at 1.
TEST_F(GMusicPlayerTest, ChannelVolumeAndPanUnderTheMusicMaster)
{
    const auto track = Track(4000);
    WriteTrack("loop", track);
    const std::vector<std::int16_t> samples = Decoded(track);
    const struct {
        const char* name;
        int master, volume;
        int level;
    } cases[] = {
        {"full", 100, 100, 0},
        {"half a channel", 100, 50, -2500},
        {"half a master", 50, 100, -2500},
        {"a quarter", 50, 50, -3750},
        {"just heard", 100, 5, -4750},
        {"too quiet", 100, 4, kSoundVolumeMin},
        {"beyond the ranges", 300, 250, 0},
        {"below the ranges", 100, -5, kSoundVolumeMin},
    };
    Init();
    ASSERT_EQ(LuaDoString("GS_Music(2, 'loop')"), 0);
    GMusicPlayer* channel = GSound::Instance().Channel(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The master applies to the channel at once, and so does the volume.
        ASSERT_EQ(LuaDoString("GS_MusicVolume(2, 100) GS_Volume(100, %d) GS_MusicVolume(2, %d)", c.master, c.volume), 0);
        EXPECT_EQ(channel->AppliedLevel(), c.level);
        // A new track starts at the master's level, the channel at full volume.
        ASSERT_EQ(LuaDoString("GS_Music(2, 'loop')"), 0);
        const int restarted = static_cast<int>(std::trunc((1.0 - std::clamp(c.master, 0, 100) / 100.0) * -5000.0));
        EXPECT_EQ(channel->AppliedLevel(), restarted);
        EXPECT_EQ(channel->Volume(), 1.0);
        ASSERT_EQ(LuaDoString("GS_MusicVolume(2, %d)", c.volume), 0);
        const std::size_t start = Played();
        Play(4000);
        ExpectMusic(start, {samples.begin(), samples.begin() + 3000}, c.level);
    }

    // Fully left, then half right (the left side 50 dB down).
    ASSERT_EQ(LuaDoString("GS_Volume(100, 100) GS_MusicVolume(2, 100) GS_MusicPan(2, -300)"), 0);
    for (const int pan : {-300, 50}) {
        SCOPED_TRACE(pan);
        ASSERT_EQ(LuaDoString("GS_MusicPan(2, %d)", pan), 0);
        const std::size_t start = Played();
        Play(2000);
        const std::vector<std::int16_t> frames = RecordedFrames(start, 2000);
        int loud = 0, quiet = 0;
        for (std::size_t i = 0; i < frames.size(); i += 2) {
            const int left = std::abs(frames[i]), right = std::abs(frames[i + 1]);
            loud = std::max(loud, pan < 0 ? left : right);
            quiet = std::max(quiet, pan < 0 ? right : std::max(0, left - right / 316));
        }
        EXPECT_GT(loud, 5000);
        EXPECT_LE(quiet, 1);
    }
}

// With the music master below 0.05 a new track is not started: the channel
// only stops.
TEST_F(GMusicPlayerTest, AQuietMasterOnlyStopsTheChannel)
{
    WriteTrack("a", Track(4000));
    WriteTrack("b", Track(4000));
    Init();
    ASSERT_EQ(LuaDoString("GS_Music(0, 'a') GS_Volume(100, 3)"), 0);
    EXPECT_EQ(GSound::Instance().Channel(0)->AppliedLevel(), kSoundVolumeMin);
    ASSERT_EQ(LuaDoString("GS_Music(0, 'b')"), 0);
    EXPECT_FALSE(IsPlaying(0));
    Play(3000);
    ExpectFrames(0, 3000, 0, 0);
    ASSERT_EQ(LuaDoString("GS_Volume(100, 5) GS_Music(0, 'b')"), 0);
    EXPECT_TRUE(IsPlaying(0));
}

TEST_F(GMusicPlayerTest, ChannelsOtherThan0To2DoNothing)
{
    WriteTrack("a", Track(4000));
    Init();
    for (int channel : {3, -1}) {
        SCOPED_TRACE(channel);
        ASSERT_EQ(LuaDoString("GS_Music(%d, 'a') GS_MusicVolume(%d, 50) GS_MusicPan(%d, 50) GS_MusicPause(%d) "
                              "GS_MusicContinue(%d)",
                              channel, channel, channel, channel, channel),
                  0);
        EXPECT_FALSE(IsPlaying(channel));
        EXPECT_NE(Log().find("GS_Music: " + std::to_string(channel) + " is not a music channel (0 to 2)"),
                  std::string::npos)
            << Log();
    }
    for (int channel = 0; channel < GSound::kChannels; ++channel)
        EXPECT_FALSE(GSound::Instance().Channel(channel)->IsOpen());
    Play(1000);
    ExpectFrames(0, 1000, 0, 0);
}

// A file that cannot be played is reported and leaves the channel closed;
// the script goes on and the channel plays the next good track. Damage in
// the middle is skipped, and reported once.
TEST_F(GMusicPlayerTest, UnplayableFilesAreReportedAndTheScriptGoesOn)
{
    // Long enough that most of the file is sound, not headers.
    const auto good = Track(120000);
    const std::vector<std::int16_t> samples = Decoded(good);
    const struct {
        const char* name;
        ogg_fixture::Bytes file;
        const char* message;
    } cases[] = {
        {"wav", sound_fixture::Constant(1000), "Input does not appear to be an Ogg bitstream."},
        {"flac", NotVorbis(), "This Ogg bitstream does not contain Vorbis audio data."},
        {"cut", {good.begin(), good.begin() + 120}, "End of file before finding all Vorbis headers!"},
        {"missing", {}, "Music \"data/music/missing.ogg\" is not found"},
    };
    Init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty())
            WriteTrack(c.name, c.file);
        ASSERT_EQ(LuaDoString("GS_Music(0, '%s') after = 1", c.name), 0);
        EXPECT_EQ(LuaGetNumber("after"), 1);
        EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
        EXPECT_FALSE(IsPlaying(0));
        EXPECT_FALSE(GSound::Instance().Channel(0)->IsOpen());
        ASSERT_EQ(LuaDoString("after = nil"), 0);
    }

    // Pages of garbage in the middle, and a track cut off before its end.
    ogg_fixture::Bytes damaged(good);
    std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() * 3 / 4),
              damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() * 3 / 4 + 300), 0x55);
    WriteTrack("damaged", damaged);
    WriteTrack("short", {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() * 3 / 4)});
    for (const char* name : {"damaged", "short"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(LuaDoString("GS_Music(0, '%s', 0)", name), 0);
        const std::size_t start = Played();
        Play(static_cast<int>(samples.size()) + 3000);
        EXPECT_FALSE(IsPlaying(0));
        ExpectMusic(start, {samples.begin(), samples.begin() + 20000});
        ExpectFrames(start + samples.size(), 3000, 0, 0);
    }
    const std::string log = Log();
    const std::string skipped = "Music \"data/music/damaged.ogg\": Corrupt or missing data in the Ogg bitstream was skipped.";
    EXPECT_NE(log.find(skipped), std::string::npos) << log;
    EXPECT_EQ(log.find(skipped), log.rfind(skipped));
    EXPECT_NE(log.find("Music \"data/music/short.ogg\": The Ogg bitstream ends before its last page."), std::string::npos);

    ASSERT_EQ(LuaDoString("GS_Music(0, 'good')"), 0);
    WriteTrack("good", good);
    ASSERT_EQ(LuaDoString("GS_Music(0, 'good')"), 0);
    EXPECT_TRUE(IsPlaying(0));
}

// A stream without a single sample has nothing to play, looped or not.
TEST_F(GMusicPlayerTest, ATrackWithoutSamplesStaysSilent)
{
    WriteTrack("empty", Encode(1, 44100, 0, [](int, int) { return 0.0F; }));
    Init();
    for (const char* loop : {"0", "1"}) {
        SCOPED_TRACE(loop);
        ASSERT_EQ(LuaDoString("GS_Music(0, 'empty', %s)", loop), 0);
        EXPECT_TRUE(GSound::Instance().Channel(0)->IsOpen());
        EXPECT_FALSE(IsPlaying(0));
        Play(2000);
        EXPECT_FALSE(IsPlaying(0));
    }
}

// A damaged track is logged once. One whose audio is all damaged plays
// silence and is logged as it starts, whether it loops or not; a looping one
// damaged in the middle is logged when asked, even after its loop has started
// again ahead of the damage. Intact tracks, an empty one among them, are not.
TEST_F(GMusicPlayerTest, ADamagedTrackIsLoggedOnce)
{
    const auto good = Track(30000);
    // The page two thirds in fails its checksum: the encoder gives each 1,024
    // frames a page, so well past the first buffer's worth.
    std::vector<std::size_t> pages;
    for (std::size_t at = 0; at < good.size(); at += ogg_fixture::PageSize(good, at))
        pages.push_back(at);
    auto middle = good;
    const std::size_t page = pages[pages.size() * 2 / 3];
    middle[page + ogg_fixture::PageSize(middle, page) - 1] ^= 0xFF;
    WriteTrack("intact", good);
    WriteTrack("empty", Encode(1, 44100, 0, [](int, int) { return 0.0F; }));
    WriteTrack("damaged", ogg_fixture::DamageAudio(good));
    WriteTrack("middle", middle);
    const std::string silent =
        "Music \"data/music/damaged.ogg\": No audio data in the Ogg bitstream could be decoded.\n";
    const std::string skipped =
        "Music \"data/music/middle.ogg\": Corrupt or missing data in the Ogg bitstream was skipped.\n";
    const struct {
        const char* name;
        const char* loop;
        std::string atStart, atEnd;
    } cases[] = {
        {"damaged", "0", silent, silent}, {"damaged", "1", silent, silent}, {"middle", "1", "", skipped},
        {"intact", "0", "", ""},          {"intact", "1", "", ""},          {"empty", "1", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", loop " << c.loop);
        Init();
        const std::size_t before = Log().size();
        ASSERT_EQ(LuaDoString("GS_Music(0, '%s', %s)", c.name, c.loop), 0);
        EXPECT_EQ(Log().substr(before), c.atStart);
        // One turn played: the feeding, about a buffer ahead, is early in the
        // next. Questions and the close add nothing more.
        const std::size_t start = Played();
        Play(30000);
        IsPlaying(0);
        IsPlaying(0);
        ASSERT_EQ(LuaDoString("GS_Release()"), 0);
        EXPECT_EQ(Log().substr(before), c.atEnd);
        if (c.atStart == silent)
            ExpectFrames(start, 30000, 0, 0);
    }
}

// The workers alone keep looping tracks fed and stop a track that ends while
// the main thread starts, pauses, continues and turns the channels.
TEST_F(GMusicPlayerTest, WorkersKeepTheChannelsGoingWhileScriptsChangeThem)
{
    GSound::Instance().SetDeviceFactory([](SoundMixer& mixer) -> HeapUnique<AudioDevice> {
        return HEAP_MAKE(NullAudioDevice, mixer, NullAudioDevice::Pace::RealTime);
    });
    WriteTrack("loop", Track(3000));
    WriteTrack("once", Track(2000));
    ASSERT_EQ(LuaDoString("GS_Init(0)"), 0);
    for (int round = 0; round < 60; ++round) {
        const int channel = round % GSound::kChannels;
        ASSERT_EQ(LuaDoString("GS_Music(%d, 'loop') GS_MusicVolume(%d, %d) GS_MusicPan(%d, %d)", channel, channel,
                              round, channel, round - 30),
                  0);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ASSERT_EQ(LuaDoString("GS_MusicPause(%d) GS_Volume(100, %d) GS_MusicContinue(%d)", channel, 100 - round, channel),
                  0);
        IsPlaying(channel);
    }
    ASSERT_EQ(LuaDoString("GS_Volume(100, 100) GS_Music(0, 'loop') GS_Music(1, 'once', 0)"), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (IsPlaying(1) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(IsPlaying(1)) << "the track played once did not stop";
    // Three buffer lengths later the looping track still plays.
    std::this_thread::sleep_for(std::chrono::milliseconds(650));
    EXPECT_TRUE(IsPlaying(0));
    ASSERT_EQ(LuaDoString("GS_Release()"), 0);
}

}  // namespace
