// Many files at once, their outcomes in the order given.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tools/dgnconv/batch.h"

using namespace dgnconv;

TEST(Batch, OutcomesComeInTheOrderGivenWhateverOrderTheyFinishIn)
{
    constexpr std::size_t kFiles = 24;
    // One job runs the files singly, 4 is fewer than the 24 files, and 64 is more jobs than there
    // are files.
    for (unsigned jobs : {1u, 4u, 64u}) {
        // Filled without a lock, so the test relies on deliver never being called by two threads
        // at once.
        std::vector<std::size_t> delivered;
        std::atomic<int> running{0};
        std::atomic<int> mostAtOnce{0};
        std::vector<std::atomic<int>> calls(kFiles);
        BatchHooks hooks;
        hooks.deliver = [&](std::size_t index, const FileOutcome& outcome) {
            EXPECT_EQ(outcome.out, "file " + std::to_string(index));
            delivered.push_back(index);
        };
        const std::size_t failed = runBatch(
            kFiles, jobs,
            [&](std::size_t index) {
                ++calls[index];
                const int now = ++running;
                // Raises the recorded maximum without a lock. When another thread changes it
                // first, the failed exchange loads the new value into seen, and the loop goes on
                // only while now is still larger.
                for (int seen = mostAtOnce; now > seen && !mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                // Early files take longest, so that later ones finish first.
                std::this_thread::sleep_for(std::chrono::milliseconds(kFiles - index));
                --running;
                return FileOutcome{index % 5 != 0, "file " + std::to_string(index), ""};
            },
            hooks);

        EXPECT_EQ(failed, 5u) << "indices 0, 5, 10, 15 and 20 fail";
        std::vector<std::size_t> expected(kFiles);
        for (std::size_t i = 0; i < kFiles; ++i)
            expected[i] = i;
        EXPECT_EQ(delivered, expected) << jobs << " jobs";
        for (std::size_t i = 0; i < kFiles; ++i)
            EXPECT_EQ(calls[i], 1) << "file " << i << " converted once";
        EXPECT_LE(mostAtOnce, static_cast<int>(jobs));
        // With a single job the maximum is 1, so overlap is expected just of the larger job
        // counts.
        if (jobs > 1) {
            EXPECT_GT(mostAtOnce, 1) << "several files were converted at once";
        }
    }
}

TEST(Batch, AnExceptionFailsItsFileAndTheOthersGoOn)
{
    std::vector<FileOutcome> outcomes;
    std::set<std::size_t> started;
    // A multiset keeps duplicates, so a file reported as finished twice would show, where a set
    // would hide it.
    std::multiset<std::size_t> finished;
    // Guards started and finished, as these hooks may be called from several worker threads.
    std::mutex mutex;
    BatchHooks hooks;
    hooks.started = [&](std::size_t index) {
        std::lock_guard lock(mutex);
        started.insert(index);
    };
    hooks.finished = [&](std::size_t index) {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(started.count(index)) << "finished before it started";
        finished.insert(index);
    };
    hooks.deliver = [&](std::size_t, const FileOutcome& outcome) { outcomes.push_back(outcome); };
    const std::size_t failed = runBatch(
        3, 2,
        [](std::size_t index) -> FileOutcome {
            // The middle file throws, so there is one before it and one after it that must still
            // succeed.
            if (index == 1)
                throw std::runtime_error("b.dgn: cannot be opened");
            return {true, "ok\n", ""};
        },
        hooks);
    EXPECT_EQ(failed, 1u);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_FALSE(outcomes[1].ok);
    // The exception's text becomes the file's error output, with a line end added.
    EXPECT_EQ(outcomes[1].err, "b.dgn: cannot be opened\n");
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_EQ(started, (std::set<std::size_t>{0, 1, 2}));
    EXPECT_EQ(finished, (std::multiset<std::size_t>{0, 1, 2})) << "each once, the failed one too";
}

TEST(Batch, NoFilesNoCalls)
{
    int calls = 0;
    EXPECT_EQ(runBatch(0, 4, [&](std::size_t) { ++calls; return FileOutcome{true, "", ""}; }), 0u);
    EXPECT_EQ(calls, 0);
    EXPECT_GE(defaultJobs(), 1u);
}
