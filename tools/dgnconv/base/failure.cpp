#include "tools/dgnconv/base/failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "format/framing.h"
#include "format/signature.h"
#include "interface/result_text.h"
#include "interface/results.h"
#include "toolkit/vkx/export.h"

namespace dgnconv {

namespace {

// Up to `size` bytes of the file from `at`, as many as it holds there.
std::size_t readAt(int fd, void* bytes, std::size_t size, uint64_t at)
{
    std::size_t got = 0;
    while (got < size) {
        const ssize_t read = pread(fd, static_cast<char*>(bytes) + got, size - got,
                                   static_cast<off_t>(at + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return got;
}

}  // namespace

std::string describeCode(int32_t code)
{
    switch (code) {
    case kErrWriteOutput:
    case VKX_ERR_WRITE:
        return "cannot write the output";
    case kErrRowOrder:
        return "the module delivered the picture's rows out of order";
    case kErrTimedOut:
        return "took longer than its time bound";
    case kErrWorkerLost:
        return "the conversion crashed";
    default:
        break;
    }
    const char* words = fltResultText(code);
    return words != nullptr ? words : "the module failed";
}

Failure writeFailure(const std::filesystem::path& output, const std::string& reason, int32_t code)
{
    return {code, "cannot write " + output.string() + (reason.empty() ? "" : ": " + reason)};
}

std::optional<Failure> moduleFailure(int32_t code)
{
    if (code == FLT_SUCCESS)
        return std::nullopt;
    return Failure{code, describeCode(code)};
}

std::optional<Failure> kernelFailure(int32_t code)
{
    if (code == VK_SUCCESS)
        return std::nullopt;
    return Failure{code, describeCode(code)};
}

bool beginsAsCompoundDocument(std::span<const unsigned char> head)
{
    static constexpr std::array<unsigned char, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
    return head.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), head.begin());
}

bool beginsAsCompoundDocument(int fd)
{
    std::array<unsigned char, 8> head{};
    return beginsAsCompoundDocument(std::span(head.data(), readAt(fd, head.data(), head.size(), 0)));
}

std::optional<Failure> signatureFailure(std::span<const unsigned char> head)
{
    if (head.size() < 2)
        return Failure{FLT_ERR_FILE_READ, head.empty() ? "an empty file" : describeCode(FLT_ERR_FILE_READ)};
    if (dgnDimensionsOf(static_cast<uint16_t>(head[0] | head[1] << 8)) != 0)
        return std::nullopt;
    if (beginsAsCompoundDocument(head))
        return Failure{FLT_ERR_INVALID_FORMAT, "a DGN version 8 file, which this filter does not read"};
    return Failure{FLT_ERR_INVALID_FORMAT, describeCode(FLT_ERR_INVALID_FORMAT)};
}

std::optional<std::string> framingBreak(int fd)
{
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < 0)
        return std::nullopt;
    const auto size = static_cast<uint64_t>(status.st_size);
    auto damaged = [](uint64_t at, const std::string& what) {
        return "damaged at byte " + std::to_string(at) + ": " + what;
    };
    for (uint64_t at = 0;;) {
        if (at == size)
            return describeCode(FLT_ERR_FILE_READ);
        unsigned char header[4] = {};
        if (readAt(fd, header, static_cast<std::size_t>(std::min<uint64_t>(4, size - at)), at) == 0)
            return std::nullopt;
        const auto firstWord = static_cast<uint16_t>(header[0] | header[1] << 8);
        if (size - at >= 2 && dgnIsEndMarker(firstWord))
            return std::nullopt;
        if (size - at < DGN_FRAME_HEADER_SIZE)
            return damaged(at, "the file ends inside the header of the element there");
        const auto wordsToFollow = static_cast<uint16_t>(header[2] | header[3] << 8);
        const auto length = static_cast<uint64_t>(dgnElementLength(wordsToFollow));
        if (length > size - at)
            return damaged(at, "an element of " + std::to_string(length) +
                                   " bytes begins there, but the file ends at byte " +
                                   std::to_string(size));
        if (dgnEndsDesign(firstWord, wordsToFollow))
            return std::nullopt;
        at += length;
    }
}

HeldFile holdFile(const std::filesystem::path& file)
{
    HeldFile held;
    held.fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (held.fd < 0) {
        held.reason = std::strerror(errno);
        return held;
    }
    // A folder opens on this system but is no file to read.
    struct stat status {};
    if (fstat(held.fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        closeHeld(held);
        held.reason = "it is a folder";
    }
    return held;
}

void closeHeld(HeldFile& file)
{
    if (file.fd >= 0)
        close(file.fd);
    file.fd = -1;
}

Failure explainFailure(const HeldFile& file, int32_t code)
{
    Failure failure{code, describeCode(code)};
    if (code == FLT_ERR_FILE_OPEN) {
        if (file.fd < 0 && !file.reason.empty())
            failure.cause += ": " + file.reason;
    } else if (file.fd < 0) {
        return failure;
    } else if (code == FLT_ERR_INVALID_FORMAT && beginsAsCompoundDocument(file.fd)) {
        failure.cause = "a DGN version 8 file, which this filter does not read";
    } else if (code == FLT_ERR_FILE_READ) {
        struct stat status {};
        if (fstat(file.fd, &status) == 0 && status.st_size == 0)
            failure.cause = "an empty file";
        else if (const std::optional<std::string> cause = framingBreak(file.fd))
            failure.cause = *cause;
    }
    return failure;
}

Failure explainFailure(const std::filesystem::path& file, int32_t code)
{
    HeldFile held = holdFile(file);
    Failure failure = explainFailure(held, code);
    closeHeld(held);
    return failure;
}

std::string failureLine(const std::filesystem::path& file, const Failure& failure)
{
    return file.string() + ": " + failure.cause + " (" + std::to_string(failure.code) + ")";
}

}  // namespace dgnconv
