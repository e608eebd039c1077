#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "GSys/Core/GJobThread.h"

TEST(JobThread, JobsRunOneAfterAnotherAwayFromTheCaller)
{
    GJobThread jobs;
    jobs.Wait();  // nothing started: returns at once
    std::vector<int> done;
    std::thread::id ran;
    for (int i = 0; i < 50; ++i) {
        // Each job finds the one before it done: Start waits for it.
        jobs.Start([&done, &ran, i] {
            ran = std::this_thread::get_id();
            if (i % 10 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            done.push_back(i);
        });
    }
    jobs.Wait();
    ASSERT_EQ(done.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(done[i], i);
    EXPECT_NE(ran, std::this_thread::get_id());
}

TEST(JobThread, TheEndWaitsForTheJobInHand)
{
    bool finished = false;
    {
        GJobThread jobs;
        jobs.Start([&finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}
