#include "tools/dgnconv/files/temporary_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <set>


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

// Whether `name` is one that TemporaryOutput gives: ".NAME.XXXXXX.part".
bool temporaryName(const std::string& name)
{
    constexpr std::size_t kTail = 1 + 6 + 5;  // ".XXXXXX.part"
    if (name.size() < 1 + 1 + kTail || name[0] != '.' || !name.ends_with(".part"))
        return false;
    const std::size_t dot = name.size() - kTail;
    if (name[dot] != '.')
        return false;
    for (std::size_t i = dot + 1; i < dot + 7; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace

void removeStaleTemporaries(const fs::path& folder)
{
    // A temporary output is locked by the process writing it for as long as it is open; one
    // that no process holds, and that no process has touched for a while (so not one just
    // made and about to be locked), was left by a conversion that was killed.
    constexpr auto kQuiet = std::chrono::seconds(10);
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!temporaryName(name) || !entry.is_regular_file(error) ||
            now - entry.last_write_time(error) < kQuiet)
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(entry.path().c_str());
        close(fd);
    }
}

TemporaryOutput::TemporaryOutput(fs::path target, const TemporaryHook& announce)
    : target_(std::move(target))
{
    const fs::path folder = target_.parent_path();
    // Once a process for each folder: what conversions that were killed left there.
    static std::mutex cleaning;
    static std::set<fs::path> cleaned;
    {
        const std::lock_guard<std::mutex> hold(cleaning);
        if (cleaned.insert(folder).second)
            removeStaleTemporaries(folder.empty() ? fs::path(".") : folder);
    }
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
        // Held while it is open, so that no other run takes it for a stale one.
        flock(fd, LOCK_EX | LOCK_NB);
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
    failure_ = writeFailure(target_, reason);
}

TemporaryOutput::~TemporaryOutput()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!committed_ && !path_.empty())
        unlink(path_.c_str());
}

std::optional<Failure> TemporaryOutput::commit()
{
    const bool flushed = std::fflush(stream_) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!flushed || !closed)
        return writeFailure(target_, std::strerror(flushed ? errno : flushError));
    if (std::rename(path_.c_str(), target_.c_str()) != 0)
        return writeFailure(target_, std::strerror(errno));
    committed_ = true;
    return std::nullopt;
}

}  // namespace dgnconv
