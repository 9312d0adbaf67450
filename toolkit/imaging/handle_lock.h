// Inside the imaging kernel: the lock of one file handle. Every call on a handle is atomic,
// even when threads share it, yet nearly every handle is used by one thread alone, and an
// element reader makes several calls for every element: the cost of an atomic exchange on
// each would be a sixth of reading a design. So the first thread that uses a handle is given
// it ("owns" it): its calls take no atomic read-modify-write, only an ordinary store before
// and after the call. The first call of another thread takes the handle back for good, and
// from then on every call takes the spin lock.
//
// Taking back needs the owner's store to be seen before its next look at who owns the handle.
// The owner makes no fence for that: the thread taking back makes the fence on the owner's
// behalf (Linux's membarrier, which runs one on every thread of the process), then waits
// until the owner is out of its call. Where that is not to be had (other systems, a kernel
// without it), no handle is ever owned and every call takes the spin lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace imaging {

// A lock of one flag, as light as a lock can be: a handle's calls are short.
class SpinLock {
public:
    void lock()
    {
        while (busy_.exchange(true, std::memory_order_acquire))
            while (busy_.load(std::memory_order_relaxed))
                std::this_thread::yield();
    }
    void unlock() { busy_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> busy_{false};
};

class HandleLock {
public:
    // Runs `call` under the lock and gives what it gives.
    template <class Call>
    auto run(Call call)
    {
        const uintptr_t me = threadToken();
        if (me != kNobody && owner_.load(std::memory_order_relaxed) == me) {
            inside_.store(true, std::memory_order_relaxed);
            // The thread taking the handle back fences for us (see above): the compiler alone
            // must keep the store before the look.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (owner_.load(std::memory_order_relaxed) == me) {
                auto result = call();
                inside_.store(false, std::memory_order_release);
                return result;
            }
            inside_.store(false, std::memory_order_release);
        }
        std::lock_guard held(lock_);
        settle(me);
        return call();
    }

    // Runs `call`, which fills a slot that holds no file (and that nobody owns), under the
    // spin lock alone: a slot in use is looked at, not taken from its owner.
    template <class Call>
    auto opening(Call call)
    {
        std::lock_guard held(lock_);
        return call();
    }

    // Runs `call`, which empties the slot, under the spin lock with the handle taken back
    // from its owner; afterwards nobody owns it, so that the next file in the slot goes to the
    // first thread that uses it.
    template <class Call>
    void closing(Call call)
    {
        std::lock_guard held(lock_);
        takeBack(threadToken());
        call();
        owner_.store(kNobody, std::memory_order_relaxed);
    }

private:
    static constexpr uintptr_t kNobody = 0;
    static constexpr uintptr_t kShared = 1;  // taken back: every call takes the spin lock

    // What tells threads apart; kNobody where handles are never owned.
    static uintptr_t threadToken();
    // Under the spin lock: gives a handle owned by nobody to `me`, or takes it back from
    // another owner for good.
    void settle(uintptr_t me);
    // Under the spin lock: once it returns, no other thread is in a call that took no lock,
    // nor can begin one.
    void takeBack(uintptr_t me);

    SpinLock lock_;
    std::atomic<uintptr_t> owner_{kNobody};
    std::atomic<bool> inside_{false};  // the owner is in a call that took no lock
};

#if defined(__linux__) && (defined(__i386__) || defined(__x86_64__))
// The thread's own control block, which its thread pointer addresses: one per live thread.
inline uintptr_t HandleLock::threadToken()
{
    uintptr_t self;
#if defined(__i386__)
    asm("movl %%gs:0, %0" : "=r"(self));
#else
    asm("movq %%fs:0, %0" : "=r"(self));
#endif
    return self;
}
#else
inline uintptr_t HandleLock::threadToken()
{
    return kNobody;
}
#endif

}  // namespace imaging
