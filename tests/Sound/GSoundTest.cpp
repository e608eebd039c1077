// Effects as scripts play them, heard in a recording of the mixer's output:
// levels and pans, the voice pool's choice of voice (replay, duplicate, cut
// off), cached sounds by handle, damaged files, a missing device, release.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Sound/SoundFixture.h"

namespace {

using sound_fixture::Bytes;
using sound_fixture::Chunk;
using sound_fixture::Constant;
using sound_fixture::Format;
using sound_fixture::Riff;
using sound_fixture::Samples;

// A constant level heard through the mixer's gains, in hundredths of a decibel.
int Heard(int level, int volume, int attenuation = 0)
{
    if (volume <= kSoundVolumeMin || attenuation <= kSoundVolumeMin)
        return 0;
    return static_cast<int>(level * std::pow(10.0, (volume + attenuation) / 2000.0));
}

class GSoundTest : public SoundFixture {
protected:
    static void WriteSound(const std::string& name, const Bytes& bytes) { WriteFile("data/Sound/" + name + ".wav", bytes); }

    static std::string PathOf(const std::string& name) { return "data/Sound/" + name + ".wav"; }

    // How many voices hold each path.
    static std::map<std::string, int> Holders()
    {
        std::map<std::string, int> holders;
        for (int i = 0; i < GSound::kVoices; ++i)
            if (const GSoundObj* voice = GSound::Instance().Voice(i); voice->HasBuffer())
                ++holders[voice->GetPath().Str()];
        return holders;
    }

    static GSoundObj* VoiceOf(const std::string& name)
    {
        for (int i = 0; i < GSound::kVoices; ++i)
            if (GSoundObj* voice = GSound::Instance().Voice(i); voice->GetPath() == PathOf(name))
                return voice;
        return nullptr;
    }
};

TEST_F(GSoundTest, EffectsPlayAtTheirVolumeAndPan)
{
    constexpr int kLevel = 20000, kFrames = 200, kTurn = 300;
    const struct {
        const char* name;
        int effects, volume, pan;
        int level, panLevel;  // as given to the mixer, in hundredths of a decibel
    } cases[] = {
        {"full", 100, 100, 0, 0, 0},
        {"half", 100, 50, 0, -2500, 0},
        {"5 is the quietest heard", 100, 5, 0, -4750, 0},
        {"4 is silent", 100, 4, 0, kSoundVolumeMin, 0},
        {"the effects master scales the volume", 50, 10, 0, -4750, 0},
        {"scaled below 5 is silent", 40, 10, 0, kSoundVolumeMin, 0},
        {"volume beyond 100 is full", 100, 250, 0, 0, 0},
        {"negative volume is silent", 100, -20, 0, kSoundVolumeMin, 0},
        {"master beyond 100 is full", 400, 100, 0, 0, 0},
        {"half right", 100, 100, 50, 0, 5000},
        {"beyond the left", 100, 100, -300, 0, kSoundPanLeft},
        {"quiet and left", 100, 60, -20, -2000, -2000},
    };
    WriteSound("tone", Constant(kFrames, kLevel));
    Init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(LuaDoString("GS_Volume(%d, 100) GS_Sound('tone', %d, %d)", c.effects, c.volume, c.pan), 0);
        const GSoundObj* voice = VoiceOf("tone");
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->Buffer()->Volume(), c.level);
        EXPECT_EQ(voice->Buffer()->Pan(), c.panLevel);
        const std::size_t start = Played();
        Play(kTurn);
        const int left = Heard(kLevel, c.level, c.panLevel > 0 ? -c.panLevel : 0);
        const int right = Heard(kLevel, c.level, c.panLevel < 0 ? c.panLevel : 0);
        ExpectFrames(start, kFrames, left, right, 1);
        ExpectFrames(start + kFrames, kTurn - kFrames, 0, 0);
    }
}

// A sound still playing is not cut off by its next start: another voice
// plays a duplicate. Once both are idle, one of them replays it.
TEST_F(GSoundTest, ABusySoundIsDuplicatedAndAnIdleOneReplayed)
{
    WriteSound("step", Constant(1000, 1000));
    Init();
    ASSERT_EQ(LuaDoString("GS_Sound('step')"), 0);
    Play(300);
    ASSERT_EQ(LuaDoString("GS_Sound('step')"), 0);
    Play(1200);
    ExpectFrames(0, 300, 1000, 1000);
    ExpectFrames(300, 700, 2000, 2000);
    ExpectFrames(1000, 300, 1000, 1000);
    ExpectFrames(1300, 200, 0, 0);
    EXPECT_EQ(Holders(), (std::map<std::string, int>{{PathOf("step"), 2}}));

    ASSERT_EQ(LuaDoString("GS_Sound('step', 50)"), 0);
    Play(1100);
    ExpectFrames(1500, 1000, Heard(1000, -2500), Heard(1000, -2500), 1);
    ExpectFrames(2500, 100, 0, 0);
    EXPECT_EQ(Holders(), (std::map<std::string, int>{{PathOf("step"), 2}}));
}

// The voice clock runs over its wrap while the pool fills: the voice started
// longest ago is the first one, although its stamp is the largest number.
TEST_F(GSoundTest, WithEveryVoiceBusyTheOneStartedLongestAgoGivesWay)
{
    int sum = 0;
    for (int i = 0; i < GSound::kVoices; ++i) {
        WriteSound("s" + std::to_string(i), Constant(20000, static_cast<std::int16_t>(10 * (i + 1))));
        sum += 10 * (i + 1);
    }
    WriteSound("new", Constant(20000, 1000));
    Init();
    clock_ = 0xFFFFFFFFU - 40;
    for (int i = 0; i < GSound::kVoices; ++i, clock_ += 3)
        ASSERT_EQ(LuaDoString("GS_Sound('s%d')", i), 0);
    Play(100);
    ExpectFrames(0, 100, sum, sum);

    // A new sound is loaded into the voice of s0.
    ASSERT_EQ(LuaDoString("GS_Sound('new')"), 0);
    clock_ += 3;
    EXPECT_EQ(Holders().count(PathOf("s0")), 0U);
    EXPECT_EQ(Holders()[PathOf("new")], 1);
    Play(100);
    sum += 1000 - 10;
    ExpectFrames(100, 100, sum, sum);

    // A busy sound is duplicated into the voice of s1, the oldest now.
    ASSERT_EQ(LuaDoString("GS_Sound('s5')"), 0);
    clock_ += 3;
    EXPECT_EQ(Holders().count(PathOf("s1")), 0U);
    EXPECT_EQ(Holders()[PathOf("s5")], 2);
    Play(100);
    sum += 60 - 20;
    ExpectFrames(200, 100, sum, sum);

    // s2 is the oldest and is asked for again: its own voice starts it over.
    GSoundObj* s2 = VoiceOf("s2");
    ASSERT_NE(s2, nullptr);
    ASSERT_EQ(LuaDoString("GS_Sound('s2')"), 0);
    EXPECT_EQ(VoiceOf("s2"), s2);
    ASSERT_TRUE(s2->IsPlaying());
    EXPECT_EQ(s2->Buffer()->Positions().play, 0U);
    Play(100);
    ExpectFrames(300, 100, sum, sum);
    EXPECT_EQ(Holders().size(), static_cast<std::size_t>(GSound::kVoices - 1));
}

TEST_F(GSoundTest, CachedSoundsPlayStopAndUnloadByHandle)
{
    constexpr int kLevel = 20000;
    WriteSound("hum", Constant(500, kLevel));
    WriteSound("other", Constant(500, 100));
    Init();
    EXPECT_EQ(Number("GSnd_Load('', -1)"), -1);
    const int h = static_cast<int>(Number("GSnd_Load('hum', -1)"));
    ASSERT_GE(h, 0);
    EXPECT_EQ(Number("GSnd_Load('HUM', -1)"), h);
    // A path that differs after a ':' is an entry of its own for the same file.
    const int second = static_cast<int>(Number("GSnd_Load('data/Sound/hum.wav:2', -1)"));
    EXPECT_NE(second, h);
    EXPECT_NE(GCache::Instance().Get(second), nullptr);

    // Panned half right, once.
    ASSERT_EQ(LuaDoString("GSnd_Pan(%d, 50) GSnd_Play(%d, 0)", h, h), 0);
    ASSERT_NE(Cached(h), nullptr);
    EXPECT_EQ(Cached(h)->Buffer()->Pan(), 5000);
    Play(600);
    ExpectFrames(0, 500, Heard(kLevel, 0, -5000), kLevel, 1);
    ExpectFrames(500, 100, 0, 0);

    // Looping at volume 50 until stopped; stopping rewinds.
    ASSERT_EQ(LuaDoString("GSnd_Pan(%d, 0) GSnd_Vol(%d, 50) GSnd_Play(%d, 1)", h, h, h), 0);
    Play(1300);
    ExpectFrames(600, 1300, Heard(kLevel, -2500), Heard(kLevel, -2500), 1);
    ASSERT_EQ(LuaDoString("GSnd_Stop(%d)", h), 0);
    EXPECT_FALSE(Cached(h)->IsPlaying());
    EXPECT_EQ(Cached(h)->Buffer()->Positions().play, 0U);

    // Unloaded, the entry stays and loads again when it is next played, with
    // the volume it keeps.
    ASSERT_EQ(LuaDoString("GSnd_Unload(%d)", h), 0);
    EXPECT_FALSE(Cached(h)->IsLoaded());
    EXPECT_FALSE(Cached(h)->HasBuffer());
    ASSERT_EQ(LuaDoString("GSnd_Play(%d, 0)", h), 0);
    EXPECT_TRUE(Cached(h)->IsLoaded());
    Play(500);
    ExpectFrames(1900, 500, Heard(kLevel, -2500), Heard(kLevel, -2500), 1);

    // Loading another in its place unloads the old one first.
    const int g = static_cast<int>(Number(GSys_Format("GSnd_Load('other', %d)", h)));
    EXPECT_NE(g, h);
    EXPECT_FALSE(Cached(h)->IsLoaded());

    // A handle that is no sound does nothing but say so.
    ASSERT_EQ(LuaDoString("GSnd_Play(99999, 0) GSnd_Vol(99999, 10) GSnd_Pan(-1, 10) GSnd_Unload(-1)"), 0);
    EXPECT_NE(Log().find("GSnd_Play: 99999 is not a sound"), std::string::npos) << Log();
    EXPECT_NE(Log().find("GSnd_Vol: 99999 is not a sound"), std::string::npos);
    EXPECT_EQ(Log().find("-1 is not a sound"), std::string::npos);
}

TEST_F(GSoundTest, DamagedOrMissingFilesAreLoggedAndStaySilent)
{
    const Bytes data = Samples(std::vector<std::int16_t>(100, 5000));
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"noformat", Riff({Chunk("data", data)}), "no \"fmt \" chunk"},
        {"nodata", Riff({Chunk("fmt ", Format(1, 44100, 16))}), "no \"data\" chunk"},
        {"shortformat", Riff({Chunk("fmt ", Format(1, 44100, 16, 12)), Chunk("data", data)}),
         "the \"fmt \" chunk is shorter than 14 bytes"},
        {"pastend", Riff({Chunk("fmt ", Format(1, 44100, 16)), Chunk("LIST", {1, 2}, 4000), Chunk("data", data)}),
         "the \"LIST\" chunk runs past the end of the file"},
        {"adpcm",
         Riff({Chunk("fmt ", [] {
                   Bytes f = Format(1, 44100, 4, 20);
                   f[0] = 2;
                   return f;
               }()),
               Chunk("data", data)}),
         "unsupported sample format 2 (only PCM plays)"},
        {"missing", {}, "the file cannot be opened"},
    };
    WriteSound("good", Constant(100, 3000));
    Init();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.file.empty())
            WriteSound(c.name, c.file);
        const std::size_t start = Played();
        ASSERT_EQ(LuaDoString("GS_Sound('%s') h = GSnd_Load('%s', -1) GSnd_Play(h, 1)", c.name, c.name), 0);
        Play(200);
        ExpectFrames(start, 200, 0, 0);
        EXPECT_NE(Log().find("Sound \"" + PathOf(c.name) + "\" is not loaded: " + c.reason), std::string::npos)
            << Log();
    }
    // The voices that failed are free for the next sound.
    const std::size_t start = Played();
    ASSERT_EQ(LuaDoString("GS_Sound('good')"), 0);
    Play(100);
    ExpectFrames(start, 100, 3000, 3000);
}

TEST_F(GSoundTest, WithoutADeviceEveryFunctionIsSilent)
{
    GSound::Instance().SetDeviceFactory([](SoundMixer&) -> HeapUnique<AudioDevice> { return nullptr; });
    WriteSound("tone", Constant(100, 3000));
    WriteFile("data/music/song.ogg", Constant(100, 3000));
    for (const char* init : {"", "GS_Init(0)"}) {
        SCOPED_TRACE(*init ? init : "before GS_Init");
        ASSERT_EQ(LuaDoString("%s", init), 0);
        EXPECT_FALSE(GSound::Instance().IsOpen());
        ASSERT_EQ(LuaDoString("GS_Sound('tone', 100, 0) GS_Volume(50, 50) h = GSnd_Load('tone', -1) "
                              "GSnd_Play(h, 1) GSnd_Vol(h, 20) GSnd_Pan(h, 20) GSnd_Stop(h) GSnd_Unload(h) "
                              "GS_Music(0, 'song') GS_MusicVolume(0, 10) GS_MusicPan(0, 10) GS_MusicPause(0) "
                              "GS_MusicContinue(0) playing = GS_MusicIsPlaying(0)"),
                  0);
        EXPECT_EQ(LuaGetNumber("playing"), 0);
        EXPECT_GE(LuaGetNumber("h"), 0);
        EXPECT_EQ(GSound::Instance().Voice(0), nullptr);
        EXPECT_EQ(GSound::Instance().Channel(0), nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(kRecording));
}

TEST_F(GSoundTest, ReleaseLetsGoOfEverySoundAndInitStartsAgain)
{
    WriteSound("tone", Constant(300, 3000));
    Init();
    const int h = static_cast<int>(Number("GSnd_Load('tone', -1)"));
    ASSERT_EQ(LuaDoString("GSnd_Play(%d, 1) GS_Sound('tone') GS_Volume(30, 30)", h), 0);
    Play(100);
    ASSERT_EQ(LuaDoString("GS_Release()"), 0);
    EXPECT_FALSE(GSound::Instance().IsOpen());
    EXPECT_FALSE(Cached(h)->IsLoaded());
    EXPECT_FALSE(Cached(h)->HasBuffer());
    EXPECT_EQ(GSound::Instance().Voice(0), nullptr);
    ASSERT_EQ(LuaDoString("GS_Sound('tone') GSnd_Play(%d, 1) GS_Release()", h), 0);

    // A new start: full volumes again, the cached sound loads anew.
    Init();
    EXPECT_EQ(GSound::Instance().EffectsVolume(), 1.0);
    ASSERT_EQ(LuaDoString("GSnd_Play(%d, 0)", h), 0);
    Play(400);
    ExpectFrames(0, 300, 3000, 3000);
    ExpectFrames(300, 100, 0, 0);
}

}  // namespace
