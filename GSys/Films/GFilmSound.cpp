/*
 * Keeps a film's sound with its picture. Follow takes the picture's frame. It tops up the looping
 * mixer buffer, or calls Restart when the sound heard is more than kDrift frames away; Restart
 * silences the buffer and seeks. Writing runs FeedTo, Take, Decode and Convert: packets go from
 * the demuxer to the decoder, and the samples are resampled to 16 bits at kRate. Writing reaches
 * up to kLead frames past the picture. After a seek, Place measures how far the first decoded
 * piece lies from the frame sought. skip_ then drops or pads frames, so that positions in the
 * buffer match film frames.
 */
#include "GSys/Films/GFilmSound.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/common.h>
}

#include "GSys/Films/GFFmpeg.h"
#include "GSys/Sound/GSoundOutput.h"

namespace {

// One sample frame in the buffer's time base, so av_rescale_q converts between sample frames and
// stream ticks.
constexpr AVRational kFrameTime{1, GFilmSound::kRate};

// The stream's layout; one of the usual ones when the file names none.
AVChannelLayout LayoutOf(const AVChannelLayout& given)
{
    AVChannelLayout layout{};
    // A layout that is unspecified or fails the check is replaced by the default for its channel
    // count.
    if (given.order == AV_CHANNEL_ORDER_UNSPEC || GFF().av_channel_layout_check(&given) == 0)
        GFF().av_channel_layout_default(&layout, given.nb_channels);
    else
        GFF().av_channel_layout_copy(&layout, &given);
    return layout;
}

std::int64_t StartOf(const AVStream& stream)
{
    // A stream with no start time is taken to start at zero.
    return stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
}

}  // namespace

GFilmSound::GFilmSound() = default;

GFilmSound::~GFilmSound()
{
    // Only a film that opened has FFmpeg loaded and may hold a resampler.
    if (resampler_)
        GFF().swr_free(&resampler_);
}

bool GFilmSound::Open(const char* path)
{
    SoundMixer* mixer = GSoundOutput::Instance().Mixer();
    if (!mixer || !demuxer_.Open(path))
        return false;
    AVFormatContext* format = demuxer_.Format();
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        // Only the first audio stream is kept. Every other stream is marked discarded, so the
        // demuxer drops its packets.
        if (!stream_ && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            stream_ = stream;
        else
            stream->discard = AVDISCARD_ALL;
    }
    // A time base that is zero or negative would break the rescaling in Seek and Place.
    if (!stream_ || stream_->time_base.num <= 0 || stream_->time_base.den <= 0 || !OpenDecoder())
        return false;
    // Mono stays mono (heard on both sides at full level); more than two
    // channels are mixed down to two.
    channels_ = stream_->codecpar->ch_layout.nb_channels == 1 ? 1 : 2;
    const SoundFormat sound{channels_, 16, kRate};
    // With two 16-bit channels BlockAlign is 4, so the buffer holds kSeconds * kRate * 4 bytes.
    buffer_ = mixer->CreateBuffer(sound, static_cast<std::size_t>(kSeconds * kRate * sound.BlockAlign()));
    return buffer_ != nullptr;
}

bool GFilmSound::OpenDecoder()
{
    const AVCodec* decoder = GFF().avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!decoder)
        return false;
    codec_.reset(GFF().avcodec_alloc_context3(decoder));
    packet_.reset(GFF().av_packet_alloc());
    frame_.reset(GFF().av_frame_alloc());
    return codec_ && packet_ && frame_ && GFF().avcodec_parameters_to_context(codec_.get(), stream_->codecpar) >= 0 &&
           GFF().avcodec_open2(codec_.get(), decoder, nullptr) >= 0;
}

void GFilmSound::Follow(std::int64_t frame, int level)
{
    if (!buffer_)
        return;
    buffer_->SetVolume(level);
    // The first call, or drift past kDrift frames in either direction, restarts the sound instead
    // of feeding it.
    if (!started_ || std::llabs(Heard() - frame) > kDrift) {
        Restart(frame);
        return;
    }
    ClearPlayed();
    FeedTo(frame + kLead);
}

void GFilmSound::Restart(std::int64_t frame)
{
    if (!buffer_)
        return;
    buffer_->Stop();
    // A film just opened is at its start already.
    if ((started_ || frame != 0) && !Seek(frame))
        ended_ = true;
    SoundLock lock;
    // The whole ring is silenced before writing from zero, so nothing from the old position plays
    // if the feed falls short.
    if (buffer_->Lock(0, buffer_->Size(), lock)) {
        std::memset(lock.first, 0, lock.firstBytes);
        buffer_->Unlock();
    }
    buffer_->SetCurrentPosition(0);
    // Both match the play cursor, which was just set to 0.
    write_ = lastPlay_ = 0;
    next_ = frame;
    FeedTo(frame + kLead);
    buffer_->Play(true);
    started_ = true;
}

bool GFilmSound::Seek(std::int64_t frame)
{
    GFF().avcodec_flush_buffers(codec_.get());
    GFF().swr_free(&resampler_);
    pending_.clear();
    pendingAt_ = 0;
    skip_ = 0;
    sought_ = frame;
    placed_ = ended_ = draining_ = false;
    const std::int64_t stamp =
        av_sat_add64(StartOf(*stream_), GFF().av_rescale_q(frame, kFrameTime, stream_->time_base));
    // The seek goes back to a point at or before the stamp; Place later finds how far before it
    // landed.
    return GFF().av_seek_frame(demuxer_.Format(), stream_->index, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
}

std::int64_t GFilmSound::Heard() const
{
    const std::size_t size = buffer_->Size();
    // Bytes written but not yet played, taken around the ring. For example, size 1000, write_ 100
    // and play 900 give 200 bytes; at 4 bytes a frame, the listener is 50 frames behind next_.
    const std::size_t queued = (write_ + size - buffer_->Positions().play) % size;
    return next_ - static_cast<std::int64_t>(queued / static_cast<std::size_t>(buffer_->Format().BlockAlign()));
}

void GFilmSound::FeedTo(std::int64_t frame)
{
    if (frame <= next_)
        return;
    const std::size_t size = buffer_->Size();
    const auto frameBytes = static_cast<std::size_t>(buffer_->Format().BlockAlign());
    // Up to two frames short of the play cursor: the mixer reads the frame
    // under it and the next one.
    std::size_t room = (buffer_->Positions().play + size - write_ - 1) % size + 1;
    room = room > 2 * frameBytes ? room - 2 * frameBytes : 0;
    const std::size_t bytes = std::min(static_cast<std::size_t>(frame - next_) * frameBytes, room);
    SoundLock lock;
    if (bytes == 0 || !buffer_->Lock(write_, bytes, lock))
        return;
    // A lock that wraps past the ring's end comes back in two pieces, which are filled in order.
    Take(lock.first, lock.firstBytes);
    Take(lock.second, lock.secondBytes);
    buffer_->Unlock();
    write_ = (write_ + bytes) % size;
    next_ += static_cast<std::int64_t>(bytes / frameBytes);
}

void GFilmSound::ClearPlayed()
{
    const std::size_t size = buffer_->Size();
    const std::size_t play = buffer_->Positions().play;
    // Bytes the cursor has passed since lastPlay_, taken around the ring.
    const std::size_t played = (play + size - lastPlay_) % size;
    SoundLock lock;
    if (played > 0 && buffer_->Lock(lastPlay_, played, lock)) {
        std::memset(lock.first, 0, lock.firstBytes);
        if (lock.second)
            std::memset(lock.second, 0, lock.secondBytes);
        buffer_->Unlock();
    }
    lastPlay_ = play;
}

void GFilmSound::Take(std::uint8_t* out, std::size_t bytes)
{
    const auto frameBytes = static_cast<std::size_t>(channels_) * 2;
    while (bytes > 0) {
        // A negative skip_ means the first decoded sample lies after the frame sought, so that
        // many frames of silence come first.
        if (skip_ < 0) {
            const std::size_t n = std::min(bytes, static_cast<std::size_t>(-skip_) * frameBytes);
            std::memset(out, 0, n);
            skip_ += static_cast<std::int64_t>(n / frameBytes);
            out += n;
            bytes -= n;
            continue;
        }
        // Bytes of pending_ not yet written, two for each 16-bit sample.
        const std::size_t ready = (pending_.size() - pendingAt_) * 2;
        if (ready == 0) {
            if (ended_ || !Decode()) {
                std::memset(out, 0, bytes);
                return;
            }
            continue;
        }
        if (skip_ > 0) {
            // Only whole frames are dropped. pendingAt_ counts samples, so each frame moves it by
            // channels_.
            const auto drop = std::min(static_cast<std::size_t>(skip_), ready / frameBytes);
            pendingAt_ += drop * static_cast<std::size_t>(channels_);
            skip_ -= static_cast<std::int64_t>(drop);
            continue;
        }
        const std::size_t n = std::min(bytes, ready);
        std::memcpy(out, pending_.data() + pendingAt_, n);
        // pendingAt_ counts samples, so it moves by half the bytes copied.
        pendingAt_ += n / 2;
        out += n;
        bytes -= n;
    }
}

bool GFilmSound::Decode()
{
    // The loop runs until samples come out, since a decoded frame may give none while the
    // resampler fills.
    pending_.clear();
    pendingAt_ = 0;
    while (pending_.empty()) {
        const int got = GFF().avcodec_receive_frame(codec_.get(), frame_.get());
        if (got == 0) {
            Place(*frame_);
            Convert(frame_.get());
            GFF().av_frame_unref(frame_.get());
            continue;
        }
        // EAGAIN means the decoder wants more input, except once the demuxer has given everything.
        if (got != AVERROR(EAGAIN) || draining_) {
            // The end, or a decoder that cannot go on: what the resampler
            // still holds comes out, then silence.
            Convert(nullptr);
            ended_ = true;
            return !pending_.empty();
        }
        if (GFF().av_read_frame(demuxer_.Format(), packet_.get()) < 0) {
            draining_ = true;
            // A null packet starts draining, so the decoder gives back the frames it holds and
            // then an error ends the loop.
            GFF().avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        // A damaged packet is skipped; the sound goes on with the next one.
        if (packet_->stream_index == stream_->index)
            GFF().avcodec_send_packet(codec_.get(), packet_.get());
        GFF().av_packet_unref(packet_.get());
    }
    return true;
}

void GFilmSound::Place(const AVFrame& frame)
{
    // Only the first frame after a seek sets skip_.
    if (placed_)
        return;
    placed_ = true;
    const std::int64_t stamp = frame.best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE)
        skip_ = sought_ - GFF().av_rescale_q(av_sat_sub64(stamp, StartOf(*stream_)), stream_->time_base, kFrameTime);
}

bool GFilmSound::Configure(const AVFrame& frame)
{
    const int channels = frame.ch_layout.nb_channels;
    // The resampler is rebuilt only when the input's sample format, rate or channel count changes.
    if (resampler_ && frame.format == fromFormat_ && frame.sample_rate == fromRate_ && channels == fromChannels_)
        return true;
    GFF().swr_free(&resampler_);
    AVChannelLayout from = LayoutOf(frame.ch_layout);
    AVChannelLayout to{};
    GFF().av_channel_layout_default(&to, channels_);
    const bool made = GFF().swr_alloc_set_opts2(&resampler_, &to, AV_SAMPLE_FMT_S16, kRate, &from,
                                           static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                           nullptr) >= 0 &&
                      GFF().swr_init(resampler_) >= 0;
    GFF().av_channel_layout_uninit(&from);
    GFF().av_channel_layout_uninit(&to);
    if (!made) {
        GFF().swr_free(&resampler_);
        return false;
    }
    fromFormat_ = frame.format;
    fromRate_ = frame.sample_rate;
    fromChannels_ = channels;
    return true;
}

void GFilmSound::Convert(const AVFrame* frame)
{
    // A frame configures the resampler for itself; null can only flush a resampler that already
    // exists.
    if (frame ? !Configure(*frame) : !resampler_)
        return;
    const int samples = frame ? frame->nb_samples : 0;
    // swr_get_out_samples gives an upper bound for this input plus what the resampler holds.
    // pending_ grows by that bound and is then cut back to what was made.
    const int room = GFF().swr_get_out_samples(resampler_, samples);
    if (room <= 0)
        return;
    const std::size_t at = pending_.size();
    pending_.resize(at + static_cast<std::size_t>(room) * static_cast<std::size_t>(channels_));
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + at);
    const int made = GFF().swr_convert(resampler_, &out, room,
                                       frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                       samples);
    // A negative result from swr_convert adds nothing.
    pending_.resize(at + static_cast<std::size_t>(std::max(made, 0)) * static_cast<std::size_t>(channels_));
}
