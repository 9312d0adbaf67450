#include "tools/dgnconv/files/temporary_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>


namespace dgnconv {

namespace fs = std::filesystem;

namespace {

std::string randomLetters(std::size_t count)
{
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (std::size_t i = 0; i < count; ++i)
        letters += kLetters[pick(source)];
    return letters;
}

}  // namespace

TemporaryOutput::TemporaryOutput(fs::path target, const TemporaryHook& announce)
    : target_(std::move(target))
{
    const fs::path folder = target_.parent_path();
    // A few tries, should a name be taken; each is a fresh random name.
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = folder / ("." + target_.filename().string() + "." + randomLetters(6) + ".part");
        if (announce)
            announce(path_);
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        stream_ = fdopen(fd, "wb");
        if (stream_ == nullptr) {
            const int reason = errno;
            close(fd);
            unlink(path_.c_str());
            errno = reason;
            break;
        }
        return;
    }
    const std::string reason = std::strerror(errno);
    path_.clear();
    if (announce)
        announce(path_);
    throw std::runtime_error(reason);
}

TemporaryOutput::~TemporaryOutput()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!committed_ && !path_.empty())
        unlink(path_.c_str());
}

bool TemporaryOutput::commit(std::string& error)
{
    const bool flushed = std::fflush(stream_) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed) {
        error = std::strerror(flushed ? errno : flushError);
        return false;
    }
    if (std::rename(path_.c_str(), target_.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace dgnconv
