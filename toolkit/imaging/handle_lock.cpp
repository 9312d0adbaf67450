#include "toolkit/imaging/handle_lock.h"

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace imaging {

namespace {

#if defined(__linux__)
long membarrier(int command)
{
    return syscall(__NR_membarrier, command, 0, 0);
}

// Whether this process may fence its other threads. The right is asked for once by each
// process: a child made by fork is another process, which asks again.
bool mayFenceOthers()
{
    static std::atomic<pid_t> asked{0};
    const pid_t self = getpid();
    if (asked.load(std::memory_order_acquire) == self)
        return true;
    if (membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) != 0)
        return false;
    asked.store(self, std::memory_order_release);
    return true;
}

// A full fence on every running thread of the process, and on the caller.
void fenceEveryThread()
{
    // Handles are owned only in a process that was given the right, so this fails only in a
    // child of fork whose kernel, its parent's, refuses the child what it gave the parent.
    if (!mayFenceOthers() || membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0)
        std::atomic_thread_fence(std::memory_order_seq_cst);
}
#else
bool mayFenceOthers()
{
    return false;
}

void fenceEveryThread()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
#endif

}  // namespace

void HandleLock::settle(uintptr_t me)
{
    if (owner_.load(std::memory_order_relaxed) == kNobody) {
        if (me != kNobody && mayFenceOthers())
            owner_.store(me, std::memory_order_relaxed);
        return;
    }
    takeBack(me);
}

void HandleLock::takeBack(uintptr_t me)
{
    const uintptr_t owner = owner_.load(std::memory_order_relaxed);
    if (owner == kNobody || owner == kShared || owner == me)
        return;  // no other thread goes without the lock
    owner_.store(kShared, std::memory_order_relaxed);
    // Now the owner's call, if it is in one, is seen, or its next look sees kShared.
    fenceEveryThread();
    while (inside_.load(std::memory_order_acquire))
        std::this_thread::yield();
}

}  // namespace imaging
