#include "GSys/Films/GFilmAhead.h"

#include <utility>

GFilmAhead::GFilmAhead(std::size_t room) : ring_(room)
{
}

GFilmAhead::~GFilmAhead()
{
    Stop();
}

void GFilmAhead::Start(Decode decode)
{
    Stop();
    decode_ = std::move(decode);
    {
        std::lock_guard lock(mutex_);
        ended_ = false;
        filling_ = true;
    }
    thread_.Start([this] { Fill(); });
}

void GFilmAhead::Fill()
{
    for (;;) {
        std::size_t slot;
        {
            // The job is seen to end in the same step as it decides to, so
            // that a Take in between restarts it.
            std::lock_guard lock(mutex_);
            if (ended_ || stopping_ || count_ == ring_.size()) {
                filling_ = false;
                changed_.notify_all();
                return;
            }
            slot = (oldest_ + count_) % ring_.size();
        }
        // The free slot is this job's alone until it is counted. A decoder
        // that throws ends the decoding ahead, as one that fails does.
        bool decoded = false;
        try {
            decoded = decode_(ring_[slot]);
        } catch (...) {
        }
        std::lock_guard lock(mutex_);
        if (decoded)
            ++count_;
        else
            ended_ = true;
        changed_.notify_all();
    }
}

bool GFilmAhead::WaitForEntry(std::unique_lock<std::mutex>& lock)
{
    GJobThread::Watch([this] { return count_ > 0 || !filling_; });
    lock.lock();
    changed_.wait(lock, [this] { return count_ > 0 || !filling_; });
    return count_ > 0;
}

bool GFilmAhead::Take(Entry& entry)
{
    bool restart = false;
    {
        std::unique_lock lock(mutex_, std::defer_lock);
        if (!WaitForEntry(lock))
            return false;
        std::swap(entry, ring_[oldest_]);
        oldest_ = (oldest_ + 1) % ring_.size();
        --count_;
        // A job that stopped for want of room goes on now there is some.
        restart = !filling_ && !ended_;
        if (restart)
            filling_ = true;
    }
    if (restart)
        thread_.Start([this] { Fill(); });
    return true;
}

void GFilmAhead::Stop()
{
    stopping_ = true;
    thread_.Wait();
    stopping_ = false;
    std::lock_guard lock(mutex_);
    // Dropped frames let their buffers go now, not when their slots are
    // next filled.
    for (Entry& entry : ring_)
        entry.frame.reset();
    count_ = 0;
    oldest_ = 0;
    ended_ = true;
}
