// A film's AVI file opened for FFmpeg's demuxer through the file manager, so
// that it may lie in a data pack; and the deleters of the FFmpeg objects that
// the film's picture and sound readers hold.
#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
class GFile;

struct GFilmFree {
    void operator()(GFile* file) const;
    void operator()(AVIOContext* io) const;
    void operator()(AVFormatContext* format) const;
    void operator()(AVCodecContext* codec) const;
    void operator()(AVPacket* packet) const;
    void operator()(AVFrame* frame) const;
};

template <typename T>
using GFilmPtr = std::unique_ptr<T, GFilmFree>;

class GFilmFile {
public:
    // Opens `path` as an AVI file, whatever its name; false when it cannot
    // be read as one.
    bool Open(const char* path);
    // The demuxer; null until opened.
    AVFormatContext* Format() const { return format_.get(); }

private:
    // Declared in the order they are built; destroyed in reverse.
    GFilmPtr<GFile> file_;
    GFilmPtr<AVIOContext> io_;
    GFilmPtr<AVFormatContext> format_;
};
