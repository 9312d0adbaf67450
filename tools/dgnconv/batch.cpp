#include "tools/dgnconv/batch.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dgnconv {

namespace {

using Clock = std::chrono::steady_clock;

// Messages from a worker to the batch. Each begins with its kind, then 32-bit lengths and
// numbers in this machine's order (both ends are the same program):
//   'T' length path                 a temporary output now exists
//   'D' index flags outLength errLength out err   the file is done (flags: 1 ok, 2 out of memory)
constexpr char kTemporary = 'T';
constexpr char kDone = 'D';

// The worker's end of its reply pipe, for announceTemporary(); -1 outside a worker.
int workerReplyFd = -1;

void appendNumber(std::string& bytes, uint32_t value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

uint32_t numberAt(const std::string& bytes, std::size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Writes every byte, going on after interruptions; false when the other end is gone.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

// Reads exactly `size` bytes; false at the end of the input or on an error.
bool readAll(int fd, void* into, std::size_t size)
{
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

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

// A worker's life: file indices come in on `commands` until it closes; each outcome goes out
// on `replies` once what the conversion wrote to standard output is flushed.
[[noreturn]] void workerMain(int commands, int replies,
                             const std::function<FileOutcome(std::size_t)>& convert)
{
    workerReplyFd = replies;
    // One file after another allocates and frees the same large blocks (the picture's pixels,
    // the drawing's arena, the compressor's tables). Left to itself the allocator maps each
    // afresh and hands it back at its end, so every file's pages are faulted in and zeroed
    // again; kept in the worker's heap they are reused as they are. Pictures above this stay
    // mapped for themselves and go back to the system when freed.
    constexpr int kKeptBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kKeptBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * kKeptBlock);
    for (uint32_t index = 0; readAll(commands, &index, sizeof index);) {
        const FileOutcome outcome = convertGuarded(convert, index);
        std::fflush(stdout);
        std::fflush(stderr);
        std::string message(1, kDone);
        appendNumber(message, index);
        appendNumber(message, (outcome.ok ? 1u : 0u) | (outcome.outOfMemory ? 2u : 0u));
        appendNumber(message, static_cast<uint32_t>(outcome.out.size()));
        appendNumber(message, static_cast<uint32_t>(outcome.err.size()));
        message += outcome.out;
        message += outcome.err;
        if (!writeAll(replies, message))
            break;
    }
    std::fflush(nullptr);
    _exit(0);
}

// The signals that stop a batch: they are held back while it runs and read from a signalfd,
// so that the batch can end its workers and remove their temporary outputs first.
sigset_t stoppingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

// The threads of this process, from the kernel's account of it; 0 when it cannot be read.
int threadCount()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    int threads = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    std::fclose(status);
    return threads;
}

// A job slot and the worker that holds it.
struct Slot {
    pid_t pid = -1;
    int commands = -1;              // the batch writes file indices here
    int replies = -1;               // and reads the worker's messages here
    std::string received;           // bytes of messages not yet complete
    std::optional<std::size_t> file;  // the file in hand
    Clock::time_point startedAt;
    std::size_t converted = 0;      // files done by this worker
    bool timedOut = false;
    bool closing = false;           // no more files: the worker ends when its commands close
    std::string temporary;          // the temporary output it announced for the file in hand
};

class Batch {
public:
    Batch(std::size_t count, const BatchLimits& limits,
          const std::function<FileOutcome(std::size_t)>& convert, const BatchHooks& hooks)
        : limits_(limits), convert_(convert), hooks_(hooks), pending_(count)
    {
        for (std::size_t index = 0; index < count; ++index)
            queue_.push_back(index);
        const std::size_t workers =
            std::clamp<std::size_t>(limits.jobs, 1, std::max<std::size_t>(count, 1));
        slots_.resize(count == 0 ? 0 : workers);
    }

    BatchResult run()
    {
        // A worker is a fork of this process without an exec: only the forking thread lives
        // on in it, so another thread's locks (the allocator's among them) could be held for
        // ever there.
        if (threadCount() > 1)
            throw std::logic_error("a batch must start while no other thread runs");
        const sigset_t stopping = stoppingSignals();
        sigset_t previous;
        sigprocmask(SIG_BLOCK, &stopping, &previous);
        previousMask_ = previous;
        signals_ = signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK);
        // A worker gone while it is sent a file is seen at its reply pipe, not as a signal.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction pipeAction {};
        sigaction(SIGPIPE, &ignore, &pipeAction);

        for (Slot& slot : slots_)
            feed(slot);
        while (stop_ == 0 && next_ < pending_.size())
            waitForWork();
        if (stop_ != 0)
            endAll();

        sigaction(SIGPIPE, &pipeAction, nullptr);
        if (signals_ >= 0)
            close(signals_);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        for (Slot& slot : slots_)
            retire(slot);
        return {failed_, stop_};
    }

private:
    // Gives the slot its next file, starting a worker if it has none; a slot without files
    // left lets its worker go.
    void feed(Slot& slot)
    {
        if (stop_ != 0)
            return;
        std::optional<std::size_t> index;
        // A file sent back for memory goes to a fresh worker only.
        const bool fresh = slot.pid < 0 || slot.converted == 0;
        if (fresh && !retries_.empty()) {
            index = retries_.front();
            retries_.pop_front();
        } else if (!queue_.empty()) {
            index = queue_.front();
            queue_.pop_front();
        }
        if (!index) {
            if (slot.pid >= 0 && !slot.closing)
                letGo(slot);
            return;
        }
        if (slot.pid < 0 && !spawn(slot)) {
            arrive(*index, {false, "", "cannot start a worker process: " +
                                           std::string(std::strerror(errno)) + "\n"});
            return;
        }
        const uint32_t number = static_cast<uint32_t>(*index);
        slot.file = index;
        slot.startedAt = Clock::now();
        slot.timedOut = false;
        slot.temporary.clear();
        if (hooks_.started)
            hooks_.started(*index);
        // A worker that is already gone shows at its reply pipe, which ends the file.
        writeAll(slot.commands, std::string(reinterpret_cast<const char*>(&number), sizeof number));
    }

    bool spawn(Slot& slot)
    {
        int commands[2];
        int replies[2];
        if (pipe2(commands, O_CLOEXEC) != 0)
            return false;
        if (pipe2(replies, O_CLOEXEC) != 0) {
            close(commands[0]);
            close(commands[1]);
            return false;
        }
        // What this process buffered must not be written again by the worker.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            for (int fd : {commands[0], commands[1], replies[0], replies[1]})
                close(fd);
            return false;
        }
        if (pid == 0) {
            close(commands[1]);
            close(replies[0]);
            if (signals_ >= 0)
                close(signals_);
            for (const Slot& other : slots_)
                for (int fd : {other.commands, other.replies})
                    if (fd >= 0)
                        close(fd);
            signal(SIGPIPE, SIG_DFL);
            sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
            workerMain(commands[0], replies[1], convert_);
        }
        close(commands[0]);
        close(replies[1]);
        slot.pid = pid;
        slot.commands = commands[1];
        slot.replies = replies[0];
        slot.converted = 0;
        slot.closing = false;
        slot.received.clear();
        fcntl(slot.replies, F_SETFL, fcntl(slot.replies, F_GETFL) | O_NONBLOCK);
        return true;
    }

    // No more files for this worker: it ends when it reads the end of its commands.
    void letGo(Slot& slot)
    {
        slot.closing = true;
        if (slot.commands >= 0)
            close(slot.commands);
        slot.commands = -1;
    }

    void waitForWork()
    {
        std::vector<pollfd> watched;
        std::vector<Slot*> owners;
        for (Slot& slot : slots_)
            if (slot.pid >= 0) {
                watched.push_back({slot.replies, POLLIN, 0});
                owners.push_back(&slot);
            }
        if (signals_ >= 0)
            watched.push_back({signals_, POLLIN, 0});

        int wait = 250;
        if (limits_.timeoutSeconds > 0)
            for (const Slot& slot : slots_)
                if (slot.file && !slot.timedOut) {
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        slot.startedAt + timeout() - Clock::now());
                    wait = std::clamp<int>(static_cast<int>(left.count()) + 1, 0, wait);
                }
        const int ready = poll(watched.data(), watched.size(), wait);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error("waiting for the workers failed: " +
                                     std::string(std::strerror(errno)));

        if (signals_ >= 0 && ready > 0 && (watched.back().revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals_, &info, sizeof info) == sizeof info)
                stop_ = static_cast<int>(info.ssi_signo);
            return;
        }
        for (std::size_t i = 0; i < owners.size() && ready > 0; ++i)
            if (watched[i].revents != 0)
                receive(*owners[i]);
        enforceTimeout();
        if (hooks_.tick)
            hooks_.tick();
    }

    Clock::duration timeout() const
    {
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(limits_.timeoutSeconds));
    }

    void enforceTimeout()
    {
        if (limits_.timeoutSeconds <= 0)
            return;
        const auto now = Clock::now();
        for (Slot& slot : slots_)
            if (slot.file && !slot.timedOut && now - slot.startedAt >= timeout()) {
                slot.timedOut = true;
                kill(slot.pid, SIGKILL);
            }
    }

    // Reads what the worker sent; at the end of its replies the worker is gone.
    void receive(Slot& slot)
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(slot.replies, buffer, sizeof buffer);
            if (got > 0) {
                slot.received.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            // The end: every message it sent is in.
            handleMessages(slot);
            lose(slot);
            return;
        }
        handleMessages(slot);
    }

    void handleMessages(Slot& slot)
    {
        std::string& bytes = slot.received;
        std::size_t at = 0;
        for (;;) {
            if (bytes.size() - at < 1 + 4)
                break;
            if (bytes[at] == kTemporary) {
                const std::size_t length = numberAt(bytes, at + 1);
                if (bytes.size() - at < 5 + length)
                    break;
                slot.temporary = bytes.substr(at + 5, length);
                at += 5 + length;
                continue;
            }
            if (bytes.size() - at < 1 + 16)
                break;
            const std::size_t index = numberAt(bytes, at + 1);
            const uint32_t flags = numberAt(bytes, at + 5);
            const std::size_t outLength = numberAt(bytes, at + 9);
            const std::size_t errLength = numberAt(bytes, at + 13);
            if (bytes.size() - at < 17 + outLength + errLength)
                break;
            FileOutcome outcome;
            at += 17;
            outcome.ok = (flags & 1) != 0;
            outcome.outOfMemory = (flags & 2) != 0;
            outcome.out = bytes.substr(at, outLength);
            outcome.err = bytes.substr(at + outLength, errLength);
            at += outLength + errLength;
            // Once the batch is stopped, nothing more is told.
            if (stop_ == 0)
                done(slot, index, std::move(outcome));
        }
        bytes.erase(0, at);
    }

    void done(Slot& slot, std::size_t index, FileOutcome outcome)
    {
        slot.file.reset();
        slot.temporary.clear();
        const bool freshWorker = slot.converted == 0;
        ++slot.converted;
        if (outcome.outOfMemory && !freshWorker) {
            // Once more, alone in a fresh worker: this one goes.
            retries_.push_back(index);
            letGo(slot);
            return;
        }
        arrive(index, std::move(outcome));
        feed(slot);
    }

    // The worker is gone: the file it had in hand fails with the reason, and the slot gets a
    // fresh worker if files are left.
    void lose(Slot& slot)
    {
        int status = 0;
        while (waitpid(slot.pid, &status, 0) < 0 && errno == EINTR) {
        }
        removeTemporary(slot);
        close(slot.replies);
        if (slot.commands >= 0)
            close(slot.commands);
        slot.pid = -1;
        slot.commands = -1;
        slot.replies = -1;
        slot.received.clear();

        if (slot.file) {
            WorkerLoss loss;
            loss.timedOut = slot.timedOut;
            loss.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            loss.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
            const std::size_t index = *slot.file;
            slot.file.reset();
            // Stopped from outside (a Ctrl-C reaches every worker): the batch stops too.
            if (!loss.timedOut && (loss.signal == SIGINT || loss.signal == SIGTERM ||
                                   loss.signal == SIGHUP || loss.signal == SIGPIPE)) {
                stop_ = loss.signal;
                return;
            }
            FileOutcome outcome = hooks_.lost ? hooks_.lost(index, loss)
                                              : FileOutcome{false, "", "the worker was lost\n"};
            outcome.ok = false;
            arrive(index, std::move(outcome));
        }
        feed(slot);
    }

    void removeTemporary(Slot& slot)
    {
        if (!slot.temporary.empty())
            unlink(slot.temporary.c_str());
        slot.temporary.clear();
    }

    // Outcomes arrive in any order and leave in index order.
    void arrive(std::size_t index, FileOutcome outcome)
    {
        if (hooks_.finished)
            hooks_.finished(index);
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

    // Stopped: every worker ends now and leaves nothing behind.
    void endAll()
    {
        for (Slot& slot : slots_)
            if (slot.pid >= 0)
                kill(slot.pid, SIGKILL);
        for (Slot& slot : slots_)
            retire(slot);
    }

    // Waits for the slot's worker to end, once no more files go to it.
    void retire(Slot& slot)
    {
        if (slot.pid < 0)
            return;
        letGo(slot);
        int status = 0;
        while (waitpid(slot.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The worker may have announced a temporary output before it was ended.
        char buffer[4096];
        for (ssize_t got; (got = ::read(slot.replies, buffer, sizeof buffer)) > 0;)
            slot.received.append(buffer, static_cast<std::size_t>(got));
        handleMessages(slot);
        removeTemporary(slot);
        close(slot.replies);
        slot.pid = -1;
        slot.replies = -1;
    }

    const BatchLimits& limits_;
    const std::function<FileOutcome(std::size_t)>& convert_;
    const BatchHooks& hooks_;
    std::vector<std::optional<FileOutcome>> pending_;
    std::deque<std::size_t> queue_;
    std::deque<std::size_t> retries_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;
    std::size_t failed_ = 0;
    int signals_ = -1;
    int stop_ = 0;
    sigset_t previousMask_{};
};

}  // namespace

BatchResult runBatch(std::size_t count, const BatchLimits& limits,
                     const std::function<FileOutcome(std::size_t)>& convert,
                     const BatchHooks& hooks)
{
    return Batch(count, limits, convert, hooks).run();
}

void announceTemporary(const std::filesystem::path& path)
{
    if (workerReplyFd < 0)
        return;
    const std::string& name = path.native();
    std::string message(1, kTemporary);
    appendNumber(message, static_cast<uint32_t>(name.size()));
    message += name;
    writeAll(workerReplyFd, message);
}

void endBySignal(int signal)
{
    // Death by a signal does not flush stdio, so buffered text must go out first.
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // A blocked signal would merely stay pending after raise.
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    // Reached only if the signal did not end the process; 128 + signal is the shell's convention,
    // 130 for SIGINT.
    _exit(128 + signal);
}

unsigned defaultJobs()
{
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace dgnconv
