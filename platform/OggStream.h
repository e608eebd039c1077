// An Ogg Vorbis decoder over libogg and libvorbis: reads a byte source in
// blocks of 4,096 bytes and delivers interleaved signed 16-bit little-endian
// samples at the stream's own rate and channel count. Each decoded sample is
// multiplied by 32767, truncated toward zero and clamped to -32767..32767.
// Only the first logical stream of a file is played; its end is the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Heap.h"
#include <span>
#include <string>

// Where the encoded bytes come from.
struct OggSource {
    // Copies up to `bytes` bytes into `into` and answers how many: 0 at the
    // end of the data (a read error counts as the end).
    std::function<std::size_t(std::uint8_t* into, std::size_t bytes)> read;
    // Goes back to the first byte; false when it cannot.
    std::function<bool()> rewind;
};

// Reads `bytes`, which must outlive every stream opened on the source.
OggSource OggMemorySource(std::span<const std::uint8_t> bytes);

class OggStream {
public:
    OggStream();
    ~OggStream();
    OggStream(const OggStream&) = delete;
    OggStream& operator=(const OggStream&) = delete;

    // Reads the three Vorbis headers. False, with the reason in `error` and
    // the stream closed, when the source is not a Vorbis stream that can be
    // decoded.
    bool Open(OggSource source, std::string& error);
    void Close();
    bool IsOpen() const { return codec_ != nullptr; }

    int Channels() const { return channels_; }
    int SampleRate() const { return rate_; }

    // Fills up to `bytes` bytes (any count: a frame cut at the end of one
    // call continues in the next) and answers how many were written; fewer
    // only at the end of the stream.
    std::size_t Decode(std::uint8_t* out, std::size_t bytes);
    // Every sample has been delivered (or the stream is closed).
    bool AtEnd() const;
    // Starts again from the first byte of the source, reading the headers
    // anew. False, with the reason and the stream closed, when that fails.
    bool Rewind(std::string& error);

    // The first problem met while decoding, for the log: damaged data that
    // was skipped, or data that ends before the stream's last page. A stream
    // that reaches its end without a sample because its audio data was
    // damaged says that instead. Empty when there was none.
    const HeapString& Problem() const { return problem_; }

private:
    struct Codec;

    bool Start(std::string& error);
    bool ReadHeaders(std::string& error);
    bool FindFirstPage();
    bool ReadBlock();
    bool NextPacket();
    int PageIn();
    void Skip();
    std::size_t TakePending(std::uint8_t* out, std::size_t bytes);
    void Note(const char* problem);

    OggSource source_;
    HeapUnique<Codec> codec_;
    int channels_ = 0;
    int rate_ = 0;
    bool lastPage_ = false;  // the page that ends the stream has been read
    bool drained_ = false;   // no packet is left to decode
    bool sounded_ = false;   // a sample has been decoded since the start
    bool skipped_ = false;   // damaged data has been skipped since the start
    HeapString problem_;
    // One frame converted for a call that asked for part of it.
    std::uint8_t pending_[2 * 255] = {};
    std::size_t pendingAt_ = 0;
    std::size_t pendingEnd_ = 0;
};
