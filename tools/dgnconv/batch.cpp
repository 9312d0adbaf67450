#include "tools/dgnconv/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace dgnconv {

namespace {

// Outcomes that arrive in any order and leave in index order.
class InOrder {
public:
    InOrder(std::size_t count, const BatchHooks& hooks) : pending_(count), hooks_(hooks) {}

    void arrive(std::size_t index, FileOutcome outcome)
    {
        std::lock_guard lock(mutex_);
        pending_[index] = std::move(outcome);
        while (next_ < pending_.size() && pending_[next_]) {
            if (!pending_[next_]->ok)
                ++failed_;
            if (hooks_.deliver)
                hooks_.deliver(next_, *pending_[next_]);
            pending_[next_].reset();
            ++next_;
        }
    }

    std::size_t failed() const { return failed_; }

private:
    std::mutex mutex_;
    std::vector<std::optional<FileOutcome>> pending_;
    std::size_t next_ = 0;
    std::size_t failed_ = 0;
    const BatchHooks& hooks_;
};

FileOutcome convertGuarded(const std::function<FileOutcome(std::size_t)>& convert,
                           std::size_t index)
{
    try {
        return convert(index);
    } catch (const std::exception& error) {
        return {false, "", std::string(error.what()) + "\n"};
    } catch (...) {
        return {false, "", "an unknown failure\n"};
    }
}

}  // namespace

std::size_t runBatch(std::size_t count, unsigned jobs,
                     const std::function<FileOutcome(std::size_t)>& convert,
                     const BatchHooks& hooks)
{
    InOrder outcomes(count, hooks);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t index = next++; index < count; index = next++) {
            if (hooks.started)
                hooks.started(index);
            FileOutcome outcome = convertGuarded(convert, index);
            if (hooks.finished)
                hooks.finished(index);
            outcomes.arrive(index, std::move(outcome));
        }
    };

    const std::size_t threads = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
    if (threads == 1) {
        work();
    } else {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i)
            workers.emplace_back(work);
    }
    return outcomes.failed();
}

unsigned defaultJobs()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace dgnconv
