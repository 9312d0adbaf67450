// What a batch decides: the next file, a retry in a fresh worker, the time bound, and the
// order in which outcomes leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "tools/dgnconv/workers/batch_policy.h"

using namespace dgnconv;
using namespace std::chrono_literals;

// Exercises the batch's decisions one by one, with no worker process and no waiting: the queue is
// asked directly, and the time bound is given computed time points. FileQueue hands out indices
// and takes back those to be retried, while afterDone says from an outcome and the worker's
// freshness whether a retry is due. InOrder then holds outcomes that arrive early until those
// before them have left.
TEST(BatchPolicy, FilesGoInOrderAndARetryOnlyToAFreshWorkerFirst)
{
    FileQueue queue(4);
    EXPECT_EQ(queue.next(true), 0u);
    EXPECT_EQ(queue.next(false), 1u);
    queue.retryFresh(0);
    EXPECT_EQ(queue.next(false), 2u) << "a used worker does not take the retry";
    EXPECT_EQ(queue.next(true), 0u) << "a fresh worker takes it before the rest";
    EXPECT_EQ(queue.next(true), 3u);
    EXPECT_EQ(queue.next(true), std::nullopt);
    // With all four files handed out, only the retry is left. A used worker gets nothing although
    // the queue still holds a file, so an empty answer to next(false) does not mean that the batch
    // is finished.
    queue.retryFresh(3);
    EXPECT_EQ(queue.next(false), std::nullopt) << "only a fresh worker can take what is left";
    EXPECT_EQ(queue.next(true), 3u);

    FileOutcome oom = failedWith("out of memory\n");
    oom.outOfMemory = true;
    EXPECT_EQ(afterDone(oom, false), AfterDone::retryFresh);
    EXPECT_EQ(afterDone(oom, true), AfterDone::deliver) << "out of memory alone is the outcome";
    EXPECT_EQ(afterDone(failedWith("bad\n"), false), AfterDone::deliver);
    EXPECT_EQ(afterDone(succeeded("ok\n"), false), AfterDone::deliver);
}

TEST(BatchPolicy, TheTimeBound)
{
    const auto start = BatchClock::now();
    const TimeBound none(0);
    EXPECT_FALSE(none.bounded());
    // A bound of 0 seconds means no bound, so even 1000 hours do not pass it.
    EXPECT_FALSE(none.passed(start, start + 1000h));
    EXPECT_EQ(none.millisecondsLeft(start, start, 250), 250);

    const TimeBound bound(1.5);
    EXPECT_TRUE(bound.bounded());
    EXPECT_FALSE(bound.passed(start, start + 1499ms));
    EXPECT_TRUE(bound.passed(start, start + 1500ms));
    // 100 ms remain of the 1500, and one more is asked for: a wait of 101 ms ends past the bound,
    // not just short of it. The last argument caps the answer, as the next check shows.
    EXPECT_EQ(bound.millisecondsLeft(start, start + 1400ms, 250), 101);
    EXPECT_EQ(bound.millisecondsLeft(start, start, 250), 250);
    EXPECT_EQ(bound.millisecondsLeft(start, start + 2s, 250), 0);
}

TEST(BatchPolicy, OutcomesLeaveInIndexOrderEachOnce)
{
    std::vector<std::size_t> arrival(9);
    std::iota(arrival.begin(), arrival.end(), 0);
    std::reverse(arrival.begin(), arrival.end());
    // The arrival order becomes 8 7 2 5 4 3 6 1 0. As 0 comes last, nothing can leave until the
    // final arrival, which releases all nine at once.
    std::swap(arrival[2], arrival[6]);
    std::vector<std::size_t> left;
    InOrder order(arrival.size(), [&](std::size_t index, const FileOutcome& outcome) {
        EXPECT_EQ(outcome.out, std::to_string(index));
        left.push_back(index);
    });
    for (std::size_t index : arrival) {
        EXPECT_FALSE(order.complete());
        FileOutcome outcome = succeeded(std::to_string(index));
        outcome.ok = index % 3 != 0;
        order.arrive(index, outcome);
        // For 8 down to 1 the duplicate meets an outcome still held; for 0 it meets one already
        // delivered. Were either accepted, the text check, the list of indices or the count of
        // failures would be wrong.
        order.arrive(index, failedWith("twice")) ;  // a second outcome for a file is dropped
    }
    EXPECT_TRUE(order.complete());
    std::vector<std::size_t> expected(arrival.size());
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(left, expected);
    EXPECT_EQ(order.failed(), 3u) << "0, 3 and 6";
}
