// Many files at once, each in a worker process, their outcomes in the order given.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/tools/temp_folder.h"
#include "tools/dgnconv/workers/batch.h"
#include "tools/dgnconv/files/temporary_output.h"

using namespace dgnconv;

namespace {

// Counters that the workers share with the test: memory mapped before they are forked.
struct Shared {
    // Conversions under way at this moment, summed over the workers.
    std::atomic<int> running{0};
    // The highest value that running has reached; it only ever rises.
    std::atomic<int> mostAtOnce{0};
    // How often each file was converted, by index. The 64 places limit how many files a test may
    // count here; the largest batch that uses them has 24.
    std::atomic<int> calls[64];
};

// Owns one shared mapping for as long as a test needs it. It has to exist before runBatch is
// called: a forked worker inherits a shared mapping, while ordinary variables become private
// copies whose changes the test never sees.
class SharedMemory {
public:
    SharedMemory()
    {
        void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // Constructs the counters inside the mapping, so that the atomics start at zero in the
        // very memory the workers use.
        shared_ = new (memory) Shared();
    }
    ~SharedMemory() { munmap(shared_, sizeof(Shared)); }
    Shared* operator->() const { return shared_; }

private:
    Shared* shared_;
};

// Runs a batch and collects its outcomes, so that outcomes[i] belongs to file i. The hooks are
// taken by value because deliver is replaced here: a deliver set by the caller is not called,
// while started, finished and lost pass through.
std::vector<FileOutcome> runAll(std::size_t count, const BatchLimits& limits,
                                const std::function<FileOutcome(std::size_t)>& convert,
                                BatchHooks hooks = {})
{
    std::vector<FileOutcome> outcomes;
    hooks.deliver = [&](std::size_t index, const FileOutcome& outcome) {
        EXPECT_EQ(index, outcomes.size()) << "in order";
        outcomes.push_back(outcome);
    };
    runBatch(count, limits, convert, hooks);
    return outcomes;
}

FileOutcome outOfMemory()
{
    FileOutcome outcome = failedWith("out of memory\n");
    outcome.outOfMemory = true;
    return outcome;
}

}  // namespace

TEST(Batch, OutcomesComeInTheOrderGivenWhateverOrderTheyFinishIn)
{
    constexpr std::size_t kFiles = 24;
    // One job allows no overlap, four make the files share workers, and 64 is more than there are
    // files.
    for (unsigned jobs : {1u, 4u, 64u}) {
        SharedMemory shared;
        std::vector<std::size_t> delivered;
        BatchHooks hooks;
        hooks.deliver = [&](std::size_t index, const FileOutcome& outcome) {
            EXPECT_EQ(outcome.out, "file " + std::to_string(index));
            delivered.push_back(index);
        };
        const BatchResult result = runBatch(
            kFiles, {jobs, 0},
            [&](std::size_t index) {
                ++shared->calls[index];
                const int now = ++shared->running;
                // Raises the maximum without a lock. A failed exchange reloads seen: with now at 3
                // and seen at 2, if another worker stores 4 first, seen becomes 4 and the loop
                // ends without lowering it.
                for (int seen = shared->mostAtOnce;
                     now > seen && !shared->mostAtOnce.compare_exchange_weak(seen, now);) {
                }
                // Early files take longest, so that later ones finish first.
                std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kFiles - index)));
                --shared->running;
                FileOutcome outcome = succeeded("file " + std::to_string(index));
                // A failed file keeps its text, so deliver can check the text of all 24.
                outcome.ok = index % 5 != 0;
                return outcome;
            },
            hooks);

        EXPECT_EQ(result.failed, 5u) << "indices 0, 5, 10, 15 and 20 fail";
        EXPECT_EQ(result.signal, 0);
        std::vector<std::size_t> expected(kFiles);
        for (std::size_t i = 0; i < kFiles; ++i)
            expected[i] = i;
        EXPECT_EQ(delivered, expected) << jobs << " jobs";
        for (std::size_t i = 0; i < kFiles; ++i)
            EXPECT_EQ(shared->calls[i], 1) << "file " << i << " converted once";
        EXPECT_LE(shared->mostAtOnce, static_cast<int>(jobs));
        if (jobs > 1) {
            EXPECT_GT(shared->mostAtOnce, 1) << "several files were converted at once";
        }
    }
}

TEST(Batch, AWorkerConvertsManyFilesAndWhatItChangesStaysInIt)
{
    // One worker a slot, fed file after file: two slots, two processes for eight files.
    int inThisProcess = 0;
    const auto outcomes = runAll(8, {2, 0}, [&](std::size_t) {
        // Increments the worker's own copy, although the capture is by reference: after the fork
        // the two processes no longer share this variable.
        ++inThisProcess;
        // The process id serves as the output, so the number of distinct texts is the number of
        // workers.
        return succeeded(std::to_string(getpid()));
    });
    std::set<std::string> workers;
    for (const FileOutcome& outcome : outcomes)
        workers.insert(outcome.out);
    EXPECT_EQ(workers.size(), 2u);
    EXPECT_EQ(workers.count(std::to_string(getpid())), 0u) << "not converted in the batch's process";
    EXPECT_EQ(inThisProcess, 0);
}

TEST(Batch, AnExceptionFailsItsFileAndTheOthersGoOn)
{
    std::set<std::size_t> started;
    // A multiset, so that a file reported finished twice would show; a set would hide it.
    std::multiset<std::size_t> finished;
    BatchHooks hooks;
    hooks.started = [&](std::size_t index) { started.insert(index); };
    hooks.finished = [&](std::size_t index) {
        EXPECT_TRUE(started.count(index)) << "finished before it started";
        finished.insert(index);
    };
    const auto outcomes = runAll(
        3, {2, 0},
        [](std::size_t index) -> FileOutcome {
            // Thrown inside the worker, yet the batch must go on. The exception's text comes back
            // as the file's err with a line end added.
            if (index == 1)
                throw std::runtime_error("b.dgn: cannot be opened");
            return succeeded("ok\n");
        },
        hooks);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_FALSE(outcomes[1].ok);
    EXPECT_EQ(outcomes[1].err, "b.dgn: cannot be opened\n");
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_EQ(started, (std::set<std::size_t>{0, 1, 2}));
    EXPECT_EQ(finished, (std::multiset<std::size_t>{0, 1, 2})) << "each once, the failed one too";
}

TEST(Batch, ACrashedOrSlowWorkerLosesOnlyItsFileAndLeavesNoTemporaryOutput)
{
    TempFolder folder;
    // With one job, files 2, 3 and 5 can only succeed if a new worker takes the place of each one
    // lost.
    for (unsigned jobs : {1u, 3u}) {
        std::vector<WorkerLoss> losses(6);
        BatchHooks hooks;
        // The outcome returned here is what gets delivered for the lost file, in its usual place
        // in the order.
        hooks.lost = [&](std::size_t index, const WorkerLoss& loss) {
            losses[index] = loss;
            return failedWith("lost " + std::to_string(index) + "\n");
        };
        const auto outcomes = runAll(
            6, {jobs, 1.0},
            [&](std::size_t index) {
                if (index == 1 || index == 4) {
                    // A half-written output is left as the worker goes.
                    TemporaryOutput output(folder / ("picture-" + std::to_string(index) + ".png"), announceTemporary);
                    std::fputs("half", output.stream());
                    // Pushes the half-written bytes out of the stdio buffer, so that the file
                    // really has content when the worker dies.
                    std::fflush(output.stream());
                    if (index == 1)
                        raise(SIGKILL);
                    // Far beyond the bound of 1.0 second, so the worker has to be stopped from
                    // outside, again without unwinding.
                    std::this_thread::sleep_for(std::chrono::seconds(60));
                }
                return succeeded("done\n");
            },
            hooks);
        ASSERT_EQ(outcomes.size(), 6u);
        for (std::size_t i : {0, 2, 3, 5})
            EXPECT_TRUE(outcomes[i].ok) << i << " with " << jobs << " jobs";
        EXPECT_EQ(outcomes[1].err, "lost 1\n");
        EXPECT_FALSE(losses[1].timedOut);
        EXPECT_EQ(losses[1].signal, SIGKILL);
        EXPECT_EQ(outcomes[4].err, "lost 4\n");
        EXPECT_TRUE(losses[4].timedOut) << "stopped after a second, long before its minute";
        EXPECT_EQ(folder.names(), std::vector<std::string>{}) << "no temporary output is left";
    }
}

TEST(Batch, AFileOutOfMemoryInAWorkerThatConvertedOthersIsTriedAgainAlone)
{
    // A worker that converted a file before says "out of memory"; a fresh one converts it.
    std::size_t convertedHere = 0;
    const auto outcomes = runAll(4, {1, 0}, [&](std::size_t index) {
        // The count is private to each worker and starts at 0 in a new one, since the batch's own
        // process never converts. The first worker takes files 0 and 1 and fails on 2 with its
        // count at 2; the next one starts with 2 as fresh and then takes 3 as used.
        const bool fresh = convertedHere++ == 0;
        if (index == 2 && !fresh)
            return outOfMemory();
        return succeeded(fresh ? "fresh\n" : "used\n");
    });
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_TRUE(outcomes[2].ok);
    EXPECT_EQ(outcomes[2].out, "fresh\n");
    EXPECT_EQ(outcomes[3].out, "used\n") << "the fresh worker goes on with the rest";

    // Out of memory in a fresh worker is the file's outcome.
    const auto alone = runAll(1, {1, 0}, [](std::size_t) {
        return outOfMemory();
    });
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_FALSE(alone[0].ok);
    EXPECT_EQ(alone[0].err, "out of memory\n");
}

TEST(Batch, NoFilesNoCalls)
{
    SharedMemory shared;
    const BatchResult result = runBatch(0, {4, 0}, [&](std::size_t) {
        // Counted in shared memory, because a local counter would stay 0 here even if a worker had
        // made the call.
        ++shared->calls[0];
        return succeeded("");
    });
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(shared->calls[0], 0);
    EXPECT_GE(defaultJobs(), 1u);
}
