// Films made at test time with the ffmpeg program (tests skip without it):
// playing and wrapping, seeking back over frames that are not key frames,
// colours and orientation per codec and display format, the doubled height
// modes, the sound track's format, films as sprites from Lua and from a data
// pack, files that are not films, and FFmpeg loaded only with the first film.
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "GSys/Core/GMem.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Files/GPack.h"
#include "GSys/Core/GJobThread.h"
#include "GSys/Films/GSurfAVI.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sprites/GSpr.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 64, kH = 48;

bool HaveFFmpeg()
{
    static const bool have = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
    return have;
}

// `inputs` holds everything before the output name: sources, filters, codec.
void MakeFilm(const std::string& inputs, const std::string& out)
{
    ASSERT_EQ(std::system(("ffmpeg -v error -nostdin -y " + inputs + " -f avi " + out).c_str()), 0) << inputs;
}

// testsrc changes from frame to frame; one second of it.
std::string TestPattern(int rate, const std::string& codec, double seconds = 1)
{
    return "-f lavfi -i testsrc=size=64x48:rate=" + std::to_string(rate) + " -t " + std::to_string(seconds) + " " + codec;
}

// Three bands, top to bottom red, green, blue; `filter` follows the stacking.
std::string Bands(const std::string& filter, const std::string& codec)
{
    std::string inputs;
    for (const char* colour : {"red", "lime", "blue"})
        inputs += std::string("-f lavfi -i color=c=") + colour + ":size=64x16:rate=30:d=1 ";
    return inputs + "-filter_complex vstack=inputs=3" + filter + " " + codec;
}

std::string Red(const std::string& codec)
{
    return "-f lavfi -i color=c=red:size=64x48:rate=30:d=1 " + codec;
}

std::vector<std::uint16_t> Plane(const GSurface& surface)
{
    return {surface.Pixels(), surface.Pixels() + static_cast<std::size_t>(surface.Width()) * surface.Height()};
}

// Whether a library whose file name starts with `name` is mapped into this process.
bool Mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/" + name) != std::string::npos)
            return true;
    return false;
}

std::string ReadBytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

class FilmTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        GDisplay::Instance().Init(kW, kH, PixelFormat::RGB565());
        if (!HaveFFmpeg())
            GTEST_SKIP() << "ffmpeg is not installed";
    }
    void TearDown() override
    {
        GJobThread::RunInline(false);
        GDisplay::Instance().Release();
        EngineFixture::TearDown();
    }
};

struct Codec {
    const char* name;
    const char* options;
};

// Intra-only codecs and one whose frames mostly depend on earlier ones.
const Codec kCodecs[] = {
    {"mjpeg", "-c:v mjpeg"},
    {"raw 24-bit", "-c:v rawvideo -pix_fmt bgr24"},
    {"mpeg4, a key frame every 7th", "-c:v mpeg4 -g 7 -bf 0"},
};

TEST_F(FilmTest, PlaysFrameByFrameWrapsBeforeTheLastAndSeeksBack)
{
    for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        MakeFilm(TestPattern(30, codec.options), "film.avi");
        GSurfAVI film;
        film.Load("film.avi", nullptr, false);
        ASSERT_EQ(film.Width(), kW);
        EXPECT_EQ(film.Height(), kH);
        EXPECT_EQ(film.FrameCount(), 30);
        EXPECT_EQ(film.CurrentFrame(), -1);
        EXPECT_EQ(Plane(film), std::vector<std::uint16_t>(kW * kH, 0));

        std::vector<std::vector<std::uint16_t>> shown(29);
        for (int frame = 1; frame <= 28; ++frame) {
            ASSERT_FALSE(film.Advance(1)) << frame;
            ASSERT_EQ(film.CurrentFrame(), frame);
            shown[frame] = Plane(film);
            EXPECT_NE(shown[frame], shown[frame - 1]) << frame;
        }
        // Frame 29 is the last: reaching it starts the film over unseen.
        EXPECT_TRUE(film.Advance(1));
        EXPECT_EQ(film.Time(), 0);
        EXPECT_EQ(film.CurrentFrame(), 28);

        // Back to frames between key frames, then forward again.
        EXPECT_FALSE(film.Advance(10));
        EXPECT_EQ(film.CurrentFrame(), 10);
        EXPECT_EQ(Plane(film), shown[10]);
        film.Advance(1);
        EXPECT_EQ(Plane(film), shown[11]);
        EXPECT_TRUE(film.Advance(100));
        film.Advance(3);
        EXPECT_EQ(Plane(film), shown[3]);
        // A seek that lands on the frame asked for (a key frame), then back
        // before it: that frame stands for its own number only.
        film.Advance(17);
        EXPECT_EQ(film.CurrentFrame(), 20);
        EXPECT_TRUE(film.Advance(100));
        film.Advance(14);
        EXPECT_EQ(Plane(film), shown[14]);
        EXPECT_TRUE(film.Advance(100));
        film.Advance(3);
        EXPECT_EQ(film.CurrentFrame(), 3);
        EXPECT_EQ(Plane(film), shown[3]);

        // Steps over several frames: the frames after the one shown are
        // decoded ahead, and the film goes on from there. With those frames
        // decoded before the shown one is converted (jobs run at once),
        // each picture is still its own frame's.
        for (const bool atOnce : {false, true}) {
            SCOPED_TRACE(atOnce ? "decoded ahead at once" : "decoded ahead meanwhile");
            GJobThread::RunInline(atOnce);
            GSurfAVI skipping;
            skipping.Load("film.avi", nullptr, false);
            skipping.Advance(1);
            for (int frame = 1; frame <= 25; frame += 4) {
                if (frame > 1) {
                    ASSERT_FALSE(skipping.Advance(4)) << frame;
                }
                ASSERT_EQ(skipping.CurrentFrame(), frame);
                EXPECT_EQ(Plane(skipping), shown[frame]) << frame;
            }
            GJobThread::RunInline(false);
        }
    }
}

// A file without frames 10 to 12: the frame after the gap stands for them,
// stepping forward, jumping into the gap, and after a seek back; with the
// frames decoded ahead meanwhile and at once.
TEST_F(FilmTest, TheFrameAfterAGapStandsForTheNumbersMissing)
{
    MakeFilm(TestPattern(30, "-vf \"select='not(between(n\\,10\\,12))'\" -fps_mode passthrough -c:v mjpeg"),
             "gap.avi");
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce ? "decoded ahead at once" : "decoded ahead meanwhile");
        GJobThread::RunInline(atOnce);
        GSurfAVI film;
        film.Load("gap.avi", nullptr, false);
        std::vector<std::vector<std::uint16_t>> shown(16);
        for (int frame = 1; frame <= 15; ++frame) {
            film.Advance(1);
            ASSERT_EQ(film.CurrentFrame(), frame);
            shown[frame] = Plane(film);
        }
        EXPECT_NE(shown[9], shown[13]);
        for (int frame : {10, 11, 12})
            EXPECT_EQ(shown[frame], shown[13]) << frame;
        EXPECT_NE(shown[14], shown[13]);

        EXPECT_TRUE(film.Advance(100));
        film.Advance(11);
        EXPECT_EQ(Plane(film), shown[13]) << "jumping into the gap";
        EXPECT_TRUE(film.Advance(100));
        film.Advance(15);
        EXPECT_TRUE(film.Advance(100));
        film.Advance(12);
        EXPECT_EQ(Plane(film), shown[13]) << "back into the gap";
        film.Advance(2);
        EXPECT_EQ(Plane(film), shown[14]);
    }
}

TEST_F(FilmTest, TheFrameDueFollowsTheFilmsRate)
{
    struct Case {
        int rate, ticks, frame;
    };
    const Case cases[] = {{15, 1, 0}, {15, 3, 1}, {25, 7, 5}, {30, 4, 4}, {60, 5, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        MakeFilm(TestPattern(c.rate, "-c:v mjpeg", 2), "film.avi");
        GSurfAVI film;
        film.Load("film.avi", nullptr, false);
        EXPECT_EQ(film.FrameCount(), 2 * c.rate);
        EXPECT_FALSE(film.Advance(c.ticks));
        EXPECT_EQ(film.CurrentFrame(), c.frame);
        EXPECT_DOUBLE_EQ(film.Time(), c.ticks / 30.0);
    }
}

TEST_F(FilmTest, AFilmOfOneFrameShowsItThenWrapsAtEveryStep)
{
    MakeFilm(Red("-frames:v 1 -c:v rawvideo -pix_fmt bgr24"), "one.avi");
    GSurfAVI film;
    film.Load("one.avi", nullptr, false);
    ASSERT_EQ(film.FrameCount(), 1);
    EXPECT_FALSE(film.Advance(1));
    EXPECT_EQ(film.Pixel(0, 0), 0xF800);
    EXPECT_TRUE(film.Advance(1));
    EXPECT_TRUE(film.Advance(1));
    EXPECT_EQ(film.Pixel(0, 0), 0xF800);
}

TEST_F(FilmTest, ColoursComeOutUprightInTheDisplaysFormat)
{
    struct Case {
        const char* name;
        std::string options;
        bool fiveFiveFive;  // 16-bit pixels: checked exactly
    };
    const Case cases[] = {
        {"mjpeg", Bands("", "-c:v mjpeg"), false},
        {"mjpeg 4:2:2", Bands("", "-c:v mjpeg -pix_fmt yuvj422p"), false},
        {"mjpeg 4:2:0", Bands("", "-c:v mjpeg -pix_fmt yuvj420p"), false},
        {"raw 4:2:0 limited range", Bands("", "-c:v rawvideo -pix_fmt yuv420p"), false},
        {"raw 24-bit top-down", Bands("", "-c:v rawvideo -pix_fmt bgr24"), false},
        {"raw 24-bit bottom-up", Bands(",vflip", "-c:v rawvideo -pix_fmt bgr24 -flipped_raw_rgb 1"), false},
        {"raw 16-bit", Bands("", "-c:v rawvideo -pix_fmt rgb555le"), true},
        {"mpeg4", Bands("", "-c:v mpeg4 -q:v 2"), false},
    };
    using Bands16 = std::array<std::uint16_t, 3>;
    const struct {
        const char* name;
        PixelFormat format;
        std::optional<Bands16> from555;  // the 16-bit film's red, green and blue
    } displays[] = {
        // Red and green move up one place, green's new low bit 0.
        {"5-6-5", PixelFormat::RGB565(), Bands16{0xF800, 0x07C0, 0x001F}},
        {"5-5-5", PixelFormat::RGB555(), Bands16{0x7C00, 0x03E0, 0x001F}},
        {"5-6-5 blue high", PixelFormat::FromMasks(0x001F, 0x07E0, 0xF800), std::nullopt},
    };
    for (const Case& c : cases) {
        MakeFilm(c.options, "bands.avi");
        for (const auto& [display, format, from555] : displays) {
            SCOPED_TRACE(std::string(c.name) + " on " + display);
            GDisplay::Instance().Init(kW, kH, format);
            GSurfAVI film;
            film.Load("bands.avi", nullptr, false);
            ASSERT_EQ(film.Width(), kW);
            film.Advance(1);
            // Band centres: red, green, blue.
            const int rows[] = {8, 24, 40};
            for (int band = 0; band < 3; ++band) {
                const std::uint16_t p = film.Pixel(kW / 2, rows[band]);
                const int channels[] = {format.Red(p), format.Green(p), format.Blue(p)};
                for (int channel = 0; channel < 3; ++channel) {
                    if (channel == band)
                        EXPECT_GE(channels[channel], 200) << "band " << band;
                    else
                        EXPECT_LE(channels[channel], 60) << "band " << band;
                }
            }
            if (c.fiveFiveFive && from555) {
                for (int band = 0; band < 3; ++band)
                    EXPECT_EQ(film.Pixel(kW / 2, rows[band]), (*from555)[band]) << "band " << band;
            }
        }
    }
}

TEST_F(FilmTest, GreysKeepTheirLevelInFullAndLimitedRangeFilms)
{
    // mjpeg holds full-range levels, mpeg4 limited ones: mixing them up
    // turns 64 into 56 or 74.
    for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(codec.name);
        MakeFilm(std::string("-f lavfi -i color=c=0x404040:size=64x48:rate=30:d=1 ") + codec.options, "grey.avi");
        GSurfAVI film;
        film.Load("grey.avi", nullptr, false);
        film.Advance(1);
        const PixelFormat& format = GDisplay::Instance().Format();
        const std::uint16_t p = film.Pixel(kW / 2, kH / 2);
        for (int level : {format.Red(p), format.Green(p), format.Blue(p)})
            EXPECT_NEAR(level, 64, 4);
    }
}

TEST_F(FilmTest, HeightModesDoubleTheSurfaceAndLeaveTheLowerHalfClear)
{
    struct Case {
        const char* name;
        int height;
    };
    const Case cases[] = {{"film.avi", kH},     {"film_i.avi", 2 * kH}, {"film_d.flm", 2 * kH},
                          {"FILM_I.AVI", 2 * kH}, {"film_id.avi", kH},  {"film_ii.avi", kH}};
    MakeFilm(Red("-c:v rawvideo -pix_fmt bgr24"), "red.avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::copy_file("red.avi", c.name, fs::copy_options::overwrite_existing);
        GSurfAVI film;
        film.Load(c.name, nullptr, false);
        ASSERT_EQ(film.Width(), kW);
        ASSERT_EQ(film.Height(), c.height);
        film.Advance(1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < kW; x += 7)
                ASSERT_EQ(film.Pixel(x, y), y < kH ? 0xF800 : 0) << x << "," << y;
    }
}

TEST_F(FilmTest, TheSoundTracksFormatIsKept)
{
    struct Case {
        const char* name;
        std::string inputs;
        GFilmAudio audio;
    };
    const Case cases[] = {
        {"silent", TestPattern(30, "-c:v mjpeg"), {}},
        {"pcm", "-f lavfi -i sine=sample_rate=22050 " + TestPattern(30, "-c:v mjpeg -c:a pcm_s16le"),
         {true, 22050, 1, 16, "pcm_s16le"}},
        {"stereo u8", "-f lavfi -i sine=sample_rate=11025 " + TestPattern(30, "-c:v mjpeg -c:a pcm_u8 -ac 2"),
         {true, 11025, 2, 8, "pcm_u8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeFilm(c.inputs, "film.avi");
        GSurfAVI film;
        film.Load("film.avi", nullptr, false);
        ASSERT_EQ(film.Width(), kW);
        const GFilmAudio& audio = film.Audio();
        EXPECT_EQ(audio.present, c.audio.present);
        EXPECT_EQ(audio.sampleRate, c.audio.sampleRate);
        EXPECT_EQ(audio.channels, c.audio.channels);
        EXPECT_EQ(audio.bitsPerSample, c.audio.bitsPerSample);
        EXPECT_EQ(audio.codec, c.audio.codec);
        // The sound's packets in between do not disturb the pictures.
        int steps = 1;
        while (!film.Advance(1) && steps < 100)
            ASSERT_EQ(film.CurrentFrame(), steps++);
        EXPECT_EQ(steps, 29);
    }
}

// Patches the width and height of the first stream's picture format.
std::string WithFrameSize(std::string bytes, std::int32_t width, std::int32_t height)
{
    const std::size_t at = bytes.find("strf");
    if (at != std::string::npos && at + 20 <= bytes.size()) {
        std::memcpy(&bytes[at + 12], &width, 4);
        std::memcpy(&bytes[at + 16], &height, 4);
    }
    return bytes;
}

// In a fresh process (the test's own program started again), so that no
// earlier test has opened a film: a missing film loads nothing either.
TEST_F(FilmTest, FFmpegIsLoadedWithTheFirstFilmOnly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MakeFilm(Red("-c:v mjpeg"), "film.avi");
    const auto firstFilm = [] {
        const bool atStart = Mapped("libavcodec.so");
        GSurfAVI film;
        film.Load("missing.avi", nullptr, false);
        const bool afterMissing = Mapped("libavcodec.so");
        film.Load("film.avi", nullptr, false);
        std::exit(!atStart && !afterMissing && film.Width() == kW && Mapped("libavcodec.so") ? 0 : 1);
    };
    EXPECT_EXIT(firstFilm(), testing::ExitedWithCode(0), "");
}

TEST_F(FilmTest, FilesThatAreNotPlayableFilmsLoadNothing)
{
    MakeFilm(TestPattern(30, "-c:v rawvideo -pix_fmt bgr24"), "good.avi");
    const std::string good = ReadBytes("good.avi");
    ASSERT_NE(good.find("movi"), std::string::npos);
    const struct {
        const char* name;
        std::optional<std::string> bytes;  // none: no file at all
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"text", "This is not a film, only some words.\n"},
        {"cut in the header", good.substr(0, 300)},
        {"cut before the first frame", good.substr(0, good.find("movi") + 4)},
        {"absurdly wide", WithFrameSize(good, 100000, 48)},
        {"absurdly large", WithFrameSize(good, 8000, 8000)},
        {"no width", WithFrameSize(good, 0, 48)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("bad.avi");
        if (c.bytes)
            Write("bad.avi", *c.bytes);
        GSurfAVI film;
        film.Load("bad.avi", nullptr, false);
        EXPECT_EQ(film.Width(), 0);
        EXPECT_EQ(film.Height(), 0);
        EXPECT_FALSE(film.Advance(1));
        GSpr sprite;
        EXPECT_FALSE(sprite.LoadFrom("bad.avi"));
        EXPECT_EQ(sprite.AnimationCount(), 0);
    }
}

TEST_F(FilmTest, AFilmCutShortPlaysTheFramesItHasAndStillWraps)
{
    MakeFilm(TestPattern(30, "-c:v rawvideo -pix_fmt bgr24"), "good.avi");
    const std::string good = ReadBytes("good.avi");
    Write("cut.avi", good.substr(0, good.size() / 2));
    GSurfAVI film;
    film.Load("cut.avi", nullptr, false);
    ASSERT_EQ(film.Width(), kW);
    EXPECT_EQ(film.FrameCount(), 30);  // as the header says
    int steps = 1;
    while (!film.Advance(1) && steps < 100)
        ++steps;
    EXPECT_EQ(steps, 29);
    const std::int64_t last = film.CurrentFrame();
    EXPECT_GT(last, 5);
    EXPECT_LT(last, 28);
    // And it plays again from the start.
    EXPECT_FALSE(film.Advance(2));
    EXPECT_EQ(film.CurrentFrame(), 2);
}

TEST_F(FilmTest, AFilmIsASpriteThatScriptsStepThrough)
{
    fs::create_directories("data/graphic");
    MakeFilm(Red("-c:v mjpeg"), "data/graphic/intro.avi");
    ASSERT_EQ(LuaDoString("i = GFX_Load('Intro.AVI') n = GFX_ACount(i) name = GFX_AGetName(i, 0)\n"
                          "frames = GFX_AGetFrmCount(i, 0) w, h = GFX_AGetFrmExtent(i, 0, 0)\n"
                          "steps = 0 repeat steps = steps + 1 until GFX_NextFrame(i) == 1 or steps > 100\n"
                          "GFX_APutXY(i, 0, 0, 0, 0, 0)"),
              0);
    EXPECT_EQ(LuaGetNumber("n"), 1);
    EXPECT_EQ(LuaGetString("name"), "Default");
    EXPECT_EQ(LuaGetNumber("frames"), 1);
    EXPECT_EQ(LuaGetNumber("w"), kW);
    EXPECT_EQ(LuaGetNumber("h"), kH);
    EXPECT_EQ(LuaGetNumber("steps"), 29);
    const PixelFormat& format = GDisplay::Instance().Format();
    const std::uint16_t drawn = GDisplay::Instance().Target().Row(kH / 2)[kW / 2];
    EXPECT_GE(format.Red(drawn), 200);
    EXPECT_LE(format.Green(drawn), 60);

    // A frame scaled down keeps its size as the film goes on.
    ASSERT_EQ(LuaDoString("GFX_Scale(i, 0, 0, 16, 8) GFX_NextFrame(i) GFX_NextFrame(i) w, h = GFX_AGetFrmExtent(i, 0, 0)"), 0);
    EXPECT_EQ(LuaGetNumber("w"), 16);
    EXPECT_EQ(LuaGetNumber("h"), 8);

    // Sprites that are not films, and no sprite at all, give nothing.
    ASSERT_EQ(LuaDoString("j = GFX_GetScreen(0, 0, 3, 3) a = select('#', GFX_NextFrame(j))\n"
                          "b = select('#', GFX_NextFrame(9999)) c = select('#', GFX_NextFrame(GFX_Load('none.avi')))"),
              0);
    for (const char* results : {"a", "b", "c"})
        EXPECT_EQ(LuaGetNumber(results), 0) << results;
}

TEST_F(FilmTest, FilmsPlayFromADataPack)
{
    fs::create_directories("packsrc");
    MakeFilm(TestPattern(30, "-c:v mpeg4 -g 7 -bf 0"), "packsrc/intro.flm");
    fs::copy_file("packsrc/intro.flm", "loose.flm");
    ASSERT_EQ(BuildPlainPack("films.kre", "packsrc"), 1u);
    fs::remove_all("packsrc");
    PathResolver::instance().invalidate();
    ASSERT_NE(GFileManager::Instance().RegisterPack(G_NEW(GPack), "films.kre", "data/films/", true), nullptr);

    GSurfAVI packed, loose;
    packed.Load("data/films/intro.flm", nullptr, false);
    loose.Load("loose.flm", nullptr, false);
    ASSERT_EQ(packed.Width(), kW);
    // Forward, then back over the wrap: the same pictures as from disk.
    for (int ticks : {5, 12, 30, 9}) {
        SCOPED_TRACE(ticks);
        EXPECT_EQ(packed.Advance(ticks), loose.Advance(ticks));
        EXPECT_EQ(packed.CurrentFrame(), loose.CurrentFrame());
        EXPECT_EQ(Plane(packed), Plane(loose));
    }
    EXPECT_EQ(packed.CurrentFrame(), 9);
}

}  // namespace
