#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "GSys/Core/GJobThread.h"

// Jobs handed over at once find the thread still watching for work; jobs
// handed over after a pause (longer than it watches) have to wake it.
TEST(JobThread, JobsRunOneAfterAnotherAwayFromTheCaller)
{
    for (const bool pauses : {false, true}) {
        SCOPED_TRACE(pauses ? "with pauses" : "back to back");
        GJobThread jobs;
        jobs.Wait();  // nothing started: returns at once
        std::vector<int> done;
        std::thread::id ran;
        const int count = pauses ? 8 : 50;
        for (int i = 0; i < count; ++i) {
            if (pauses)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Each job finds the one before it done: Start waits for it.
            jobs.Start([&done, &ran, i] {
                ran = std::this_thread::get_id();
                if (i % 10 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                done.push_back(i);
            });
        }
        jobs.Wait();
        ASSERT_EQ(done.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(done[i], i);
        EXPECT_NE(ran, std::this_thread::get_id());
    }
}

// What a job holds is let go before Wait returns, and the end of the thread
// waits for the job in hand.
TEST(JobThread, WaitAndTheEndFindTheJobWhollyDone)
{
    struct Flag {
        bool* released;
        ~Flag() { *released = true; }
    };
    bool released = false, finished = false;
    {
        GJobThread jobs;
        jobs.Start([held = std::shared_ptr<Flag>(new Flag{&released})] { (void)held; });
        jobs.Wait();
        EXPECT_TRUE(released);
        jobs.Start([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

TEST(JobThread, RunInlineRunsEachJobInStart)
{
    GJobThread::RunInline(true);
    GJobThread jobs;
    std::thread::id ran;
    jobs.Start([&ran] { ran = std::this_thread::get_id(); });
    GJobThread::RunInline(false);
    EXPECT_EQ(ran, std::this_thread::get_id());
}
