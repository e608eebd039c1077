// The software mixer: levels at given volumes and pans, play that ends or
// loops, cursors, locking in two pieces, duplicates, resampling, clipping,
// mixing on another thread; and the audio devices that pull from it (none,
// a WAV file, SDL's dummy and disk drivers).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/SoundMixer.h"
#include "platform/WavFile.h"

namespace fs = std::filesystem;

namespace {

const SoundFormat kMono16{1, 16, 44100};
const SoundFormat kStereo16{2, 16, 44100};

// A buffer holding `samples` (16-bit, or bytes for 8-bit formats), written
// through a lock as the sound module loads one.
template <typename Sample>
HeapUnique<SoundBuffer> Load(SoundMixer& mixer, const SoundFormat& format, const std::vector<Sample>& samples)
{
    // The byte count is the sample count times the sample size (2 for int16, 1 for bytes). A lock
    // from 0 over the whole buffer does not wrap, so only the first piece is filled; a null return
    // means creating or locking the buffer failed.
    const std::size_t bytes = samples.size() * sizeof(Sample);
    auto buffer = mixer.CreateBuffer(format, bytes);
    SoundLock lock;
    if (!buffer || !buffer->Lock(0, bytes, lock))
        return nullptr;
    std::memcpy(lock.first, samples.data(), lock.firstBytes);
    buffer->Unlock();
    return buffer;
}

std::vector<std::int16_t> Mix(SoundMixer& mixer, int frames)
{
    // The output is prefilled with 12345, so any frame the mixer leaves unwritten shows up.
    // Silence must be written as 0, two interleaved samples per frame.
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

// Sample i is i × step; for example, Ramp(3000, 10) peaks at 29,990, inside the 16-bit range.
std::vector<std::int16_t> Ramp(int frames, int step)
{
    std::vector<std::int16_t> ramp;
    for (int i = 0; i < frames; ++i)
        ramp.push_back(static_cast<std::int16_t>(i * step));
    return ramp;
}

// Hundredths of a decibel are turned into a linear gain: -2000 gives 0.1, and -4750 gives about
// 0.0042.
double Gain(int hundredthsOfDb) { return std::pow(10.0, hundredthsOfDb / 2000.0); }

// Waits up to two seconds for `done`.
template <typename Done>
bool Eventually(Done done)
{
    // Up to 200 polls 10 ms apart, then one last check so a `done` that turns true during the
    // final sleep still counts.
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(SoundMixer, VolumeAndPanSetEachChannelsLevel)
{
    // A positive pan lowers the left side and a negative pan the right. Pan stacks on volume:
    // volume -2000 with pan -2000 leaves the left at 0.1 and the right at 0.1 × 0.1 = 0.01.
    // Out-of-range values are clamped.
    const struct {
        int volume, pan;
        double left, right;  // gains expected
    } cases[] = {
        {0, 0, 1, 1},
        {-10000, 0, 0, 0},
        {-4750, 0, Gain(-4750), Gain(-4750)},
        {-2000, 0, 0.1, 0.1},
        {0, 5000, Gain(-5000), 1},
        {0, -5000, 1, Gain(-5000)},
        {0, 10000, 0, 1},
        {0, -10000, 1, 0},
        {-2000, -2000, 0.1, 0.01},
        {500, 0, 1, 1},              // above full: full
        {-20000, 0, 0, 0},           // below silence: silence
        {0, 25000, 0, 1},            // beyond the right: the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        SoundMixer mixer;
        auto buffer = Load(mixer, kMono16, std::vector<std::int16_t>(64, 20000));
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        buffer->Play(true);
        const auto out = Mix(mixer, 8);
        // Frame 3 of a looping buffer of constant samples, with 1.0 allowed for rounding.
        EXPECT_NEAR(out[6], 20000 * c.left, 1.0);
        EXPECT_NEAR(out[7], 20000 * c.right, 1.0);
    }
}

TEST(SoundMixer, EverySampleLayoutReachesBothChannels)
{
    // 8-bit samples are unsigned: (byte − 128) × 256. So 0xC0 gives 16384, 0x00 gives -32768, 0x40
    // gives -16384 and 0x90 gives 4096. 16-bit samples are little-endian: 0xE8 0x03 is 1000 and
    // 0x30 0xF8 is -2000. Mono reaches both sides.
    const struct {
        const char* name;
        SoundFormat format;
        std::vector<std::uint8_t> frame;  // one frame as stored
        std::int16_t left, right;
    } cases[] = {
        {"8-bit mono", {1, 8, 44100}, {0xC0}, 16384, 16384},
        {"8-bit mono, lowest", {1, 8, 44100}, {0x00}, -32768, -32768},
        {"8-bit stereo", {2, 8, 44100}, {0x40, 0x90}, -16384, 4096},
        {"16-bit mono", kMono16, {0x18, 0xFC}, -1000, -1000},
        {"16-bit stereo", kStereo16, {0xE8, 0x03, 0x30, 0xF8}, 1000, -2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMixer mixer;
        std::vector<std::uint8_t> bytes;
        for (int i = 0; i < 16; ++i)
            bytes.insert(bytes.end(), c.frame.begin(), c.frame.end());
        auto buffer = Load(mixer, c.format, bytes);
        ASSERT_TRUE(buffer);
        buffer->Play(false);
        const auto out = Mix(mixer, 4);
        // Output frame 2, left then right.
        EXPECT_EQ(out[4], c.left);
        EXPECT_EQ(out[5], c.right);
    }
}

TEST(SoundMixer, PlayedOnceItStopsAtItsEndAndRewinds)
{
    // Mixed in pieces of every size: the end must fall where it lies.
    for (const int piece : {1, 7, 64, 100, 150}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        SoundMixer mixer;
        auto buffer = Load(mixer, kMono16, std::vector<std::int16_t>(100, 1000));
        buffer->Play(false);
        std::vector<std::int16_t> out;
        // Pieces of 7, 64 and 150 frames do not line up with the 100-frame end, so it falls inside
        // a Mix call. Frames 100 to 149 must be silent.
        for (int done = 0; done < 150; done += piece) {
            const auto part = Mix(mixer, std::min(piece, 150 - done));
            out.insert(out.end(), part.begin(), part.end());
        }
        for (int k = 0; k < 150; ++k)
            ASSERT_EQ(out[2 * k], k < 100 ? 1000 : 0) << "frame " << k;
        EXPECT_FALSE(buffer->Status().playing);
        // Once finished, the buffer stops and its cursor returns to 0, so a new Play starts from
        // the first sample.
        EXPECT_EQ(buffer->Positions().play, 0U);
        buffer->Play(false);
        EXPECT_EQ(Mix(mixer, 1)[0], 1000);
    }
}

TEST(SoundMixer, LoopingWrapsToTheStart)
{
    SoundMixer mixer;
    const auto ramp = Ramp(100, 10);
    auto buffer = Load(mixer, kMono16, ramp);
    buffer->Play(true);
    // 250 frames of a 100-frame loop wrap twice and stop at frame 50, so the cursor is 50 × 2 =
    // 100 bytes.
    const auto out = Mix(mixer, 250);
    for (int k = 0; k < 250; ++k)
        ASSERT_EQ(out[2 * k], ramp[k % 100]) << "frame " << k;
    EXPECT_TRUE(buffer->Status().playing);
    EXPECT_TRUE(buffer->Status().looping);
    EXPECT_EQ(buffer->Positions().play, 50U * 2);
}

TEST(SoundMixer, CursorStaysWhereItIsStoppedOrSet)
{
    SoundMixer mixer;
    // Stereo 16-bit is 4 bytes a frame, so 200 samples make 100 frames, or 400 bytes.
    auto buffer = Load(mixer, kStereo16, Ramp(200, 5));
    buffer->Play(false);
    Mix(mixer, 30);
    buffer->Stop();
    EXPECT_EQ(buffer->Positions().play, 30U * 4);
    // A stopped buffer adds nothing and its cursor does not move.
    EXPECT_EQ(Mix(mixer, 5), std::vector<std::int16_t>(10, 0));
    EXPECT_EQ(buffer->Positions().play, 30U * 4);

    // 42 × 4 + 3 = 171 is rounded down to the frame boundary at 168.
    EXPECT_TRUE(buffer->SetCurrentPosition(42 * 4 + 3));  // inside frame 42
    EXPECT_EQ(buffer->Positions().play, 42U * 4);
    // 400 is the buffer's size, one past its last byte, so it is refused and the cursor stays put.
    EXPECT_FALSE(buffer->SetCurrentPosition(400));
    EXPECT_EQ(buffer->Positions().play, 42U * 4);
    buffer->Play(false);
    const auto out = Mix(mixer, 1);
    // Frame 42 holds ramp samples 84 and 85, which are 420 and 425.
    EXPECT_EQ(out[0], 42 * 2 * 5);
    EXPECT_EQ(out[1], (42 * 2 + 1) * 5);
}

TEST(SoundMixer, DuplicateSharesTheSamplesButNotThePlay)
{
    SoundMixer mixer;
    auto original = Load(mixer, kMono16, std::vector<std::int16_t>(100, 1000));
    original->SetVolume(-2000);
    auto copy = original->Duplicate();
    ASSERT_TRUE(copy);
    // The copy takes the volume, but not the play state.
    EXPECT_EQ(copy->Volume(), -2000);
    EXPECT_FALSE(copy->Status().playing);

    // Written through the original after duplicating: the copy plays it too.
    SoundLock lock;
    // 200 bytes are all 100 mono samples.
    ASSERT_TRUE(original->Lock(0, 200, lock));
    const std::vector<std::int16_t> louder(100, 3000);
    std::memcpy(lock.first, louder.data(), lock.firstBytes);
    original->Unlock();

    copy->SetVolume(0);
    copy->Play(false);
    EXPECT_EQ(Mix(mixer, 10)[0], 3000);
    // Playing the copy does not move the original's cursor.
    EXPECT_EQ(original->Positions().play, 0U);
    original->Play(false);
    // Both play now; the original at -2000, a gain of 0.1, adds 300 to the copy's 3000.
    EXPECT_EQ(Mix(mixer, 1)[0], 3000 + 300);

    // The block outlives the buffer it was made for.
    original.reset();
    EXPECT_EQ(Mix(mixer, 1)[0], 3000);
}

TEST(SoundMixer, LockComesInTwoPiecesWhenItWraps)
{
    // The buffer is 200 mono samples, 400 bytes. A lock that runs past the end wraps to the start:
    // 300 + 200 gives 100 bytes at the end and 100 at the start. Zero bytes, an offset at the end,
    // or more bytes than the buffer holds are refused.
    const struct {
        std::size_t offset, bytes;
        bool locks;
        std::size_t first, second;
    } cases[] = {
        {0, 400, true, 400, 0},
        {100, 200, true, 200, 0},
        {300, 200, true, 100, 100},
        {398, 400, true, 2, 398},
        {0, 0, false, 0, 0},
        {400, 4, false, 0, 0},
        {0, 402, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " bytes " << c.bytes);
        SoundMixer mixer;
        auto buffer = Load(mixer, kMono16, Ramp(200, 1));
        SoundLock lock;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, lock), c.locks);
        if (!c.locks)
            continue;
        EXPECT_EQ(lock.firstBytes, c.first);
        EXPECT_EQ(lock.secondBytes, c.second);
        EXPECT_EQ(lock.second != nullptr, c.second > 0);
        // The pieces hold what is there, and what is written lands in place.
        EXPECT_EQ(lock.first[0], c.offset / 2);
        std::memset(lock.first, 0x11, lock.firstBytes);
        if (lock.second) {
            // The second piece always begins at byte 0, which holds ramp sample 0.
            EXPECT_EQ(lock.second[0], 0);
            std::memset(lock.second, 0x22, lock.secondBytes);
        }
        SoundLock again;
        // A second lock is refused while the first is held.
        EXPECT_FALSE(buffer->Lock(0, 2, again));
        buffer->Unlock();
        buffer->Play(false);
        const auto out = Mix(mixer, 200);
        for (std::size_t frame = 0; frame < 200; ++frame) {
            const std::size_t at = frame * 2;
            std::int16_t expected = static_cast<std::int16_t>(frame);
            // Bytes in the first piece now read 0x1111 and bytes in the wrapped piece 0x2222. Both
            // pieces start and end on even offsets, so they cover whole samples.
            if (at >= c.offset && at < c.offset + c.first)
                expected = 0x1111;
            else if (at < c.second)
                expected = 0x2222;
            ASSERT_EQ(out[2 * frame], expected) << "frame " << frame;
        }
    }
}

// A ramp played at another rate comes out as the same ramp, stretched.
TEST(SoundMixer, ResamplesToTheOutputRate)
{
    for (const int rate : {22050, 11025, 8000, 32000, 48000}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        SoundMixer mixer;
        auto buffer = Load(mixer, {1, 16, rate}, Ramp(3000, 10));
        buffer->Play(false);
        const int frames = 2000;
        const auto out = Mix(mixer, frames);
        for (int k = 0; k < frames; ++k) {
            // Output frame k lies at source frame k × rate / kRate. A ramp of 10 per source frame,
            // interpolated, must then read 10 × that position, within 1.
            const double at = static_cast<double>(k) * rate / SoundMixer::kRate;
            ASSERT_NEAR(out[2 * k], 10 * at, 1.0) << "frame " << k;
        }
        const double read = static_cast<double>(frames) * rate / SoundMixer::kRate;
        // The cursor in bytes over 2 is the number of mono source frames read.
        EXPECT_NEAR(static_cast<double>(buffer->Positions().play / 2), read, 1.0);
    }
}

TEST(SoundMixer, HalfRateDoublesEachFrameHalfwayToTheNext)
{
    SoundMixer mixer;
    auto buffer = Load(mixer, {2, 16, 22050}, std::vector<std::int16_t>{100, -100, 300, -300, 700, -700});
    buffer->Play(true);
    // At half the output rate, each source frame comes out followed by the midpoint to the next.
    // The buffer loops, so after 700 comes the midpoint to 100, which is 400, then 100 again.
    const std::vector<std::int16_t> expected{100, -100, 200, -200, 300, -300, 500, -500, 700, -700, 400, -400, 100, -100};
    EXPECT_EQ(Mix(mixer, 7), expected);
}

TEST(SoundMixer, LoudVoicesClipInsteadOfWrapping)
{
    // Mono 30,000 on both sides plus stereo 30,000 makes 60,000 a side, which must clip to 32767
    // (or -32768), not wrap.
    for (const std::int16_t level : {30000, -30000}) {
        SoundMixer mixer;
        auto a = Load(mixer, kMono16, std::vector<std::int16_t>(10, level));
        auto b = Load(mixer, kStereo16, std::vector<std::int16_t>(20, level));
        a->Play(false);
        b->Play(false);
        const auto out = Mix(mixer, 2);
        const std::int16_t clipped = level > 0 ? 32767 : -32768;
        EXPECT_EQ(out, std::vector<std::int16_t>(4, clipped));
    }
}

TEST(SoundMixer, RefusesBuffersItCannotPlay)
{
    // 602 bytes is not a whole number of 4-byte stereo frames.
    const struct {
        const char* name;
        SoundFormat format;
        std::size_t bytes;
    } cases[] = {
        {"three channels", {3, 16, 44100}, 600},
        {"24 bits", {2, 24, 44100}, 600},
        {"no channels", {0, 16, 44100}, 600},
        {"rate too low", {1, 16, 50}, 600},
        {"rate too high", {1, 16, 400000}, 600},
        {"no bytes", kStereo16, 0},
        {"part of a frame", kStereo16, 602},
        {"too large", kMono16, SoundMixer::kMaxBufferBytes + 1},
    };
    SoundMixer mixer;
    for (const auto& c : cases)
        EXPECT_FALSE(mixer.CreateBuffer(c.format, c.bytes)) << c.name;
    // A 3-byte 8-bit buffer is accepted; its untouched samples must play as 0, not as -32768.
    auto eightBit = mixer.CreateBuffer({1, 8, 8000}, 3);
    ASSERT_TRUE(eightBit);
    eightBit->Play(true);
    EXPECT_EQ(Mix(mixer, 1)[0], 0) << "a new 8-bit buffer is silent";
}

// The mixer on the device's thread while the main thread changes buffers: run
// under ThreadSanitizer, this shows that nothing is shared unguarded.
TEST(SoundMixer, MixesOnAnotherThreadWhileBuffersChange)
{
    SoundMixer mixer;
    // 8820 stereo samples are 4410 frames, 17,640 bytes, so a 4096-byte lock fits with room to
    // wrap.
    auto stream = Load(mixer, kStereo16, std::vector<std::int16_t>(8820, 500));
    stream->Play(true);
    NullAudioDevice device(mixer, NullAudioDevice::Pace::RealTime);
    for (int round = 0; round < 40; ++round) {
        // Each round makes a new effect and its duplicate, changes their volume and pan while the
        // device thread mixes, and destroys both at the end of the round.
        auto effect = Load(mixer, {1, 8, 22050}, std::vector<std::uint8_t>(441, 200));
        auto copy = effect->Duplicate();
        effect->SetVolume(-round * 100);
        copy->SetPan(round * 100);
        effect->Play(false);
        copy->Play(true);
        SoundLock lock;
        const std::size_t write = stream->Positions().write;
        // Writing at the write cursor while the device reads behind the play cursor; a wrapped
        // lock fills both pieces.
        ASSERT_TRUE(stream->Lock(write, 4096, lock));
        std::memset(lock.first, 0, lock.firstBytes);
        if (lock.second)
            std::memset(lock.second, 0, lock.secondBytes);
        stream->Unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After all the changes, the play cursor must still move, showing that the device thread is
    // still mixing.
    const std::size_t before = stream->Positions().play;
    EXPECT_TRUE(Eventually([&] { return stream->Positions().play != before; }));
    EXPECT_GT(device.FramesPlayed(), 0U);
}

TEST(AudioDevice, ManualPumpMovesTheCursorExactly)
{
    SoundMixer mixer;
    auto buffer = Load(mixer, kMono16, std::vector<std::int16_t>(44100, 1));
    buffer->Play(false);
    NullAudioDevice device(mixer, NullAudioDevice::Pace::Manual);
    device.Pump(441);
    // Pumping 0 or a negative count moves nothing, so exactly 441 frames (882 mono bytes) are
    // consumed.
    device.Pump(0);
    device.Pump(-5);
    EXPECT_EQ(buffer->Positions().play, 441U * 2);
    EXPECT_EQ(device.FramesPlayed(), 441U);
    EXPECT_EQ(device.Name(), "none");
}

class WavFileAudioDeviceTest : public ::testing::Test {
protected:
    // The process id in the file name keeps concurrent runs apart.
    void SetUp() override { path_ = fs::temp_directory_path() / ("kre_played_" + std::to_string(::getpid()) + ".wav"); }
    void TearDown() override { fs::remove(path_); }

    // The file as written so far, read back by the WAV reader.
    std::vector<std::int16_t> Played()
    {
        std::ifstream in(path_, std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(in), {});
        WavSound sound;
        std::string error;
        // Parsing while the device is still open needs the header's sizes to be valid after every
        // Pump, not only once the file is closed.
        EXPECT_TRUE(ParseWavFile(bytes_, sound, error)) << error;
        EXPECT_EQ(sound.format.sampleRate, 44100);
        EXPECT_EQ(sound.format.channels, 2);
        EXPECT_EQ(sound.format.bitsPerSample, 16);
        std::vector<std::int16_t> samples(sound.samples.size() / 2);
        if (!samples.empty())
            std::memcpy(samples.data(), sound.samples.data(), sound.samples.size());
        return samples;
    }

    fs::path path_;
    std::vector<std::uint8_t> bytes_;
};

TEST_F(WavFileAudioDeviceTest, RecordsWhatWasPlayed)
{
    SoundMixer mixer;
    const auto ramp = Ramp(100, 30);
    auto buffer = Load(mixer, kMono16, ramp);
    // A pan fully left leaves the right side at 0.
    buffer->SetPan(-10000);
    buffer->Play(true);
    auto device = OpenWavFileAudioDevice(mixer, path_.string());
    ASSERT_TRUE(device);
    // 60 stereo frames are 120 samples; after 90 more there are 150 frames, and the 100-frame loop
    // has wrapped once.
    ASSERT_TRUE(device->Pump(60));
    EXPECT_EQ(Played().size(), 120U);
    ASSERT_TRUE(device->Pump(90));
    const auto played = Played();
    ASSERT_EQ(played.size(), 300U);
    for (int k = 0; k < 150; ++k) {
        ASSERT_EQ(played[2 * k], ramp[k % 100]) << "frame " << k;
        ASSERT_EQ(played[2 * k + 1], 0) << "frame " << k;
    }
    EXPECT_EQ(device->FramesPlayed(), 150U);
}

TEST_F(WavFileAudioDeviceTest, CannotCreateTheFile)
{
    SoundMixer mixer;
    // path_ is a file name, not a directory, so the folder for this path does not exist.
    EXPECT_FALSE(OpenWavFileAudioDevice(mixer, (path_ / "no" / "such.wav").string()));
}

// SDL reads the driver's name when its audio starts; each device starts and
// stops SDL's audio, so a test can pick its driver.
class SdlAudioDeviceTest : public ::testing::Test {
protected:
    // Putting the dummy driver back after each test keeps a later test from picking up the disk
    // driver or a driver that does not exist.
    void TearDown() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(SdlAudioDeviceTest, DummyDriverTakesSamplesAtItsOwnPace)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundMixer mixer;
    // 88,200 stereo samples are one second at 44,100 Hz, so the cursor moves well before the loop
    // wraps.
    auto buffer = Load(mixer, kStereo16, std::vector<std::int16_t>(88200, 7));
    buffer->Play(true);
    auto device = OpenSdlAudioDevice(mixer);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->Name(), "SDL dummy");
    EXPECT_TRUE(Eventually([&] { return buffer->Positions().play != 0; }));
}

TEST_F(SdlAudioDeviceTest, DiskDriverRecordsTheMixersOutput)
{
    // SDL's disk driver writes what it plays to the file named in SDL_DISKAUDIOFILE.
    const fs::path raw = fs::temp_directory_path() / ("kre_sdl_" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    SoundMixer mixer;
    auto buffer = Load(mixer, kStereo16, std::vector<std::int16_t>{1234, -4321, 1234, -4321});
    buffer->Play(true);
    auto device = OpenSdlAudioDevice(mixer);
    ASSERT_TRUE(device);
    // Waiting for 16,384 bytes, 8,192 samples, to be written.
    EXPECT_TRUE(Eventually([&] { return fs::exists(raw) && fs::file_size(raw) >= 16384; }));
    // Closing the device first, so the file is complete before it is read.
    device.reset();
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    fs::remove(raw);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // SDL writes silence while the device waits to be started.
    std::size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    // After the leading silence there must be at least 8,192 samples, alternating 1234 and -4321
    // from the first one on.
    ASSERT_GE(samples.size() - first, 8192U);
    for (std::size_t i = first; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], (i - first) % 2 ? -4321 : 1234) << "sample " << i;
}

TEST_F(SdlAudioDeviceTest, NoDeviceMeansNoAudioDevice)
{
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SoundMixer mixer;
    // An unknown driver name leaves no device to open.
    EXPECT_FALSE(OpenSdlAudioDevice(mixer));
}

}  // namespace
