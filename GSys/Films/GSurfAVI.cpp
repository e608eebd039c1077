#include "GSys/Films/GSurfAVI.h"
#include "GSys/Core/GMem.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/common.h>
}

#include "GSys/Files/GPack.h"
#include "GSys/Films/GFFmpeg.h"
#include "GSys/Films/GFilmAhead.h"
#include "GSys/Films/GFilmFile.h"
#include "GSys/Films/GFilmSound.h"
#include "GSys/Films/GFilmYUV.h"
#include "GSys/Pictures/GDisplay.h"
#include "GSys/Sound/GSound.h"

namespace {

// Films larger than this are refused, doubled height included: no real film
// comes near it, and a damaged header must not make us allocate gigabytes.
constexpr int kMaxSide = 8192;
constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;
// sws_scale may write a little past the last row's end.
constexpr std::size_t kScratchPadding = 64;
// Frames decoded ahead of the one shown: enough that the decoder need not
// wait for the frame it had to be taken.
constexpr std::size_t kFramesAhead = 2;

struct ScalerFree {
    void operator()(SwsContext* scaler) const { GFF().sws_freeContext(scaler); }
};

// swscale wants the full-range ("J") formats named as their plain twins,
// with the range given apart.
AVPixelFormat PlainFormat(AVPixelFormat format, bool& fullRange)
{
    static const std::pair<AVPixelFormat, AVPixelFormat> kTwins[] = {
        {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P}, {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
        {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P}, {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
        {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P}};
    for (const auto& [jpeg, plain] : kTwins) {
        if (format == jpeg) {
            fullRange = true;
            return plain;
        }
    }
    return format;
}

}  // namespace

// The open film: its file, demuxer, video decoder and the last frame
// decoded, and its sound track when it has one and the sound system plays.
struct GSurfAVI::Film {
    // Declared in the order they are built; destroyed in reverse.
    GFilmFile demuxer;
    AVFormatContext* format = nullptr;  // the demuxer's
    GFilmPtr<AVCodecContext> codec;
    GFilmPtr<AVPacket> packet;
    GFilmPtr<AVFrame> incoming;
    GFilmPtr<AVFrame> frame;  // frame number `decoded`
    // The frame being shown, held while the decoder moves on, with the
    // numbers it stands for.
    GFilmAhead::Entry shown;
    // Frames GFilmYUV does not take (other formats, another size) go through
    // swscale into `scratch`.
    std::unique_ptr<SwsContext, ScalerFree> scaler;
    // What the scaler takes (width, height, format, range) and gives (format).
    std::array<int, 5> scalerFormats{};
    // The converted frame: rows of `stride` bytes, room for RGB24; made
    // when first needed.
    GVector<std::uint8_t> scratch;
    int stride = 0;

    AVStream* stream = nullptr;
    int width = 0, height = 0;
    std::int64_t frameCount = 0;
    std::int64_t start = 0;  // time stamp of frame 0
    // The last frame out of the decoder; -1 before the first or after a seek.
    std::int64_t decoded = -1;
    // The frame number decoded before it: frames of a file that dropped
    // some numbers stand for every number after that one up to their own.
    std::int64_t previous = -1;
    GFilmAudio audio;
    GUnique<GFilmSound> sound;
    // Decodes the frames after the one shown while that one is converted;
    // everything above but `shown`, the converters and the sound belongs to
    // it until it is stopped. Last, so that it stops first.
    GFilmAhead ahead{kFramesAhead};

    bool Open(const char* path);
    bool OpenDecoder();
    void NoteAudio();
    bool NextFrame();
    bool DecodeTo(std::int64_t index);
    // The next frame into `entry`, as the decoding ahead asks; none after the
    // last one shown.
    bool DecodeNext(GFilmAhead::Entry& entry);
    // The frame last decoded into `entry`, with its numbers.
    bool Hold(GFilmAhead::Entry& entry);
    // Makes `shown` the frame standing for number `index`.
    bool Pick(std::int64_t index);
    // The shown frame in `scratch` as `target` pixels, scaled to the film's
    // size if its own differs.
    bool Convert(AVPixelFormat target);
};

bool GSurfAVI::Film::Open(const char* path)
{
    if (!demuxer.Open(path))
        return false;
    format = demuxer.Format();
    for (unsigned i = 0; i < format->nb_streams && !stream; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            stream = format->streams[i];
    if (!stream)
        return false;
    width = stream->codecpar->width;
    height = stream->codecpar->height;
    // Room for the doubled height modes.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        std::int64_t{width} * height * 2 > kMaxPixels)
        return false;
    // An AVI stream's time base is scale / rate: one step per frame.
    if (stream->time_base.num <= 0 || stream->time_base.den <= 0)
        return false;
    frameCount = stream->nb_frames > 0 ? stream->nb_frames : std::max<std::int64_t>(stream->duration, 0);
    start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    NoteAudio();
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i] != stream)
            format->streams[i]->discard = AVDISCARD_ALL;
    if (!OpenDecoder())
        return false;
    // A film whose first frame does not decode is not played at all.
    return NextFrame();
}

bool GSurfAVI::Film::OpenDecoder()
{
    const AVCodec* decoder = GFF().avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return false;
    codec.reset(GFF().avcodec_alloc_context3(decoder));
    packet.reset(GFF().av_packet_alloc());
    incoming.reset(GFF().av_frame_alloc());
    frame.reset(GFF().av_frame_alloc());
    shown.frame.reset(GFF().av_frame_alloc());
    return codec && packet && incoming && frame && shown.frame &&
           GFF().avcodec_parameters_to_context(codec.get(), stream->codecpar) >= 0 &&
           GFF().avcodec_open2(codec.get(), decoder, nullptr) >= 0;
}

void GSurfAVI::Film::NoteAudio()
{
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters& sound = *format->streams[i]->codecpar;
        if (sound.codec_type == AVMEDIA_TYPE_AUDIO) {
            audio = {true, sound.sample_rate, sound.ch_layout.nb_channels, sound.bits_per_coded_sample,
                     GFF().avcodec_get_name(sound.codec_id)};
            return;
        }
    }
}

bool GSurfAVI::Film::NextFrame()
{
    for (;;) {
        const int got = GFF().avcodec_receive_frame(codec.get(), incoming.get());
        if (got == 0) {
            // Saturating: a damaged file's time stamps may be anything.
            const std::int64_t stamp = incoming->best_effort_timestamp;
            previous = decoded;
            decoded = stamp == AV_NOPTS_VALUE ? av_sat_add64(decoded, 1) : av_sat_sub64(stamp, start);
            GFF().av_frame_unref(frame.get());
            GFF().av_frame_move_ref(frame.get(), incoming.get());
            return true;
        }
        if (got != AVERROR(EAGAIN))
            return false;
        if (GFF().av_read_frame(format, packet.get()) < 0) {
            // End of the file: the decoder gives out the frames it still holds.
            if (GFF().avcodec_send_packet(codec.get(), nullptr) < 0)
                return false;
            continue;
        }
        const int sent =
            packet->stream_index == stream->index ? GFF().avcodec_send_packet(codec.get(), packet.get()) : 0;
        GFF().av_packet_unref(packet.get());
        if (sent < 0)
            return false;
    }
}

bool GSurfAVI::Film::DecodeTo(std::int64_t index)
{
    // Going back: from the key frame at or before `index`, since the frames
    // between depend on it.
    const bool back = index <= previous;
    if (back) {
        if (GFF().av_seek_frame(format, stream->index, av_sat_add64(start, index), AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        GFF().avcodec_flush_buffers(codec.get());
        decoded = previous = -1;
    }
    while (decoded < index)
        if (!NextFrame())
            return false;
    // The first frame after a seek stands for the numbers from `index` on,
    // not for every number since the start: those were not looked at.
    if (back && previous < 0)
        previous = index - 1;
    return true;
}

bool GSurfAVI::Film::DecodeNext(GFilmAhead::Entry& entry)
{
    // The last frame is never shown (the film wraps before it).
    if (decoded >= frameCount - 2)
        return false;
    if (!entry.frame)
        entry.frame.reset(GFF().av_frame_alloc());
    else
        GFF().av_frame_unref(entry.frame.get());  // a frame taken before; its buffers can go
    return entry.frame && NextFrame() && Hold(entry);
}

bool GSurfAVI::Film::Hold(GFilmAhead::Entry& entry)
{
    GFF().av_frame_unref(entry.frame.get());
    // A frame that could not be held stands for no number.
    const bool held = GFF().av_frame_ref(entry.frame.get(), frame.get()) >= 0;
    entry.number = held ? decoded : -1;
    entry.previous = held ? previous : -1;
    return held;
}

bool GSurfAVI::Film::Pick(std::int64_t index)
{
    // A frame stands for the numbers after the one decoded before it.
    if (shown.previous < index && index <= shown.number)
        return true;
    // Forward: through the frames decoded ahead, as DecodeTo would.
    if (index > shown.number) {
        while (ahead.Take(shown))
            if (shown.number >= index)
                return true;
    }
    ahead.Stop();
    if (!DecodeTo(index) || !Hold(shown))
        return false;
    ahead.Start([this](GFilmAhead::Entry& entry) { return DecodeNext(entry); });
    return true;
}

bool GSurfAVI::Film::Convert(AVPixelFormat target)
{
    const AVFrame& in = *shown.frame;
    if (in.width <= 0 || in.height <= 0 || in.format < 0)
        return false;
    bool fullRange = in.color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = PlainFormat(static_cast<AVPixelFormat>(in.format), fullRange);
    const std::array<int, 5> formats{in.width, in.height, format, fullRange, target};
    if (!scaler || formats != scalerFormats) {
        // Fast bilinear: frames rarely need scaling, and 16-bit targets have no
        // full chroma interpolation to offer.
        scaler.reset(GFF().sws_alloc_context());
        const std::pair<const char*, std::int64_t> options[] = {
            {"srcw", in.width}, {"srch", in.height}, {"src_format", format},    {"src_range", fullRange},
            {"dstw", width},    {"dsth", height},    {"dst_format", target}, {"sws_flags", SWS_FAST_BILINEAR}};
        for (const auto& [name, value] : options)
            if (scaler && GFF().av_opt_set_int(scaler.get(), name, value, 0) < 0)
                scaler.reset();
        if (!scaler || GFF().sws_init_context(scaler.get(), nullptr, nullptr) < 0) {
            scaler.reset();
            return false;
        }
        scalerFormats = formats;
    }
    stride = (width * (target == AV_PIX_FMT_RGB24 ? 3 : 2) + 31) / 32 * 32;
    scratch.resize(static_cast<std::size_t>(width * 3 + 31) / 32 * 32 * height + kScratchPadding);
    std::uint8_t* planes[4] = {scratch.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    return GFF().sws_scale(scaler.get(), in.data, in.linesize, 0, in.height, planes, strides) == height;
}

GSurfAVI::GSurfAVI() = default;

const SoundBuffer* GSurfAVI::SoundTrack() const
{
    return film_ && film_->sound ? film_->sound->Buffer() : nullptr;
}
GSurfAVI::~GSurfAVI() = default;

void GSurfAVI::Reset()
{
    GSurface::Reset();
    film_.reset();
    ticks_ = 0;
    current_ = -1;
    frameCount_ = 0;
    audio_ = {};
}

void GSurfAVI::Load(const char* path, GFile*, bool)
{
    Reset();
    if (!path)
        return;
    auto film = G_MAKE_UNIQUE(Film);
    if (!film->Open(path))
        return;
    const std::string name = GameName_Lower(path);
    const bool doubled = name.find("_i.") != std::string::npos || name.find("_d.") != std::string::npos;
    MakeColourPlane(film->width, film->height * (doubled ? 2 : 1));
    frameCount_ = film->frameCount;
    audio_ = film->audio;
    if (audio_.present) {
        auto sound = G_MAKE_UNIQUE(GFilmSound);
        if (sound->Open(path))
            film->sound = std::move(sound);
    }
    film_ = std::move(film);
}

bool GSurfAVI::Advance(int ticks)
{
    if (!film_)
        return false;
    ticks_ += std::max(ticks, 0);
    // trunc(frames per second x seconds), frames per second = 1 / time base.
    const AVRational base = film_->stream->time_base;
    const std::int64_t wanted =
        GFF().av_rescale_rnd(ticks_, base.den, std::int64_t{kTicksPerSecond} * base.num, AV_ROUND_DOWN);
    if (wanted >= frameCount_ - 1 && current_ >= 0) {
        ticks_ = 0;
        if (film_->sound)
            film_->sound->Restart(0);
        return true;
    }
    // The sound first: decoding the picture takes a while.
    if (film_->sound)
        film_->sound->Follow(ticks_ * GFilmSound::kRate / kTicksPerSecond,
                             GSound_MusicLevel(GSound::Instance().MusicVolume()));
    const std::int64_t index = std::clamp<std::int64_t>(wanted, 0, std::max<std::int64_t>(frameCount_ - 1, 0));
    if (index != current_ && Show(index))
        current_ = index;
    return false;
}

bool GSurfAVI::Show(std::int64_t index)
{
    if (!film_->Pick(index))
        return false;
    const AVFrame& frame = *film_->shown.frame;
    const PixelFormat& display = GDisplay::Instance().Format();
    const bool usual = display.Is565() || display.code == PixelFormat::k555;
    // 16-bit films hold 5-5-5 pixels: copied, or widened for a 5-6-5 display.
    if (frame.format == AV_PIX_FMT_RGB555 && usual) {
        Write16(frame.data[0], frame.linesize[0], std::min(frame.width, film_->width),
                std::min(frame.height, film_->height), display.Is565());
        return true;
    }
    // Planar YUV at the film's size goes straight into the plane.
    const int columns = std::min(film_->width, Width()), rows = std::min(film_->height, Height());
    if (usual && frame.width == film_->width && frame.height == film_->height &&
        GFilmYUV::Write(frame, display.Is565(), ColourPlane().data(), Width(), columns, rows))
        return true;
    // swscale packs the other pixels for the usual displays; for any other
    // display, RGB24 is packed here.
    const AVPixelFormat target = !usual ? AV_PIX_FMT_RGB24 : display.Is565() ? AV_PIX_FMT_RGB565 : AV_PIX_FMT_RGB555;
    if (!film_->Convert(target))
        return false;
    if (target == AV_PIX_FMT_RGB24)
        WriteRGB24(film_->scratch.data(), film_->stride, film_->width, film_->height);
    else
        Write16(film_->scratch.data(), film_->stride, film_->width, film_->height, false);
    return true;
}

void GSurfAVI::WriteRGB24(const std::uint8_t* rgb, int stride, int width, int height)
{
    const PixelFormat& display = GDisplay::Instance().Format();
    GVector<std::uint16_t>& plane = ColourPlane();
    const int columns = std::min(width, Width()), rows = std::min(height, Height());
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = rgb + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint16_t* out = &plane[static_cast<std::size_t>(y) * Width()];
        for (int x = 0; x < columns; ++x, in += 3)
            out[x] = display.Pack(in[0], in[1], in[2]);
    }
}

void GSurfAVI::Write16(const std::uint8_t* pixels, int stride, int width, int height, bool widen555)
{
    GVector<std::uint16_t>& plane = ColourPlane();
    const int columns = std::min(width, Width()), rows = std::min(height, Height());
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint16_t* out = &plane[static_cast<std::size_t>(y) * Width()];
        std::memcpy(out, in, static_cast<std::size_t>(columns) * 2);
        // Red and green move up one place, green's new low bit 0; blue stays.
        if (widen555)
            for (int x = 0; x < columns; ++x)
                out[x] = static_cast<std::uint16_t>((out[x] & 0xFFE0) * 2 | (out[x] & 0x1F));
    }
}
