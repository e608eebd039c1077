#include "platform/OggStream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

// Samples are stored in the host's order, which must be little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr std::size_t kBlockBytes = 4096;
// Bytes read in search of the first page before the input is taken for no
// Ogg stream at all: the largest page (65,307 bytes) and as much before it.
constexpr std::size_t kFirstPageSearch = 128 * 1024;

constexpr const char* kNotOgg = "Input does not appear to be an Ogg bitstream.";
constexpr const char* kBadFirstPage = "Error reading first page of Ogg bitstream data.";
constexpr const char* kBadFirstPacket = "Error reading initial header packet.";
constexpr const char* kNotVorbis = "This Ogg bitstream does not contain Vorbis audio data.";
constexpr const char* kBadHeader = "Corrupt secondary header.";
constexpr const char* kHeadersCut = "End of file before finding all Vorbis headers!";
constexpr const char* kDamaged = "Corrupt or missing data in the Ogg bitstream was skipped.";
constexpr const char* kCut = "The Ogg bitstream ends before its last page.";
constexpr const char* kNoSound = "No audio data in the Ogg bitstream could be decoded.";

// Damaged data can decode to values far out of range, or to NaN: the clamps
// come before the conversion so that it is always defined (NaN gives -32767).
inline std::int16_t ToSample(float value)
{
    float v = value * 32767.0F;
    v = v > -32767.0F ? v : -32767.0F;
    v = v < 32767.0F ? v : 32767.0F;
    return static_cast<std::int16_t>(v);
}

// One or two channels go in blocks of 16 frames: each channel's block is
// converted on its own, then the two are interleaved. Loops of a fixed
// length let the compiler use vector instructions.
template <int Channels>
void ConvertFrames(float* const* planes, int frames, std::uint8_t* out)
{
    constexpr int kBlock = 16;
    int i = 0;
    for (; i + kBlock <= frames; i += kBlock, out += 2 * Channels * kBlock) {
        std::int16_t converted[Channels][kBlock];
        for (int c = 0; c < Channels; ++c) {
            const float* plane = planes[c] + i;
            for (int k = 0; k < kBlock; ++k)
                converted[c][k] = ToSample(plane[k]);
        }
        std::int16_t block[Channels * kBlock];
        for (int k = 0; k < kBlock; ++k) {
            block[Channels * k] = converted[0][k];
            if constexpr (Channels == 2)
                block[2 * k + 1] = converted[1][k];
        }
        std::memcpy(out, block, sizeof block);
    }
    for (; i < frames; ++i, out += 2 * Channels)
        for (int c = 0; c < Channels; ++c) {
            const std::int16_t sample = ToSample(planes[c][i]);
            std::memcpy(out + 2 * c, &sample, 2);
        }
}

// Interleaves `frames` frames of `channels` planes into little-endian bytes.
void Convert(float* const* planes, int channels, int frames, std::uint8_t* out)
{
    if (channels == 1)
        return ConvertFrames<1>(planes, frames, out);
    if (channels == 2)
        return ConvertFrames<2>(planes, frames, out);
    const std::size_t stride = static_cast<std::size_t>(channels) * 2;
    for (int c = 0; c < channels; ++c) {
        std::uint8_t* to = out + 2 * c;
        for (int i = 0; i < frames; ++i, to += stride) {
            const std::int16_t sample = ToSample(planes[c][i]);
            std::memcpy(to, &sample, 2);
        }
    }
}

}  // namespace

// The library state of one pass over the stream; each part is cleared only
// when it was set up.
struct OggStream::Codec {
    ogg_sync_state sync{};
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool streamReady = false;
    bool dspReady = false;
    bool blockReady = false;

    Codec()
    {
        ogg_sync_init(&sync);
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
    }
    ~Codec()
    {
        if (blockReady)
            vorbis_block_clear(&block);
        if (dspReady)
            vorbis_dsp_clear(&dsp);
        if (streamReady)
            ogg_stream_clear(&stream);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        ogg_sync_clear(&sync);
    }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
};

OggSource OggMemorySource(std::span<const std::uint8_t> bytes)
{
    auto at = std::allocate_shared<std::size_t>(HeapAllocator<std::size_t>(HeapOwner()), 0);
    return {[bytes, at](std::uint8_t* into, std::size_t wanted) {
                const std::size_t n = std::min(wanted, bytes.size() - *at);
                if (n > 0)
                    std::memcpy(into, bytes.data() + *at, n);
                *at += n;
                return n;
            },
            [at] {
                *at = 0;
                return true;
            }};
}

OggStream::OggStream() = default;

OggStream::~OggStream() = default;

bool OggStream::Open(OggSource source, std::string& error)
{
    Close();
    source_ = std::move(source);
    return Start(error);
}

void OggStream::Close()
{
    codec_.reset();
    channels_ = rate_ = 0;
    pendingAt_ = pendingEnd_ = 0;
}

bool OggStream::Rewind(std::string& error)
{
    if (!source_.rewind || !source_.rewind()) {
        Close();
        error = "The Ogg bitstream cannot be read again from its start.";
        return false;
    }
    return Start(error);
}

bool OggStream::AtEnd() const
{
    return !codec_ || (drained_ && pendingAt_ == pendingEnd_);
}

bool OggStream::Start(std::string& error)
{
    Close();
    codec_ = HEAP_MAKE(Codec);
    lastPage_ = drained_ = sounded_ = skipped_ = false;
    problem_.clear();
    if (!ReadHeaders(error)) {
        Close();
        return false;
    }
    Codec& c = *codec_;
    if (vorbis_synthesis_init(&c.dsp, &c.info) != 0) {
        Close();
        error = kBadHeader;
        return false;
    }
    c.dspReady = true;
    vorbis_block_init(&c.dsp, &c.block);
    c.blockReady = true;
    channels_ = c.info.channels;
    rate_ = static_cast<int>(std::min<long>(c.info.rate, INT_MAX));
    return true;
}

// The identification header on the first page, then the comment and set-up
// headers, which may share pages and may share their last page with audio.
bool OggStream::ReadHeaders(std::string& error)
{
    Codec& c = *codec_;
    if (!FindFirstPage()) {
        error = kNotOgg;
        return false;
    }
    ogg_stream_init(&c.stream, ogg_page_serialno(&c.page));
    c.streamReady = true;
    if (PageIn() < 0) {
        error = kBadFirstPage;
        return false;
    }
    if (ogg_stream_packetout(&c.stream, &c.packet) != 1) {
        error = kBadFirstPacket;
        return false;
    }
    if (vorbis_synthesis_headerin(&c.info, &c.comment, &c.packet) < 0) {
        error = kNotVorbis;
        return false;
    }
    for (int headers = 1; headers < 3;) {
        const int got = ogg_stream_packetout(&c.stream, &c.packet);
        if (got < 0 || (got == 1 && vorbis_synthesis_headerin(&c.info, &c.comment, &c.packet) < 0)) {
            error = kBadHeader;
            return false;
        }
        if (got == 1) {
            ++headers;
            continue;
        }
        const int page = ogg_sync_pageout(&c.sync, &c.page);
        if (page == 1)
            PageIn();  // pages of other streams are refused and dropped
        else if (page == 0 && !ReadBlock()) {
            error = kHeadersCut;
            return false;
        }
    }
    return true;
}

bool OggStream::FindFirstPage()
{
    Codec& c = *codec_;
    for (std::size_t searched = 0; searched <= kFirstPageSearch; searched += kBlockBytes) {
        int found = 0;
        do
            found = ogg_sync_pageout(&c.sync, &c.page);  // -1: bytes before a page were skipped
        while (found < 0);
        if (found == 1)
            return true;
        if (!ReadBlock())
            return false;
    }
    return false;
}

bool OggStream::ReadBlock()
{
    Codec& c = *codec_;
    char* into = ogg_sync_buffer(&c.sync, kBlockBytes);
    const std::size_t got = into ? source_.read(reinterpret_cast<std::uint8_t*>(into), kBlockBytes) : 0;
    if (got == 0)
        return false;
    ogg_sync_wrote(&c.sync, static_cast<long>(std::min(got, kBlockBytes)));
    return true;
}

// Hands the decoder the next audio packet; false when the stream has none left.
bool OggStream::NextPacket()
{
    Codec& c = *codec_;
    for (;;) {
        const int got = ogg_stream_packetout(&c.stream, &c.packet);
        if (got == 1) {
            if (vorbis_synthesis(&c.block, &c.packet) == 0)
                vorbis_synthesis_blockin(&c.dsp, &c.block);
            else
                Skip();
            return true;
        }
        if (got < 0) {
            Skip();
            continue;
        }
        if (lastPage_)
            return false;
        const int page = ogg_sync_pageout(&c.sync, &c.page);
        if (page == 1) {
            PageIn();  // pages of other logical streams are refused and dropped
        } else if (page < 0) {
            Skip();
        } else if (!ReadBlock()) {
            Note(kCut);
            return false;
        }
    }
}

// Hands the page just read to the logical stream; a short stream's last page
// may be one that also carries headers.
int OggStream::PageIn()
{
    Codec& c = *codec_;
    const int accepted = ogg_stream_pagein(&c.stream, &c.page);
    if (accepted == 0 && ogg_page_eos(&c.page))
        lastPage_ = true;
    return accepted;
}

std::size_t OggStream::Decode(std::uint8_t* out, std::size_t bytes)
{
    if (!codec_)
        return 0;
    Codec& c = *codec_;
    const std::size_t frameBytes = static_cast<std::size_t>(channels_) * 2;
    std::size_t written = TakePending(out, bytes);
    while (written < bytes && !drained_) {
        float** planes = nullptr;
        const int ready = vorbis_synthesis_pcmout(&c.dsp, &planes);
        if (ready <= 0) {
            drained_ = !NextPacket();
            // A stream that damage left without a single sample says so, in
            // place of the first fault met on the way.
            if (drained_ && !sounded_ && skipped_)
                problem_ = kNoSound;
            continue;
        }
        sounded_ = true;
        const std::size_t fit = (bytes - written) / frameBytes;
        if (fit == 0) {
            Convert(planes, channels_, 1, pending_);
            vorbis_synthesis_read(&c.dsp, 1);
            pendingAt_ = 0;
            pendingEnd_ = frameBytes;
            written += TakePending(out + written, bytes - written);
            continue;
        }
        const int frames = static_cast<int>(std::min<std::size_t>(fit, static_cast<std::size_t>(ready)));
        Convert(planes, channels_, frames, out + written);
        vorbis_synthesis_read(&c.dsp, frames);
        written += static_cast<std::size_t>(frames) * frameBytes;
    }
    return written;
}

std::size_t OggStream::TakePending(std::uint8_t* out, std::size_t bytes)
{
    const std::size_t n = std::min(bytes, pendingEnd_ - pendingAt_);
    if (n > 0)
        std::memcpy(out, pending_ + pendingAt_, n);
    pendingAt_ += n;
    return n;
}

void OggStream::Skip()
{
    skipped_ = true;
    Note(kDamaged);
}

void OggStream::Note(const char* problem)
{
    if (problem_.empty())
        problem_ = problem;
}
