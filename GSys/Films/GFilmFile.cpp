/*
 * Opens a film through the file manager and gives FFmpeg read and seek callbacks over the GFile,
 * so the demuxer never opens the file itself. Open builds the file, then an I/O context around a
 * 32 KB buffer from av_malloc, then the format context. Each is held by a GFilmPtr, and the
 * matching GFilmFree overload releases it with the FFmpeg call that frees that kind of object.
 */
#include "GSys/Films/GFilmFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "GSys/Files/GFile.h"
#include "GSys/Files/GFileManager.h"
#include "GSys/Films/GFFmpeg.h"

namespace {

constexpr int kIoBufferSize = 32 * 1024;

int ReadFile(void* opaque, std::uint8_t* buffer, int size)
{
    const std::size_t n = static_cast<GFile*>(opaque)->Read(buffer, static_cast<std::size_t>(std::max(size, 0)));
    // At the end of the data FFmpeg expects AVERROR_EOF rather than a read of zero bytes.
    return n ? static_cast<int>(n) : AVERROR_EOF;
}

std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence)
{
    GFile& file = *static_cast<GFile*>(opaque);
    // AVSEEK_SIZE asks only for the file's size; the position is left as it is.
    if (whence & AVSEEK_SIZE)
        return file.GetSize();
    // AVSEEK_FORCE is only a hint, so it is stripped before the origin is checked.
    const int origin = whence & ~AVSEEK_FORCE;
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
        return AVERROR(EINVAL);
    // For example, SEEK_END with offset -100 on a 1000-byte file aims at byte 900.
    const std::int64_t base = origin == SEEK_CUR ? file.Tell() : origin == SEEK_END ? file.GetSize() : 0;
    // Memory files accept positions before the start; FFmpeg must not see them.
    if (base + offset < 0 || file.Seek(base + offset, 0) != 0)
        return AVERROR(EIO);
    return base + offset;
}

}  // namespace

void GFilmFree::operator()(GFile* file) const
{
    GFileManager::Instance().Close(file);
}

void GFilmFree::operator()(AVIOContext* io) const
{
    // FFmpeg may replace the buffer given in Open, so the one freed is whatever the context holds
    // now.
    GFF().av_freep(&io->buffer);
    GFF().avio_context_free(&io);
}

void GFilmFree::operator()(AVFormatContext* format) const
{
    GFF().avformat_close_input(&format);
}

void GFilmFree::operator()(AVCodecContext* codec) const
{
    GFF().avcodec_free_context(&codec);
}

void GFilmFree::operator()(AVPacket* packet) const
{
    GFF().av_packet_free(&packet);
}

void GFilmFree::operator()(AVFrame* frame) const
{
    GFF().av_frame_free(&frame);
}

bool GFilmFile::Open(const char* path)
{
    file_.reset(GFileManager::Instance().Open(path, "rb"));
    if (!file_ || !GFFmpeg::Load())
        return false;
    auto* buffer = static_cast<std::uint8_t*>(GFF().av_malloc(kIoBufferSize));
    if (!buffer)
        return false;
    io_.reset(GFF().avio_alloc_context(buffer, kIoBufferSize, 0, file_.get(), ReadFile, nullptr, SeekFile));
    if (!io_) {
        // The context was never made, so it does not own the buffer; the buffer is freed here.
        GFF().av_free(buffer);
        return false;
    }
    AVFormatContext* opened = GFF().avformat_alloc_context();
    if (!opened)
        return false;
    opened->pb = io_.get();
    // Films are AVI files whatever their name: no other container is guessed
    // from the bytes. On failure FFmpeg frees the context itself.
    if (GFF().avformat_open_input(&opened, path, GFF().av_find_input_format("avi"), nullptr) < 0)
        return false;
    format_.reset(opened);
    return true;
}
