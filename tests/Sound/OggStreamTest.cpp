// The Ogg Vorbis decoder on streams encoded here with libvorbisenc: what
// comes out, in pieces of any size, after a rewind, through a reader that
// gives a few bytes at a time, beside oggdec; and streams that are not Ogg,
// not Vorbis, cut short, damaged in the middle or damaged throughout; and
// streams that are meant to be empty.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <numbers>
#include <ogg/ogg.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <vorbis/vorbisenc.h>

#include "OggFixture.h"
#include "platform/OggStream.h"

namespace fs = std::filesystem;

namespace {

using ogg_fixture::AppendPage;
using ogg_fixture::Bytes;
using ogg_fixture::Encode;
using ogg_fixture::PageSize;

// The texts that Open and Problem are expected to give, compared word for word. The first six are
// what Open refuses a stream with; kDamaged, kCut and kNoSound are what Problem reports after
// decoding has run.
constexpr const char* kNotOgg = "Input does not appear to be an Ogg bitstream.";
constexpr const char* kBadFirstPage = "Error reading first page of Ogg bitstream data.";
constexpr const char* kBadFirstPacket = "Error reading initial header packet.";
constexpr const char* kNotVorbis = "This Ogg bitstream does not contain Vorbis audio data.";
constexpr const char* kBadHeader = "Corrupt secondary header.";
constexpr const char* kHeadersCut = "End of file before finding all Vorbis headers!";
constexpr const char* kDamaged = "Corrupt or missing data in the Ogg bitstream was skipped.";
constexpr const char* kCut = "The Ogg bitstream ends before its last page.";
constexpr const char* kNoSound = "No audio data in the Ogg bitstream could be decoded.";

// Channel 0 is a 440 Hz sine at half scale and every other channel is a 660 Hz sine at quarter
// scale. Time is frame / rate seconds, so at 22,050 Hz frame 22,050 is t = 1.
float Tone(int frame, int channel, int rate)
{
    const double t = static_cast<double>(frame) / rate;
    return static_cast<float>(channel == 0 ? 0.5 * std::sin(2 * std::numbers::pi * 440 * t)
                                           : 0.25 * std::sin(2 * std::numbers::pi * 660 * t));
}

// The defaults give one second of stereo at 22,050 Hz. The lambda captures `rate`, so what gets
// encoded is exactly what Tone gives back when a test compares against it.
Bytes ToneFile(int channels = 2, int rate = 22050, int frames = 22050)
{
    return Encode(channels, rate, frames, [rate](int f, int c) { return Tone(f, c, rate); });
}

// Ogg pages that carry the given packets, one page each.
Bytes Pages(const std::vector<Bytes>& packets)
{
    // Each packet is flushed as soon as it goes in, so no page holds two packets. No packet sets
    // e_o_s and the granule position stays 0, so these pages never close the stream.
    ogg_stream_state stream;
    ogg_stream_init(&stream, 5);
    Bytes out;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(packets[i].data());
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        ogg_page page;
        // A packet larger than one page can carry comes out over several pages, so the flush is
        // repeated until it returns nothing.
        while (ogg_stream_flush(&stream, &page) == 1)
            AppendPage(out, page);
    }
    ogg_stream_clear(&stream);
    return out;
}

// The packets of the first logical stream of `file`, in order.
std::vector<Bytes> PacketsOf(const Bytes& file)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes to the sync layer at once, so ogg_sync_pageout can return every page
    // without further reads.
    char* into = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(into, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    std::vector<Bytes> packets;
    // The stream state takes the serial number of the first page. ogg_stream_pagein refuses pages
    // with any other serial, so only the first logical stream gives packets.
    for (bool first = true; ogg_sync_pageout(&sync, &page) == 1; first = false) {
        if (first)
            ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) == 1)
            packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

// The identification header on the first page, every other packet on one
// page that ends the stream at the granule position `end`, as a muxer does
// with a track shorter than a page.
Bytes OnTwoPages(const std::vector<Bytes>& packets, ogg_int64_t end)
{
    ogg_stream_state stream;
    ogg_stream_init(&stream, 9);
    Bytes out;
    ogg_page page;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const bool last = i + 1 == packets.size();
        ogg_packet packet{};
        packet.packet = const_cast<unsigned char*>(packets[i].data());
        packet.bytes = static_cast<long>(packets[i].size());
        packet.b_o_s = i == 0;
        packet.e_o_s = last;
        // Header packets (the first three) carry granule position 0 and middle audio packets -1
        // (no position). The last packet carries `end`, which tells the decoder where the track
        // stops.
        packet.granulepos = last ? end : i < 3 ? 0 : -1;
        packet.packetno = static_cast<ogg_int64_t>(i);
        ogg_stream_packetin(&stream, &packet);
        // Flushing right after the identification header puts it alone on the first page. Every
        // later packet waits for the flush at the end.
        if (i == 0)
            while (ogg_stream_flush(&stream, &page) == 1)
                AppendPage(out, page);
    }
    // This final flush writes the packets gathered since the first page. The last of them has
    // e_o_s set, so this page ends the stream with granule position `end`.
    while (ogg_stream_flush(&stream, &page) == 1)
        AppendPage(out, page);
    ogg_stream_clear(&stream);
    return out;
}

// The three Vorbis header packets of a mono 22,050 Hz stream.
std::vector<Bytes> HeaderPackets()
{
    vorbis_info info;
    vorbis_info_init(&info);
    // The mono 22,050 Hz encoder is set up only to produce headers; no audio is analysed.
    vorbis_encode_init_vbr(&info, 1, 22050, 0.3F);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    ogg_packet headers[3];
    // The three header packets (identification, comment, set-up) are copied into Bytes before the
    // clears below release the encoder state.
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    std::vector<Bytes> packets;
    for (const ogg_packet& header : headers)
        packets.emplace_back(header.packet, header.packet + header.bytes);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return packets;
}

// Everything the stream gives, asked for `piece` bytes at a time.
Bytes DecodeAll(OggStream& stream, std::size_t piece = 65536)
{
    Bytes out;
    Bytes buffer(piece);
    // The loop ends on the first call that returns 0. A call may return fewer than `piece` bytes,
    // so only `got` bytes are kept each time.
    while (const std::size_t got = stream.Decode(buffer.data(), piece))
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    return out;
}

std::vector<std::int16_t> Samples(const Bytes& bytes)
{
    // Bytes are read as little-endian 16-bit pairs, and an odd trailing byte is dropped. For
    // example, {0x18, 0xFC} gives 0xFC18, which is -1000.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

TEST(OggStream, DecodesWhatWasEncoded)
{
    // Mono and stereo at four rates. Odd counts such as 4001 frames check that the output is
    // trimmed to the exact number of frames encoded.
    const struct {
        int channels, rate, frames;
    } cases[] = {{1, 22050, 11025}, {2, 44100, 30000}, {1, 8000, 4001}, {2, 48000, 24000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate << " Hz");
        const Bytes file = ToneFile(c.channels, c.rate, c.frames);
        OggStream stream;
        std::string error;
        ASSERT_TRUE(stream.Open(OggMemorySource(file), error)) << error;
        EXPECT_EQ(stream.Channels(), c.channels);
        EXPECT_EQ(stream.SampleRate(), c.rate);
        // A freshly opened stream is not at its end until its samples have been drained.
        EXPECT_FALSE(stream.AtEnd());
        const auto samples = Samples(DecodeAll(stream));
        // The decoder must give back exactly frames × channels samples, no padding and nothing
        // lost.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(c.frames * c.channels));
        double error2 = 0;
        for (int f = 0; f < c.frames; ++f)
            for (int ch = 0; ch < c.channels; ++ch) {
                // Each decoded sample is scaled back by 32767 and compared with the source value.
                // The RMS bound of 0.02 of full scale allows for lossy coding.
                const double d = samples[static_cast<std::size_t>(f * c.channels + ch)] / 32767.0 - Tone(f, ch, c.rate);
                error2 += d * d;
            }
        EXPECT_LT(std::sqrt(error2 / static_cast<double>(samples.size())), 0.02);
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_EQ(stream.Problem(), "");
    }
}

TEST(OggStream, AnyPieceSizeGivesTheSameBytes)
{
    const Bytes file = ToneFile();
    OggStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(OggMemorySource(file), error)) << error;
    const Bytes whole = DecodeAll(stream);
    // Pieces of 1 and 3 bytes split 16-bit samples and 4-byte stereo frames, so Decode must carry
    // partial frames across calls and still give the same bytes.
    for (const std::size_t piece : {1, 3, 4, 1001, 4095}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        // Each pass rewinds first, so every comparison starts from the first sample.
        ASSERT_TRUE(stream.Rewind(error)) << error;
        EXPECT_EQ(DecodeAll(stream, piece), whole);
    }
}

TEST(OggStream, RewindStartsAgainFromTheFirstSample)
{
    const Bytes file = ToneFile();
    OggStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(OggMemorySource(file), error)) << error;
    const Bytes whole = DecodeAll(stream);
    ASSERT_TRUE(stream.AtEnd());
    ASSERT_TRUE(stream.Rewind(error)) << error;
    // The whole output is 22050 × 2 × 2 = 88,200 bytes, so this asks for 44,101 bytes and stops
    // inside a sample. The rewind that follows must drop that leftover.
    Bytes half(whole.size() / 2 + 1);
    EXPECT_EQ(stream.Decode(half.data(), half.size()), half.size());
    EXPECT_TRUE(std::equal(half.begin(), half.end(), whole.begin()));
    ASSERT_TRUE(stream.Rewind(error)) << error;
    EXPECT_FALSE(stream.AtEnd());
    EXPECT_EQ(DecodeAll(stream), whole);
}

TEST(OggStream, ReadsThroughACallbackThatGivesFewBytes)
{
    const Bytes file = ToneFile(1);
    OggStream reference;
    std::string error;
    ASSERT_TRUE(reference.Open(OggMemorySource(file), error)) << error;
    const Bytes whole = DecodeAll(reference);

    // `at` is the read position shared with the lambda by reference. Each call gives at most 7
    // bytes, and 0 once the file is used up.
    std::size_t at = 0;
    OggSource dribble{[&](std::uint8_t* into, std::size_t bytes) {
                          const std::size_t n = std::min({bytes, std::size_t{7}, file.size() - at});
                          std::memcpy(into, file.data() + at, n);
                          at += n;
                          return n;
                      },
                      [] { return false; }};
    OggStream stream;
    ASSERT_TRUE(stream.Open(dribble, error)) << error;
    EXPECT_EQ(DecodeAll(stream), whole);
    EXPECT_FALSE(stream.Rewind(error));
    EXPECT_EQ(error, "The Ogg bitstream cannot be read again from its start.");
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_TRUE(stream.AtEnd());
    std::uint8_t byte = 0;
    // Once closed, the stream gives no more bytes.
    EXPECT_EQ(stream.Decode(&byte, 1), 0U);
}

TEST(OggStream, SamplesBeyondFullScaleStopAtPlusMinus32767)
{
    // A square wave at ±1.6 that flips every 50 frames, well past full scale. Decoded values must
    // clamp symmetrically to ±32767, never to -32768.
    const Bytes file = Encode(1, 22050, 8192, [](int f, int) { return (f / 50) % 2 ? 1.6F : -1.6F; });
    OggStream stream;
    std::string error;
    ASSERT_TRUE(stream.Open(OggMemorySource(file), error)) << error;
    const auto samples = Samples(DecodeAll(stream));
    EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
    EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32767);
}

// Files made by oggenc, decoded by oggdec and by us. oggdec rounds 32768
// times each decoded value, clamped to -32768..32767; carried through our
// conversion (32767 times, truncated, clamped to -32767..32767) its samples
// must come within one step of ours.
TEST(OggStream, AgreesWithOggdecOnFilesOfOggenc)
{
    // The shell's `command -v` finds both tools, or the test is skipped.
    if (std::system("command -v oggenc >/dev/null 2>&1 && command -v oggdec >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "oggenc and oggdec (vorbis-tools) are not installed";
    const struct {
        const char* name;
        int channels, rate;
        std::function<double(int frame, int channel)> signal;
    } cases[] = {
        {"mono tone", 1, 22050, [](int f, int) { return 0.5 * std::sin(f * 0.07); }},
        {"stereo tones", 2, 44100, [](int f, int c) { return Tone(f, c, 44100); }},
        {"stereo square at full scale", 2, 44100, [](int f, int c) { return (f / (40 + c)) % 2 ? 1.0 : -1.0; }},
    };
    // The process id in the directory name keeps concurrent runs from sharing files.
    const fs::path dir = fs::temp_directory_path() / ("kre_oggdec_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string raw = (dir / "in.raw").string(), ogg = (dir / "in.ogg").string(),
                      out = (dir / "out.raw").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int16_t> input;
        // One second of frames (`rate` of them), scaled by 32767 and clamped to the 16-bit range.
        for (int f = 0; f < c.rate; ++f)
            for (int ch = 0; ch < c.channels; ++ch)
                input.push_back(static_cast<std::int16_t>(std::clamp(c.signal(f, ch) * 32767.0, -32768.0, 32767.0)));
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size() * 2));
        // Raw signed 16-bit little-endian input with the given channels and rate, encoded at
        // quality 3. The oggdec line below writes the same raw layout back out.
        const std::string encode = "oggenc -Q -r -B 16 -C " + std::to_string(c.channels) + " -R " +
                                   std::to_string(c.rate) + " --raw-endianness 0 -q 3 -o " + ogg + " " + raw;
        ASSERT_EQ(std::system(encode.c_str()), 0);
        ASSERT_EQ(std::system(("oggdec -Q -R -b 16 -e 0 -s 1 -o " + out + " " + ogg).c_str()), 0);
        std::ifstream theirs(out, std::ios::binary);
        const auto expected = Samples(Bytes(std::istreambuf_iterator<char>(theirs), {}));
        std::ifstream encoded(ogg, std::ios::binary);
        const Bytes file(std::istreambuf_iterator<char>(encoded), {});

        OggStream stream;
        std::string error;
        ASSERT_TRUE(stream.Open(OggMemorySource(file), error)) << error;
        EXPECT_EQ(stream.Channels(), c.channels);
        EXPECT_EQ(stream.SampleRate(), c.rate);
        const auto ours = Samples(DecodeAll(stream));
        ASSERT_EQ(ours.size(), expected.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            // The oggdec sample is rescaled from its 32768 scale to ours. For example, 32767
            // becomes 32766.00003, truncated to 32766, and -32768 becomes exactly -32767; the ±1
            // tolerance covers oggdec rounding where we truncate.
            const int converted = std::clamp(static_cast<int>(expected[i] * 32767.0 / 32768.0), -32767, 32767);
            ASSERT_NEAR(ours[i], converted, 1) << "sample " << i;
        }
    }
    fs::remove_all(dir);
}

TEST(OggStream, RefusesWhatIsNotAVorbisStream)
{
    const Bytes good = ToneFile(1);
    // The byte length of the first page of the good file.
    const std::size_t firstPage = PageSize(good, 0);
    const std::vector<Bytes> headers = HeaderPackets();
    const Bytes garbage(300, 0x5A);

    Bytes newerVersion(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(firstPage));
    // Byte 4 of an Ogg page header is its version, which here is set to 1.
    newerVersion[4] = 1;
    // The page header is 27 bytes plus one lacing byte per segment, with the segment count at byte
    // 26. The CRC is recomputed so that the version is the only fault.
    ogg_page page{newerVersion.data(), 27 + newerVersion[26], newerVersion.data() + 27 + newerVersion[26],
                  static_cast<long>(firstPage) - 27 - newerVersion[26]};
    ogg_page_checksum_set(&page);

    // A first page whose packet goes on in a page that never comes.
    Bytes unfinished = Pages({Bytes(70000, 1)});
    unfinished.resize(PageSize(unfinished, 0));

    const struct {
        const char* name;
        Bytes file;
        const char* error;
    } cases[] = {
        {"empty", {}, kNotOgg},
        {"text", Bytes(10000, 'x'), kNotOgg},
        {"a page cut short", Bytes(good.begin(), good.begin() + 40), kNotOgg},
        {"a newer page version", newerVersion, kBadFirstPage},
        {"no whole packet on the first page", unfinished, kBadFirstPacket},
        {"not Vorbis", Pages({Bytes{'h', 'e', 'l', 'l', 'o'}, garbage}), kNotVorbis},
        {"damaged comment header", Pages({headers[0], garbage, headers[2]}), kBadHeader},
        {"damaged set-up header", Pages({headers[0], headers[1], garbage}), kBadHeader},
        {"only the first header", Pages({headers[0]}), kHeadersCut},
        {"cut after the first page", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(firstPage)),
         kHeadersCut},
        {"cut inside the set-up header", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(firstPage) + 100),
         kHeadersCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggStream stream;
        std::string error;
        // Every refusal leaves the stream closed and at its end, not half open.
        EXPECT_FALSE(stream.Open(OggMemorySource(c.file), error));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_TRUE(stream.AtEnd());
    }
}

// Damage after the headers: decoding goes on past it, ends, and says why.
TEST(OggStream, DamageInTheMiddleIsSkippedAndReported)
{
    // Two seconds of stereo give enough pages that the middle and page index 5 lie among the
    // audio.
    const Bytes good = ToneFile(2, 22050, 44100);
    OggStream reference;
    std::string error;
    ASSERT_TRUE(reference.Open(OggMemorySource(good), error)) << error;
    const std::size_t goodBytes = DecodeAll(reference).size();

    const std::size_t middle = good.size() / 2;
    Bytes flipped = good;
    // 300 bytes from the middle are XORed, so the pages they fall in fail their checksums.
    for (std::size_t i = middle; i < middle + 300; ++i)
        flipped[i] ^= 0xA5;
    Bytes inserted = good;
    // 3000 filler bytes go in the middle; the pages after them are untouched and must be found
    // again.
    inserted.insert(inserted.begin() + static_cast<std::ptrdiff_t>(middle), 3000, 0x33);
    // A whole page taken out: the pages around it no longer follow on.
    Bytes pageLost;
    // The file is walked page by page, copying every page except the sixth (index 5).
    for (std::size_t at = 0, index = 0; at < good.size(); at += PageSize(good, at), ++index)
        if (index != 5)
            pageLost.insert(pageLost.end(), good.begin() + static_cast<std::ptrdiff_t>(at),
                            good.begin() + static_cast<std::ptrdiff_t>(at + PageSize(good, at)));

    const struct {
        const char* name;
        Bytes file;
        const char* problem;
        std::size_t atLeast;  // bytes decoded: past the damage where there is more
    } cases[] = {
        {"cut in the middle", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(middle)), kCut, 1},
        {"bytes changed", flipped, kDamaged, goodBytes * 3 / 4},
        {"garbage put in", inserted, kDamaged, goodBytes * 3 / 4},
        {"a page taken out", pageLost, kDamaged, goodBytes * 3 / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggStream stream;
        ASSERT_TRUE(stream.Open(OggMemorySource(c.file), error)) << error;
        // Decoding in 4000-byte pieces.
        const std::size_t bytes = DecodeAll(stream, 4000).size();
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_EQ(stream.Problem(), c.problem);
        EXPECT_GE(bytes, c.atLeast);
        // Every damaged version gives less than the whole undamaged output.
        EXPECT_LT(bytes, goodBytes);
        // A rewind forgets the problem until it is met again.
        ASSERT_TRUE(stream.Rewind(error)) << error;
        // After a rewind, Problem is empty until decoding meets the damage again.
        EXPECT_EQ(stream.Problem(), "");
    }
}

// Audio so damaged that not one sample decodes says so, whatever fault came
// first. A stream that is meant to hold nothing, or so little that it ends on
// the page of its headers, is no fault.
TEST(OggStream, SilenceFromDamageIsReportedAndAnEmptyStreamIsNot)
{
    const Bytes tone = ToneFile(1, 22050, 4000);
    const Bytes damaged = ogg_fixture::DamageAudio(tone);
    // The byte length of the first two pages; the filler below replaces everything after them.
    const std::size_t headerBytes = PageSize(tone, 0) + PageSize(tone, PageSize(tone, 0));
    Bytes garbage(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(headerBytes));
    garbage.insert(garbage.end(), 3000, 0x33);
    const std::vector<Bytes> headers = HeaderPackets();
    const std::vector<Bytes> shortTone = PacketsOf(ToneFile(1, 22050, 1000));
    // At least six packets are needed, because the case below takes the first five (three headers
    // and two audio packets).
    ASSERT_GT(shortTone.size(), 5U);

    const struct {
        const char* name;
        Bytes file;
        std::size_t bytes;
        const char* problem;
    } cases[] = {
        {"every audio packet refused", damaged, 0, kNoSound},
        {"every audio packet refused, and cut short", Bytes(damaged.begin(), damaged.end() - 20), 0, kNoSound},
        {"garbage in place of the audio", garbage, 0, kNoSound},
        {"encoded from no samples", Encode(1, 22050, 0, [](int, int) { return 0.0F; }), 0, ""},
        {"headers alone, on the last page", OnTwoPages(headers, 0), 0, ""},
        {"two audio packets that the last position empties",
         OnTwoPages({shortTone[0], shortTone[1], shortTone[2], shortTone[3], shortTone[4]}, 0), 0, ""},
        {"a short track on the page of its headers", OnTwoPages(shortTone, 1000), 2000, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggStream stream;
        std::string error;
        ASSERT_TRUE(stream.Open(OggMemorySource(c.file), error)) << error;
        // Each case is decoded in 4000-byte pieces and must give exactly the listed number of
        // bytes.
        EXPECT_EQ(DecodeAll(stream, 4000).size(), c.bytes);
        EXPECT_TRUE(stream.AtEnd());
        EXPECT_EQ(stream.Problem(), c.problem);
    }
}

}  // namespace
