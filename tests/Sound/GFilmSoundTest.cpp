// A film's sound track heard in a recording of the mixer's output while the
// picture advances: in step with the picture tick by tick, started again
// where the picture is after a jump, from the start when the film wraps, at
// the music master's level. Films are made with the ffmpeg program (the test
// skips without it) from a sound whose every sample is known.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GSys/Films/GSurfAVI.h"
#include "GSys/Pictures/GDisplay.h"
#include "Sound/SoundFixture.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 3;
constexpr int kFramesPerTick = kRate / GSurfAVI::kTicksPerSecond;  // 1470

// Left and right of sound frame i: a saw on the left, its mirror on the right.
std::int16_t Left(std::size_t i) { return static_cast<std::int16_t>(static_cast<int>(i * 7 % 20000) - 10000); }
std::int16_t Right(std::size_t i) { return static_cast<std::int16_t>(-Left(i)); }

class GFilmSoundTest : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        GDisplay::Instance().Init(64, 48, PixelFormat::RGB565());
        if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ffmpeg is not installed";
        std::vector<std::int16_t> sound;
        for (std::size_t i = 0; i < static_cast<std::size_t>(kRate * kSeconds); ++i) {
            sound.push_back(Left(i));
            sound.push_back(Right(i));
        }
        std::ofstream("sound.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(sound.data()), static_cast<std::streamsize>(sound.size() * 2));
        const std::string command = "ffmpeg -v error -nostdin -y -f s16le -ar 44100 -ac 2 -i sound.raw -f lavfi -i "
                                    "testsrc=size=64x48:rate=30 -t " +
                                    std::to_string(kSeconds) +
                                    " -map 1:v -map 0:a -c:v mjpeg -c:a pcm_s16le -f avi film.avi";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void TearDown() override
    {
        GDisplay::Instance().Release();
        SoundFixture::TearDown();
    }

    // The recording from frame `first` on is the film's sound from frame `from` on.
    static void ExpectSound(std::size_t first, std::size_t from, std::size_t count)
    {
        const std::vector<std::int16_t> frames = RecordedFrames(first, count);
        ASSERT_EQ(frames.size(), 2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(frames[2 * i], Left(from + i)) << "frame " << first + i << ", film sound " << from + i;
            ASSERT_EQ(frames[2 * i + 1], Right(from + i)) << "frame " << first + i << ", film sound " << from + i;
        }
    }
};

TEST_F(GFilmSoundTest, TheSoundKeepsInStepWithThePicture)
{
    Init();
    GSurfAVI film;
    film.Load("film.avi", nullptr, false);
    ASSERT_NE(film.SoundTrack(), nullptr);

    // Tick by tick the sound heard is the sound of the picture shown.
    constexpr int kTicks = 20;
    for (int tick = 1; tick <= kTicks; ++tick) {
        ASSERT_FALSE(film.Advance(1));
        Play(kFramesPerTick);
    }
    ExpectSound(0, kFramesPerTick, kTicks * kFramesPerTick);

    // A jump of a second and a half: the sound starts again where the picture is.
    ASSERT_FALSE(film.Advance(45));
    std::size_t start = Played();
    Play(3 * kFramesPerTick);
    ExpectSound(start, (kTicks + 45) * kFramesPerTick, 3 * kFramesPerTick);

    // At the end the film wraps and its sound starts from the beginning.
    bool wrapped = false;
    for (int tick = 0; tick < 30 && !wrapped; ++tick)
        wrapped = film.Advance(1);
    ASSERT_TRUE(wrapped);
    start = Played();
    Play(kFramesPerTick);
    ExpectSound(start, 0, kFramesPerTick);
    ASSERT_FALSE(film.Advance(1));
    Play(kFramesPerTick);
    ExpectSound(start, 0, 2 * kFramesPerTick);

    // The sound plays at the music master's level.
    ASSERT_EQ(LuaDoString("GS_Volume(100, 50)"), 0);
    film.Advance(1);
    EXPECT_EQ(film.SoundTrack()->Volume(), -2500);
}

// Without a sound system the film still plays, silently.
TEST_F(GFilmSoundTest, AFilmPlaysWithoutSoundWhileTheSoundSystemIsSilent)
{
    GSurfAVI film;
    film.Load("film.avi", nullptr, false);
    ASSERT_GT(film.Width(), 0);
    EXPECT_TRUE(film.Audio().present);
    EXPECT_EQ(film.SoundTrack(), nullptr);
    EXPECT_FALSE(film.Advance(1));
    EXPECT_EQ(film.CurrentFrame(), 1);
}

}  // namespace
