// Frames decoded ahead, with a counting decoder in place of a film's: every
// frame comes out once and in order whether the taker or the decoder is the
// slower, the decoding ends where the decoder says, and a stop leaves the
// decoder idle and nothing behind. Also run with every job done at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include "GSys/Core/GJobThread.h"
#include "GSys/Films/GFilmAhead.h"

namespace {

using namespace std::chrono_literals;

// Numbers frames from `first` up to `last`, each decode taking `pause`.
struct Counter {
    Counter(std::int64_t first, std::int64_t last, std::chrono::microseconds pause)
        : next(first), last(last), pause(pause)
    {
    }

    std::int64_t next, last;
    std::chrono::microseconds pause;
    std::int64_t failAt = -1;  // a frame that does not decode, as in a damaged file
    std::atomic<int> calls{0};
    std::thread::id thread;

    GFilmAhead::Decode Decode()
    {
        return [this](GFilmAhead::Entry& entry) {
            ++calls;
            thread = std::this_thread::get_id();
            if (next > last || next == failAt)
                return false;
            std::this_thread::sleep_for(pause);
            entry.previous = next - 1;
            entry.number = next++;
            return true;
        };
    }
};

class FilmAheadTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { GJobThread::RunInline(GetParam()); }
    void TearDown() override { GJobThread::RunInline(false); }
};

TEST_P(FilmAheadTest, EveryFrameComesOutOnceInOrderWhicheverSideIsSlower)
{
    struct Case {
        const char* name;
        std::chrono::microseconds decode, take;
    };
    for (const Case& c : {Case{"decoder slower", 300us, 0us}, Case{"taker slower", 0us, 300us}, Case{"both quick", 0us, 0us}}) {
        SCOPED_TRACE(c.name);
        Counter counter{5, 40, c.decode};
        GFilmAhead ahead(2);
        ahead.Start(counter.Decode());
        GFilmAhead::Entry entry;
        for (std::int64_t expected = 5; expected <= 40; ++expected) {
            ASSERT_TRUE(ahead.Take(entry));
            EXPECT_EQ(entry.number, expected);
            EXPECT_EQ(entry.previous, expected - 1);
            std::this_thread::sleep_for(c.take);
        }
        EXPECT_FALSE(ahead.Take(entry)) << "the decoder said there is no more";
        EXPECT_EQ(entry.number, 40) << "a failed take leaves the entry";
        EXPECT_EQ(counter.thread == std::this_thread::get_id(), GetParam());
    }
}

// The job ending for want of room while the taker empties the ring must
// not look like the end of the film: a race, so many short films.
TEST_P(FilmAheadTest, AQuickDecoderNeverSeemsToHaveEndedEarly)
{
    for (int run = 0; run < 1000; ++run) {
        Counter counter{0, 60, 0us};
        GFilmAhead ahead(2);
        ahead.Start(counter.Decode());
        GFilmAhead::Entry entry;
        for (std::int64_t expected = 0; expected <= 60; ++expected) {
            ASSERT_TRUE(ahead.Take(entry)) << "run " << run << " frame " << expected;
            ASSERT_EQ(entry.number, expected);
        }
        ASSERT_FALSE(ahead.Take(entry));
    }
}

TEST_P(FilmAheadTest, AFrameThatFailsEndsTheDecodingAheadUntilItStartsAgain)
{
    Counter counter{0, 20, 0us};
    counter.failAt = 8;
    GFilmAhead ahead(3);
    ahead.Start(counter.Decode());
    GFilmAhead::Entry entry;
    for (std::int64_t expected = 0; expected < 8; ++expected) {
        ASSERT_TRUE(ahead.Take(entry));
        EXPECT_EQ(entry.number, expected);
    }
    EXPECT_FALSE(ahead.Take(entry));
    counter.failAt = -1;
    ahead.Start(counter.Decode());
    ASSERT_TRUE(ahead.Take(entry));
    EXPECT_EQ(entry.number, 8);
}

TEST_P(FilmAheadTest, StopLeavesTheDecoderIdleAndDropsWhatItDecoded)
{
    Counter counter{0, 1000, 200us};
    GFilmAhead ahead(3);
    ahead.Start(counter.Decode());
    GFilmAhead::Entry entry;
    ASSERT_TRUE(ahead.Take(entry));
    ahead.Stop();
    const int calls = counter.calls;
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(counter.calls, calls) << "decoding after the stop";
    EXPECT_FALSE(ahead.Take(entry)) << "frames kept past the stop";

    // Started again (as after a seek), it goes on from the decoder's place.
    counter.next = 500;
    ahead.Start(counter.Decode());
    ASSERT_TRUE(ahead.Take(entry));
    EXPECT_EQ(entry.number, 500);
}

TEST_P(FilmAheadTest, ItsEndStopsADecoderThatWouldGoOnForever)
{
    Counter counter{0, std::numeric_limits<std::int64_t>::max(), 100us};
    {
        GFilmAhead ahead(2);
        ahead.Start(counter.Decode());
        GFilmAhead::Entry entry;
        ASSERT_TRUE(ahead.Take(entry));
    }
    const int calls = counter.calls;
    std::this_thread::sleep_for(2ms);
    EXPECT_EQ(counter.calls, calls);
}

INSTANTIATE_TEST_SUITE_P(OnAThreadAndAtOnce, FilmAheadTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AtOnce" : "OnAThread"; });

}  // namespace
