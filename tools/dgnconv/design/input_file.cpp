#include "tools/dgnconv/design/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "interface/results.h"

namespace dgnconv {

namespace {

Failure cannotOpen(const std::string& reason)
{
    return {FLT_ERR_FILE_OPEN, describeCode(FLT_ERR_FILE_OPEN) + ": " + reason};
}

}  // namespace

InputFile::InputFile(std::filesystem::path name)
    : name_(std::move(name)), readable_(name_ == "-" ? "/dev/stdin" : name_)
{
    struct stat status {};
    // A regular file is read where it is; a missing file, a folder and the like fail the
    // conversion's open (FileConversion), with the system's reason.
    if (stat(readable_.c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode))
        return;
    readIntoMemory();
}

InputFile::~InputFile()
{
    if (memory_ >= 0)
        close(memory_);
}

void InputFile::readIntoMemory()
{
    // Not blocking: a named pipe opens even when no program has it open for writing.
    const int source = open(readable_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) {
        failure_ = cannotOpen(std::strerror(errno));
        return;
    }
    memory_ = memfd_create("dgnconv-input", MFD_CLOEXEC);
    if (memory_ < 0) {
        failure_ = cannotOpen(std::strerror(errno));
        close(source);
        return;
    }
    // A named pipe without a writer reads as ended at once; a writer started beside dgnconv
    // may come a moment later. Until one comes (or something can be read), wait a while.
    struct stat status {};
    if (fstat(source, &status) == 0 && S_ISFIFO(status.st_mode)) {
        pollfd writer{source, POLLIN, 0};
        while (poll(&writer, 1, kWriterWaitMilliseconds) < 0 && errno == EINTR) {
        }
    }
    std::size_t total = 0;
    char buffer[1 << 16];
    // The signature is looked at in the first bytes, before anything more is read: a source
    // that is no design (a device of endless bytes) is refused at once.
    std::array<unsigned char, 8> head{};
    bool headChecked = false;
    auto checkHead = [&] {
        headChecked = true;
        if (auto refused = signatureFailure(std::span(head.data(), std::min(total, head.size()))))
            failure_ = std::move(refused);
        return !failure_;
    };
    for (;;) {
        const ssize_t got = read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A writer is there but has written nothing yet: wait for it (the batch's time
            // bound ends a wait for ever).
            pollfd ready{source, POLLIN, 0};
            poll(&ready, 1, -1);
            continue;
        }
        if (got < 0) {
            failure_ = {FLT_ERR_FILE_READ, "cannot be read: " + std::string(std::strerror(errno))};
            break;
        }
        if (got == 0) {
            if (total == 0)
                failure_ = {FLT_ERR_FILE_READ,
                            "nothing to read: no program wrote into it (it is not a regular file)"};
            else if (!headChecked)
                checkHead();
            break;
        }
        if (total < head.size())
            std::memcpy(head.data() + total, buffer,
                        std::min(head.size() - total, static_cast<std::size_t>(got)));
        total += static_cast<std::size_t>(got);
        if (!headChecked && total >= head.size() && !checkHead())
            break;
        if (total > kMaxStreamedInput) {
            failure_ = {FLT_ERR_FILE_READ, "more than 1 GiB to read from something that is not a "
                                           "regular file"};
            break;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t wrote = write(memory_, buffer + written, static_cast<std::size_t>(got - written));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0) {
                failure_ = {FLT_ERR_NO_MEMORY, describeCode(FLT_ERR_NO_MEMORY)};
                break;
            }
            written += wrote;
        }
        if (failure_)
            break;
    }
    close(source);
    readable_ = "/proc/self/fd/" + std::to_string(memory_);
}

}  // namespace dgnconv
