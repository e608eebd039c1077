// The WAV reader on files built chunk by chunk: the layouts real writers
// produce, and damaged or unplayable files, which are refused with a reason
// and never read past their end.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/WavFile.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutLe(Bytes& to, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A "fmt " body: tag, channels, rate, bytes per second, block alignment, and
// bits per sample unless `length` is 14; then zeros up to `length`.
Bytes Fmt(int tag, int channels, int rate, int bits, std::size_t length = 16)
{
    Bytes body;
    const int align = channels * bits / 8;
    PutLe(body, static_cast<std::uint32_t>(tag), 2);
    PutLe(body, static_cast<std::uint32_t>(channels), 2);
    PutLe(body, static_cast<std::uint32_t>(rate), 4);
    PutLe(body, static_cast<std::uint32_t>(rate * align), 4);
    PutLe(body, static_cast<std::uint32_t>(align), 2);
    PutLe(body, static_cast<std::uint32_t>(bits), 2);
    body.resize(length, 0);
    return body;
}

Bytes Samples(std::size_t count)
{
    Bytes samples;
    for (std::size_t i = 0; i < count; ++i)
        samples.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    return samples;
}

// A RIFF WAVE file of chunks; a chunk's stated size may differ from its body.
class Wav {
public:
    Wav& Chunk(const char* id, const Bytes& body) { return Chunk(id, body, static_cast<std::uint32_t>(body.size())); }
    Wav& Chunk(const char* id, const Bytes& body, std::uint32_t stated)
    {
        chunks_.insert(chunks_.end(), id, id + 4);
        PutLe(chunks_, stated, 4);
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        if (body.size() % 2 && stated == body.size())
            chunks_.push_back(0);
        return *this;
    }
    Wav& Raw(const Bytes& bytes)
    {
        chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes File(const char* riff = "RIFF", const char* wave = "WAVE") const
    {
        Bytes file(riff, riff + 4);
        PutLe(file, static_cast<std::uint32_t>(chunks_.size() + 4), 4);
        file.insert(file.end(), wave, wave + 4);
        file.insert(file.end(), chunks_.begin(), chunks_.end());
        return file;
    }

private:
    Bytes chunks_;
};

TEST(WavFile, ReadsTheLayoutsWritersProduce)
{
    const Bytes data = Samples(40);
    const struct {
        const char* name;
        Bytes file;
        SoundFormat format;
        std::size_t dataAt, dataBytes;
    } cases[] = {
        {"16-bit stereo", Wav().Chunk("fmt ", Fmt(1, 2, 22050, 16)).Chunk("data", data).File(), {2, 16, 22050}, 44, 40},
        {"8-bit mono", Wav().Chunk("fmt ", Fmt(1, 1, 8000, 8)).Chunk("data", Samples(7)).File(), {1, 8, 8000}, 44, 7},
        {"14-byte format: bits from the alignment", Wav().Chunk("fmt ", Fmt(1, 2, 11025, 16, 14)).Chunk("data", data).File(),
         {2, 16, 11025}, 42, 40},
        {"18-byte format with an extra size", Wav().Chunk("fmt ", Fmt(1, 1, 44100, 16, 18)).Chunk("data", data).File(),
         {1, 16, 44100}, 46, 40},
        {"odd chunk before the data is padded",
         Wav().Chunk("fmt ", Fmt(1, 1, 44100, 16)).Chunk("LIST", Samples(5)).Chunk("data", data).File(), {1, 16, 44100},
         58, 40},
        {"data before the format", Wav().Chunk("data", data).Chunk("fmt ", Fmt(1, 2, 48000, 16)).File(), {2, 16, 48000},
         20, 40},
        {"data claiming more than is there keeps what is there",
         Wav().Chunk("fmt ", Fmt(1, 2, 22050, 16)).Chunk("data", data, 1000000).File(), {2, 16, 22050}, 44, 40},
        {"data size all ones (streamed)", Wav().Chunk("fmt ", Fmt(1, 1, 22050, 16)).Chunk("data", data, 0xFFFFFFFF).File(),
         {1, 16, 22050}, 44, 40},
        {"half a frame at the end is dropped", Wav().Chunk("fmt ", Fmt(1, 2, 22050, 16)).Chunk("data", Samples(42)).File(),
         {2, 16, 22050}, 44, 40},
        {"what follows both chunks is not read",
         Wav().Chunk("fmt ", Fmt(1, 1, 22050, 8)).Chunk("data", data).Chunk("junk", {}, 0xFFFFFF00).Raw({1, 2}).File(),
         {1, 8, 22050}, 44, 40},
        {"second format chunk ignored",
         Wav().Chunk("fmt ", Fmt(1, 1, 22050, 8)).Chunk("fmt ", Fmt(3, 7, 1, 32)).Chunk("data", data).File(),
         {1, 8, 22050}, 68, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavSound sound;
        std::string error;
        ASSERT_TRUE(ParseWavFile(c.file, sound, error)) << error;
        EXPECT_EQ(sound.format.channels, c.format.channels);
        EXPECT_EQ(sound.format.bitsPerSample, c.format.bitsPerSample);
        EXPECT_EQ(sound.format.sampleRate, c.format.sampleRate);
        EXPECT_EQ(sound.samples.data(), c.file.data() + c.dataAt);
        EXPECT_EQ(sound.samples.size(), c.dataBytes);
    }
}

TEST(WavFile, RefusesDamagedOrUnplayableFiles)
{
    const Bytes data = Samples(40);
    const Bytes format = Fmt(1, 2, 22050, 16);
    const struct {
        const char* name;
        Bytes file;
        const char* error;
    } cases[] = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"header cut", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'}, "not a RIFF WAVE file"},
        {"big-endian RIFX", Wav().Chunk("fmt ", format).Chunk("data", data).File("RIFX"), "not a RIFF WAVE file"},
        {"not WAVE", Wav().Chunk("fmt ", format).Chunk("data", data).File("RIFF", "AVI "), "not a RIFF WAVE file"},
        {"no chunks", Wav().File(), "no \"fmt \" chunk"},
        {"no format", Wav().Chunk("data", data).File(), "no \"fmt \" chunk"},
        {"no data", Wav().Chunk("fmt ", format).File(), "no \"data\" chunk"},
        {"no data, a cut chunk header", Wav().Chunk("fmt ", format).Raw({'d', 'a', 't'}).File(), "no \"data\" chunk"},
        {"format shorter than 14 bytes", Wav().Chunk("fmt ", Fmt(1, 2, 22050, 16, 12)).Chunk("data", data).File(),
         "the \"fmt \" chunk is shorter than 14 bytes"},
        {"format past the end", Wav().Chunk("fmt ", format, 40).File(), "the \"fmt \" chunk runs past the end of the file"},
        {"chunk before the data past the end",
         Wav().Chunk("fmt ", format).Chunk("LIST", Samples(4), 5000).Chunk("data", data).File(),
         "the \"LIST\" chunk runs past the end of the file"},
        {"unprintable chunk id past the end", Wav().Chunk("\x01\x02zz", Samples(4), 99).File(),
         "the \"??zz\" chunk runs past the end of the file"},
        {"format past the end after data", Wav().Chunk("data", data).Chunk("fmt ", format, 17).File(),
         "the \"fmt \" chunk runs past the end of the file"},
        {"floating point", Wav().Chunk("fmt ", Fmt(3, 2, 22050, 32)).Chunk("data", data).File(),
         "unsupported sample format 3 (only PCM plays)"},
        {"ADPCM", Wav().Chunk("fmt ", Fmt(2, 1, 22050, 4, 20)).Chunk("data", data).File(),
         "unsupported sample format 2 (only PCM plays)"},
        {"extensible", Wav().Chunk("fmt ", Fmt(0xFFFE, 2, 22050, 16, 40)).Chunk("data", data).File(),
         "unsupported sample format 65534 (only PCM plays)"},
        {"three channels", Wav().Chunk("fmt ", Fmt(1, 3, 22050, 16)).Chunk("data", data).File(),
         "unsupported number of channels: 3"},
        {"no channels", Wav().Chunk("fmt ", Fmt(1, 0, 22050, 16)).Chunk("data", data).File(),
         "unsupported number of channels: 0"},
        {"24 bits", Wav().Chunk("fmt ", Fmt(1, 2, 22050, 24)).Chunk("data", data).File(), "unsupported sample size: 24 bits"},
        {"14-byte format of 24 bits", Wav().Chunk("fmt ", Fmt(1, 1, 22050, 24, 14)).Chunk("data", data).File(),
         "unsupported sample size: 24 bits"},
        {"alignment not matching", Wav().Chunk("fmt ", [] {
             Bytes f = Fmt(1, 2, 22050, 16);
             f[12] = 2;
             return f;
         }()).Chunk("data", data).File(),
         "block alignment 2 does not match 2 channels of 16 bits"},
        {"rate zero", Wav().Chunk("fmt ", Fmt(1, 1, 0, 16)).Chunk("data", data).File(), "unsupported sample rate: 0"},
        {"rate beyond any card", Wav().Chunk("fmt ", Fmt(1, 1, 1000000, 16)).Chunk("data", data).File(),
         "unsupported sample rate: 1000000"},
        {"empty data", Wav().Chunk("fmt ", format).Chunk("data", {}).File(), "the \"data\" chunk holds no samples"},
        {"less than a frame", Wav().Chunk("fmt ", format).Chunk("data", Samples(3)).File(),
         "the \"data\" chunk holds no samples"},
        {"data stated, none present", Wav().Chunk("fmt ", format).Chunk("data", {}, 4000).File(),
         "the \"data\" chunk holds no samples"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WavSound sound;
        sound.samples = c.file;
        std::string error;
        EXPECT_FALSE(ParseWavFile(c.file, sound, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(sound.samples.empty());
    }
}

// Every prefix of a good file is either refused or read within its bytes.
TEST(WavFile, EveryCutOfAFileStaysInsideIt)
{
    const Bytes file =
        Wav().Chunk("LIST", Samples(9)).Chunk("fmt ", Fmt(1, 2, 22050, 16)).Chunk("data", Samples(400)).File();
    for (std::size_t size = 0; size <= file.size(); ++size) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        WavSound sound;
        std::string error;
        if (!ParseWavFile(cut, sound, error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_GE(sound.samples.data(), cut.data());
        EXPECT_LE(sound.samples.data() + sound.samples.size(), cut.data() + cut.size());
        EXPECT_EQ(sound.samples.size() % 4, 0U);
        EXPECT_EQ(sound.samples.size(), (size - 62) / 4 * 4);
    }
}

}  // namespace
