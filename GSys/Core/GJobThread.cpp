#include "GSys/Core/GJobThread.h"

#include <exception>

namespace {

bool gInline = false;

}  // namespace

void GJobThread::RunInline(bool on)
{
    gInline = on;
}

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
    if (!thread_.joinable() && !gInline) {
        try {
            thread_ = std::thread(&GJobThread::Run, this);
        } catch (const std::exception&) {
        }
    }
    if (!thread_.joinable()) {
        job();
        return;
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
    if (Watch([this] { return !pending_; }))
        return;
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return !pending_; });
}

void GJobThread::Run()
{
    for (;;) {
        Watch([this] { return pending_.load(); });
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (!pending_)
                return;
            job = std::move(job_);
        }
        // Done means its captures are gone too; an exception ends the job,
        // and its owner finds its work not done.
        try {
            job();
        } catch (...) {
        }
        job = nullptr;
        {
            std::lock_guard lock(mutex_);
            pending_ = false;
        }
        wake_.notify_all();
    }
}
