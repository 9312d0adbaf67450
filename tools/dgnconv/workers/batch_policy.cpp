/*
 * Keeps the batch's decisions as plain state, with no process handling: the files still to hand
 * out, the retry rule, the time bound and the outcomes waiting for their turn. A file that
 * afterDone sends back goes through retryFresh and leaves again through next.
 */
#include "tools/dgnconv/workers/batch_policy.h"

#include <algorithm>

namespace dgnconv {

FileQueue::FileQueue(std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index)
        queue_.push_back(index);
}

std::optional<std::size_t> FileQueue::next(bool freshWorker)
{
    // A used worker never gets a retry, even when queue_ is empty and retries_ is not.
    std::deque<std::size_t>& from = freshWorker && !retries_.empty() ? retries_ : queue_;
    if (from.empty())
        return std::nullopt;
    const std::size_t index = from.front();
    from.pop_front();
    return index;
}

void FileQueue::retryFresh(std::size_t index)
{
    retries_.push_back(index);
}

AfterDone afterDone(const FileOutcome& outcome, bool freshWorker)
{
    // Running out of memory in a fresh worker is final, so a file is not retried endlessly.
    return outcome.outOfMemory && !freshWorker ? AfterDone::retryFresh : AfterDone::deliver;
}

TimeBound::TimeBound(double seconds)
    : bounded_(seconds > 0),
      limit_(std::chrono::duration_cast<BatchClock::duration>(std::chrono::duration<double>(seconds)))
{
}

bool TimeBound::passed(BatchClock::time_point started, BatchClock::time_point now) const
{
    // Without the flag, a limit of zero would make every file late at once.
    return bounded_ && now - started >= limit_;
}

int TimeBound::millisecondsLeft(BatchClock::time_point started, BatchClock::time_point now,
                                int longest) const
{
    if (!bounded_)
        return longest;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(started + limit_ - now);
    // A millisecond more, so that the wait ends after the bound, not just before it.
    return static_cast<int>(std::clamp<long long>(left.count() + 1, 0, longest));
}

InOrder::InOrder(std::size_t count, Deliver deliver) : pending_(count), deliver_(std::move(deliver)) {}

void InOrder::arrive(std::size_t index, FileOutcome outcome)
{
    // The first outcome for an index stands; repeats and indexes out of range are dropped.
    if (index >= pending_.size() || index < next_ || pending_[index])
        return;
    pending_[index] = std::move(outcome);
    // If outcomes arrive as 2, 0, 1, the first delivers nothing, the second delivers 0, and the
    // third delivers 1 and 2.
    while (next_ < pending_.size() && pending_[next_]) {
        if (!pending_[next_]->ok)
            ++failed_;
        if (deliver_)
            deliver_(next_, *pending_[next_]);
        pending_[next_].reset();
        ++next_;
    }
}

}  // namespace dgnconv
