#include "tools/dgnconv/workers/workers.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace dgnconv {

namespace {

// The worker's end of its reply pipe, for announceTemporary(); -1 outside a worker.
int workerReplyFd = -1;

// The worker's temporary output in hand, for the signal that ends it to remove: the name is
// written before it is marked held, and unmarked before it changes.
char workerTemporary[PATH_MAX];
volatile sig_atomic_t workerTemporaryHeld = 0;

// A worker ended by its parent's end (SIGTERM, asked of the system) or by its own time bound
// (SIGALRM): its temporary output goes with it.
constexpr int kEndedItself = 3;  // the exit status of a worker that ended itself

void endWorker(int)
{
    if (workerTemporaryHeld)
        unlink(workerTemporary);
    _exit(kEndedItself);
}

void holdTemporary(const std::filesystem::path& path)
{
    workerTemporaryHeld = 0;
    const std::string& name = path.native();
    if (name.empty() || name.size() >= sizeof workerTemporary)
        return;
    std::memcpy(workerTemporary, name.c_str(), name.size() + 1);
    workerTemporaryHeld = 1;
}

// The worker ends with the batch that started it, however the batch ends (killed, out of
// memory): the system sends it SIGTERM when its parent goes, and a parent gone already
// before that was asked shows as a new parent.
void followParent(pid_t parent)
{
    struct sigaction ending {};
    ending.sa_handler = endWorker;
    sigemptyset(&ending.sa_mask);
    sigaction(SIGTERM, &ending, nullptr);
    sigaction(SIGALRM, &ending, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        endWorker(SIGTERM);
}

sigset_t stoppingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

bool stopsTheBatch(int signal)
{
    return signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGPIPE;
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

FileOutcome convertGuarded(const Workers::Convert& convert, std::size_t index)
{
    // The one place where an exception from a conversion becomes its file's failure.
    try {
        return convert(index);
    } catch (const std::exception& error) {
        return failedWith(std::string(error.what()) + "\n");
    } catch (...) {
        return failedWith("an unknown failure\n");
    }
}

// A worker's life: files come in on `files` until it closes; each outcome goes out on
// `replies` once what the conversion wrote to standard output is flushed.
[[noreturn]] void workerMain(int files, int replies, const Workers::Convert& convert,
                             double timeoutSeconds)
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
    for (;;) {
        const auto message = readMessage(files);
        const auto* file = message ? std::get_if<FileMessage>(&*message) : nullptr;
        if (file == nullptr)
            break;
        if (timeoutSeconds > 0)
            alarm(static_cast<unsigned>(std::min(std::ceil(timeoutSeconds), double{UINT_MAX / 2})) +
                  Workers::kSelfBoundGrace);
        DoneMessage done{file->index, convertGuarded(convert, file->index)};
        alarm(0);
        holdTemporary({});
        std::fflush(stdout);
        std::fflush(stderr);
        if (!writeMessage(replies, done))
            break;
    }
    std::fflush(nullptr);
    _exit(0);
}

}  // namespace

void announceTemporary(const std::filesystem::path& path)
{
    if (workerReplyFd < 0)
        return;
    holdTemporary(path);
    writeMessage(workerReplyFd, TemporaryMessage{path.native()});
}

Workers::Workers(std::size_t slots, const Convert& convert, double timeoutSeconds)
    : convert_(convert), slots_(slots), timeoutSeconds_(timeoutSeconds)
{
    if (threadCount() > 1)
        throw std::logic_error("a batch must start while no other thread runs");
    const sigset_t stopping = stoppingSignals();
    sigprocmask(SIG_BLOCK, &stopping, &previousMask_);
    signals_ = signalfd(-1, &stopping, SFD_CLOEXEC | SFD_NONBLOCK);
    // A worker gone while it is sent a file is seen at its reply pipe, not as a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousPipe_);
}

Workers::~Workers()
{
    endAll();
    sigaction(SIGPIPE, &previousPipe_, nullptr);
    if (signals_ >= 0)
        close(signals_);
    sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool Workers::fresh(std::size_t slot) const
{
    return slots_[slot].pid < 0 || slots_[slot].converted == 0;
}

std::optional<Failure> Workers::hand(std::size_t index, std::size_t file)
{
    Slot& slot = slots_[index];
    if (slot.pid < 0 && !spawn(slot))
        return Failure{kErrWorkerLost, "cannot start a worker process: " + std::string(std::strerror(errno))};
    slot.file = file;
    slot.startedAt = BatchClock::now();
    slot.timedOut = false;
    slot.temporary.clear();
    // A worker that is already gone shows at its reply pipe, which ends the file.
    writeMessage(slot.files, FileMessage{static_cast<uint32_t>(file)});
    return std::nullopt;
}

bool Workers::spawn(Slot& slot)
{
    int files[2];
    int replies[2];
    if (pipe2(files, O_CLOEXEC) != 0)
        return false;
    if (pipe2(replies, O_CLOEXEC) != 0) {
        close(files[0]);
        close(files[1]);
        return false;
    }
    // What this process buffered must not be written again by the worker.
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {files[0], files[1], replies[0], replies[1]})
            close(fd);
        return false;
    }
    if (pid == 0) {
        close(files[1]);
        close(replies[0]);
        if (signals_ >= 0)
            close(signals_);
        for (const Slot& other : slots_)
            for (int fd : {other.files, other.replies})
                if (fd >= 0)
                    close(fd);
        signal(SIGPIPE, SIG_DFL);
        followParent(parent);
        sigset_t mask = previousMask_;
        sigdelset(&mask, SIGTERM);
        sigdelset(&mask, SIGALRM);
        sigprocmask(SIG_SETMASK, &mask, nullptr);
        workerMain(files[0], replies[1], convert_, timeoutSeconds_);
    }
    close(files[0]);
    close(replies[1]);
    slot.pid = pid;
    slot.files = files[1];
    slot.replies = replies[0];
    slot.converted = 0;
    slot.received = MessageReader();
    fcntl(slot.replies, F_SETFL, fcntl(slot.replies, F_GETFL) | O_NONBLOCK);
    return true;
}

void Workers::letGo(std::size_t index)
{
    Slot& slot = slots_[index];
    if (slot.files >= 0)
        close(slot.files);
    slot.files = -1;
}

void Workers::replace(std::size_t index)
{
    Slot& slot = slots_[index];
    if (slot.pid < 0)
        return;
    kill(slot.pid, SIGKILL);
    reap(slot);
    clear(slot);
}

void Workers::stopForTime(std::size_t index)
{
    Slot& slot = slots_[index];
    if (slot.pid < 0 || !slot.file || slot.timedOut)
        return;
    slot.timedOut = true;
    kill(slot.pid, SIGKILL);
}

std::vector<WorkerEvent> Workers::wait(int milliseconds)
{
    std::vector<pollfd> watched;
    std::vector<std::size_t> owners;
    for (std::size_t index = 0; index < slots_.size(); ++index)
        if (slots_[index].pid >= 0) {
            watched.push_back({slots_[index].replies, POLLIN, 0});
            owners.push_back(index);
        }
    if (signals_ >= 0)
        watched.push_back({signals_, POLLIN, 0});

    std::vector<WorkerEvent> events;
    const int ready = poll(watched.data(), watched.size(), milliseconds);
    if (ready < 0 && errno != EINTR && !failure_)
        failure_ = Failure{kErrWorkerLost, "waiting for the workers failed: " + std::string(std::strerror(errno))};
    if (ready <= 0)
        return events;
    if (signals_ >= 0 && (watched.back().revents & POLLIN) != 0) {
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) == sizeof info)
            stop_ = static_cast<int>(info.ssi_signo);
        return events;
    }
    for (std::size_t i = 0; i < owners.size(); ++i)
        if (watched[i].revents != 0)
            receive(owners[i], events);
    return events;
}

// Reads what the worker sent; at the end of its replies the worker is gone.
void Workers::receive(std::size_t index, std::vector<WorkerEvent>& events)
{
    Slot& slot = slots_[index];
    char buffer[65536];
    bool ended = false;
    for (;;) {
        const ssize_t got = ::read(slot.replies, buffer, sizeof buffer);
        if (got > 0) {
            slot.received.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        ended = !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    handleMessages(index, events);
    if (!ended && !slot.received.damaged())
        return;
    // A worker that writes what no worker writes is ended like one that crashed.
    if (slot.received.damaged())
        kill(slot.pid, SIGKILL);
    const int status = reap(slot);
    removeTemporary(slot);
    WorkerEvent event;
    event.slot = index;
    if (slot.file) {
        event.kind = WorkerEvent::Kind::lost;
        event.index = *slot.file;
        // A worker that ended itself did so past its time bound (at its parent's end, nobody
        // is left to see it).
        event.loss.timedOut =
            slot.timedOut || (WIFEXITED(status) && WEXITSTATUS(status) == kEndedItself);
        event.loss.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        event.loss.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    } else {
        event.kind = WorkerEvent::Kind::ended;
    }
    clear(slot);
    // Ended from outside while converting: the batch stops too.
    if (event.kind == WorkerEvent::Kind::lost && !event.loss.timedOut && stopsTheBatch(event.loss.signal)) {
        stop_ = event.loss.signal;
        return;
    }
    events.push_back(std::move(event));
}

void Workers::handleMessages(std::size_t index, std::vector<WorkerEvent>& events)
{
    Slot& slot = slots_[index];
    while (auto message = slot.received.next()) {
        if (auto* temporary = std::get_if<TemporaryMessage>(&*message)) {
            slot.temporary = std::move(temporary->path);
            continue;
        }
        auto* done = std::get_if<DoneMessage>(&*message);
        // Once the batch is stopped nothing more is told; a file it did not hand out is no
        // worker's to finish.
        if (done == nullptr || stop_ != 0 || slot.file != done->index)
            continue;
        slot.file.reset();
        slot.temporary.clear();
        WorkerEvent event;
        event.slot = index;
        event.index = done->index;
        event.outcome = std::move(done->outcome);
        event.firstFile = slot.converted == 0;
        events.push_back(std::move(event));
        ++slot.converted;
    }
}

int Workers::reap(Slot& slot)
{
    int status = 0;
    while (waitpid(slot.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void Workers::clear(Slot& slot)
{
    if (slot.replies >= 0)
        close(slot.replies);
    if (slot.files >= 0)
        close(slot.files);
    slot.pid = -1;
    slot.files = -1;
    slot.replies = -1;
    slot.file.reset();
    slot.temporary.clear();
    slot.received = MessageReader();
}

void Workers::removeTemporary(Slot& slot)
{
    if (!slot.temporary.empty())
        unlink(slot.temporary.c_str());
    slot.temporary.clear();
}

void Workers::endAll()
{
    for (Slot& slot : slots_)
        if (slot.pid >= 0)
            kill(slot.pid, SIGKILL);
    for (Slot& slot : slots_) {
        if (slot.pid < 0)
            continue;
        reap(slot);
        // The worker may have announced a temporary output before it was ended.
        char buffer[4096];
        for (ssize_t got; (got = ::read(slot.replies, buffer, sizeof buffer)) > 0;)
            slot.received.append(buffer, static_cast<std::size_t>(got));
        while (auto message = slot.received.next())
            if (auto* temporary = std::get_if<TemporaryMessage>(&*message))
                slot.temporary = std::move(temporary->path);
        removeTemporary(slot);
        clear(slot);
    }
}

}  // namespace dgnconv
