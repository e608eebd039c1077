// A thread of its own for one job at a time: the caller hands a job over,
// goes on with its own work, and waits for the job before it touches what
// the job uses. A film decodes its next frames there while the current one
// is converted.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class GJobThread {
public:
    GJobThread() = default;
    // Waits for the job in hand, then stops the thread.
    ~GJobThread();
    GJobThread(const GJobThread&) = delete;
    GJobThread& operator=(const GJobThread&) = delete;

    // Waits for the job before, then runs `job` on the thread (started with
    // the first job). When no thread can be had, the job runs here at once.
    void Start(std::function<void()> job);
    // Tests run every job at once in Start, the way a machine without
    // threads would, to tell what a job does from when it does it.
    static void RunInline(bool on);
    // Returns once the job started last is done; at once when there is none.
    void Wait();

    // Watches for `done` a short while, yielding between looks; whether it
    // came. A side that waits for the other watches before it sleeps: waking
    // a sleeping thread takes tens of microseconds, as long as a small job.
    template <class Done>
    static bool Watch(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        do {
            if (done())
                return true;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < until);
        return false;
    }

private:
    static constexpr std::chrono::microseconds kSpin{250};

    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;        // guarded by mutex_
    std::atomic<bool> pending_{false};  // a job started and not done; changed under mutex_
    bool stopping_ = false;            // guarded by mutex_
    std::thread thread_;
};
