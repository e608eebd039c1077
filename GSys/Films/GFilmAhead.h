// Frames decoded ahead of the one shown, oldest first, by a thread of its
// own: it keeps decoding while there is room, so a film's frames come out
// of the decoder back to back and the caller converts one while the next
// ones are decoded. A hand-over per frame would leave the decoder idle for
// as long as the caller takes to notice and hand the next frame over.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

#include "GSys/Core/GJobThread.h"
#include "GSys/Core/GMem.h"
#include "GSys/Films/GFilmFile.h"

struct AVFrame;

class GFilmAhead {
public:
    struct Entry {
        std::int64_t number = -1;    // the frame's number
        std::int64_t previous = -1;  // the number decoded before it
        GFilmPtr<AVFrame> frame;     // made by the decoding function when null
    };
    // Decodes the next frame into `entry`; false at the end of what is to be
    // decoded or on an error, which ends the decoding ahead.
    using Decode = std::function<bool(Entry&)>;

    explicit GFilmAhead(std::size_t room);
    ~GFilmAhead();
    GFilmAhead(const GFilmAhead&) = delete;
    GFilmAhead& operator=(const GFilmAhead&) = delete;

    // All calls come from the one thread that owns the film.
    // Decoding ahead starts over with `decode`, after whatever was decoded
    // before is dropped.
    void Start(Decode decode);
    // Swaps the oldest frame decoded ahead into `entry` (its old frame is
    // kept for reuse), waiting while one is being decoded. False, and
    // `entry` unchanged, once decoding has ended and none is left.
    bool Take(Entry& entry);
    // Returns once nothing is decoded any more, and drops what was; what
    // `decode` uses is the caller's again.
    void Stop();

private:
    // The job on the thread: decodes until there is no room, the decoding
    // ends or Stop asks.
    void Fill();
    bool WaitForEntry(std::unique_lock<std::mutex>& lock);

    GVector<Entry> ring_;
    std::size_t oldest_ = 0;             // guarded by mutex_
    std::atomic<std::size_t> count_{0};  // changed under mutex_
    std::atomic<bool> filling_{false};   // a job runs; changed under mutex_
    bool ended_ = true;                  // decode said no more; guarded by mutex_
    std::atomic<bool> stopping_{false};
    Decode decode_;
    std::mutex mutex_;
    std::condition_variable changed_;
    GJobThread thread_;  // last: stops first
};
