// Ogg Vorbis files encoded at test time with libvorbisenc, so no binary
// fixtures are kept: any signal, any channel count and rate.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace ogg_fixture {

using Bytes = std::vector<std::uint8_t>;
using Signal = std::function<float(int frame, int channel)>;

inline void AppendPage(Bytes& to, const ogg_page& page)
{
    to.insert(to.end(), page.header, page.header + page.header_len);
    to.insert(to.end(), page.body, page.body + page.body_len);
}

// Moves the analysed blocks into pages, one page at least for each call, so
// that even short streams have pages to damage.
inline void Drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, Bytes& out)
{
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            ogg_stream_packetin(&stream, &packet);
    }
    while (ogg_stream_flush(&stream, &page) == 1)
        AppendPage(out, page);
}

// `frames` frames of `signal`, which may go beyond -1..1.
inline Bytes Encode(int channels, int rate, int frames, const Signal& signal)
{
    vorbis_info info;
    vorbis_info_init(&info);
    EXPECT_EQ(vorbis_encode_init_vbr(&info, channels, rate, 0.3F), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 77);
    ogg_packet headers[3];
    vorbis_analysis_headerout(&dsp, &comment, &headers[0], &headers[1], &headers[2]);
    for (ogg_packet& header : headers)
        ogg_stream_packetin(&stream, &header);
    Bytes out;
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) == 1)
        AppendPage(out, page);
    for (int done = 0; done < frames;) {
        const int count = std::min(1024, frames - done);
        float** planes = vorbis_analysis_buffer(&dsp, count);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < count; ++i)
                planes[c][i] = signal(done + i, c);
        vorbis_analysis_wrote(&dsp, count);
        done += count;
        Drain(dsp, block, stream, out);
    }
    vorbis_analysis_wrote(&dsp, 0);
    Drain(dsp, block, stream, out);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Bytes of the page that starts at `at`.
inline std::size_t PageSize(const Bytes& file, std::size_t at)
{
    const std::size_t segments = file[at + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        size += file[at + 27 + i];
    return size;
}

// A file of Encode with every byte of its audio packets changed, the type bit
// that opens each among them, so that libvorbis refuses every one as no audio
// packet. The headers stay (the identification header fills the first page,
// the other two the second), and so do the pages: their checksums are set anew.
inline Bytes DamageAudio(Bytes file)
{
    std::size_t index = 0;
    for (std::size_t at = 0; at < file.size(); at += PageSize(file, at), ++index) {
        if (index < 2)
            continue;
        const long header = 27 + file[at + 26];
        ogg_page page{file.data() + at, header, file.data() + at + header,
                      static_cast<long>(PageSize(file, at)) - header};
        for (long i = 0; i < page.body_len; ++i)
            page.body[i] ^= 0xA5;
        ogg_page_checksum_set(&page);
    }
    return file;
}

}  // namespace ogg_fixture
