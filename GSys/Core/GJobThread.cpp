#include "GSys/Core/GJobThread.h"

#include <chrono>
#include <system_error>

namespace {

// Longer than a film frame's decoding, far shorter than a frame's time.
constexpr std::chrono::microseconds kSpin{250};

}  // namespace

GJobThread::~GJobThread()
{
    if (!thread_.joinable())
        return;
    Wait();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void GJobThread::Start(std::function<void()> job)
{
    Wait();
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&GJobThread::Run, this);
        } catch (const std::system_error&) {
            job();
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        pending_ = true;
    }
    wake_.notify_all();
}

void GJobThread::Wait()
{
    if (SpinUntil(false))
        return;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !pending_; });
}

bool GJobThread::SpinUntil(bool pending) const
{
    const auto until = std::chrono::steady_clock::now() + kSpin;
    do {
        if (pending_ == pending)
            return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

void GJobThread::Run()
{
    for (;;) {
        SpinUntil(true);
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (!pending_)
                return;
            job = std::move(job_);
        }
        job();
        {
            std::lock_guard lock(mutex_);
            pending_ = false;
        }
        wake_.notify_all();
    }
}
