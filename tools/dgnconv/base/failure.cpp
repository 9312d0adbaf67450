/*
 * Turns result codes into worded failures and looks into a design file when the code alone
 * explains too little. explainFailure() starts from the words of describeCode() and sharpens them
 * with what the held file shows: its size, its first bytes or its element framing. Those looks go
 * through readHeld() and heldSize(), which share the module's handle and put its position back
 * afterwards. A file is held by holdFile() before such a look and given up by closeHeld().
 */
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
#include "kernels/imaging_kernel.h"
#include "toolkit/vkx/export.h"

namespace dgnconv {

namespace {

constexpr int32_t kSeekEnd = 2;  // ikSeek from the end of the file

}  // namespace

// Returns 0 for a file that is not open or a failed seek as well as at the end of the file, so a
// caller cannot tell these apart.
std::size_t readHeld(const HeldFile& file, void* bytes, std::size_t size, uint64_t at)
{
    const int32_t was = file.handle < 0 ? -1 : ikSeek(file.handle, 0, IK_SEEK_CUR);
    // The offset is cast to a signed 32-bit number, so a larger one must be refused before the
    // cast changes its value.
    if (was < 0 || at > INT32_MAX || ikSeek(file.handle, static_cast<int32_t>(at), IK_SEEK_SET) < 0)
        return 0;
    std::size_t got = 0;
    // One read may deliver less than was asked, so reading goes on until a read brings nothing or
    // fails; what came before that still counts.
    while (got < size) {
        const int32_t read = ikRead(file.handle, static_cast<char*>(bytes) + got,
                                    static_cast<uint32_t>(std::min<std::size_t>(size - got, INT32_MAX)));
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    ikSeek(file.handle, was, IK_SEEK_SET);
    return got;
}

int64_t heldSize(const HeldFile& file)
{
    const int32_t was = file.handle < 0 ? -1 : ikSeek(file.handle, 0, IK_SEEK_CUR);
    if (was < 0)
        return -1;
    const int32_t size = ikSeek(file.handle, 0, kSeekEnd);
    ikSeek(file.handle, was, IK_SEEK_SET);
    return size;
}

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
    // A code without words gives null here, which must not reach the std::string.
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
    // The length is tested first because std::equal reads eight bytes of the head unchecked.
    return head.size() >= kSignature.size() &&
           std::equal(kSignature.begin(), kSignature.end(), head.begin());
}

bool beginsAsCompoundDocument(const HeldFile& file)
{
    std::array<unsigned char, 8> head{};
    // The span covers only the bytes really read, so a short or unreadable file is not matched
    // against the zero filling.
    return beginsAsCompoundDocument(std::span(head.data(), readHeld(file, head.data(), head.size(), 0)));
}

std::optional<Failure> signatureFailure(std::span<const unsigned char> head)
{
    // With fewer than two bytes there is no first word to judge, so this is a read failure and not
    // a wrong format.
    if (head.size() < 2)
        return Failure{FLT_ERR_FILE_READ, head.empty() ? "an empty file" : describeCode(FLT_ERR_FILE_READ)};
    // The word is stored low byte first: 08 09 becomes 0x0908 and C8 09 becomes 0x09C8.
    if (dgnDimensionsOf(static_cast<uint16_t>(head[0] | head[1] << 8)) != 0)
        return std::nullopt;
    if (beginsAsCompoundDocument(head))
        return Failure{FLT_ERR_INVALID_FORMAT, "a DGN version 8 file, which this filter does not read"};
    return Failure{FLT_ERR_INVALID_FORMAT, describeCode(FLT_ERR_INVALID_FORMAT)};
}

// Hops from header to header by each element's length. The offset never passes the size, so size -
// at cannot wrap around.
std::optional<std::string> framingBreak(const HeldFile& file)
{
    const int64_t held = heldSize(file);
    if (held < 0)
        return std::nullopt;
    const auto size = static_cast<uint64_t>(held);
    auto damaged = [](uint64_t at, const std::string& what) {
        return "damaged at byte " + std::to_string(at) + ": " + what;
    };
    for (uint64_t at = 0;;) {
        // Landing exactly on the file's end means that the last element was whole but no end of
        // the design was met.
        if (at == size)
            return describeCode(FLT_ERR_FILE_READ);
        unsigned char header[4] = {};
        if (readHeld(file, header, static_cast<std::size_t>(std::min<uint64_t>(4, size - at)), at) == 0)
            return std::nullopt;
        const auto firstWord = static_cast<uint16_t>(header[0] | header[1] << 8);
        // The end marker needs only two bytes, so it is looked for before a full header is
        // demanded; a file whose last two bytes are the marker is complete.
        if (size - at >= 2 && dgnIsEndMarker(firstWord))
            return std::nullopt;
        if (size - at < DGN_FRAME_HEADER_SIZE)
            return damaged(at, "the file ends inside the header of the element there");
        const auto wordsToFollow = static_cast<uint16_t>(header[2] | header[3] << 8);
        const auto length = static_cast<uint64_t>(dgnElementLength(wordsToFollow));
        // At byte 5120 of a file of 5150 bytes 30 are left, so an element of 52 bytes is reported
        // as damage.
        if (length > size - at)
            return damaged(at, "an element of " + std::to_string(length) +
                                   " bytes begins there, but the file ends at byte " +
                                   std::to_string(size));
        // Asked only after the length check, so a closing element that is itself cut short still
        // counts as damage.
        if (dgnEndsDesign(firstWord, wordsToFollow))
            return std::nullopt;
        at += length;
    }
}

HeldFile holdFile(const std::filesystem::path& file)
{
    HeldFile held;
    // A folder opens on this system but is no file to read.
    struct stat status {};
    if (stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        held.reason = "it is a folder";
        return held;
    }
    // Cleared so that an older error is not taken for this one; EIO serves when the open fails
    // without setting errno.
    errno = 0;
    held.handle = ikOpen(file.c_str(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    if (held.handle < 0)
        held.reason = std::strerror(errno != 0 ? errno : EIO);
    return held;
}

void closeHeld(HeldFile& file)
{
    if (file.handle >= 0)
        ikClose(file.handle);
    // Marks the file as closed, so a second call does nothing.
    file.handle = -1;
}

// Only the words are refined; the code stays the one passed in.
Failure explainFailure(const HeldFile& file, int32_t code)
{
    Failure failure{code, describeCode(code)};
    if (code == FLT_ERR_FILE_OPEN) {
        if (file.handle < 0 && !file.reason.empty())
            failure.cause += ": " + file.reason;
    } else if (file.handle < 0) {
        return failure;
    } else if (code == FLT_ERR_INVALID_FORMAT && beginsAsCompoundDocument(file)) {
        failure.cause = "a DGN version 8 file, which this filter does not read";
    } else if (code == FLT_ERR_FILE_READ) {
        // An unknown size is -1, not 0, so it goes on to framingBreak(), which then finds nothing
        // and leaves the general words.
        if (heldSize(file) == 0)
            failure.cause = "an empty file";
        else if (const std::optional<std::string> cause = framingBreak(file))
            failure.cause = *cause;
    }
    return failure;
}

Failure explainFailure(const std::filesystem::path& file, int32_t code)
{
    // A failed open is not an early exit: the reason kept in the held file is what
    // explainFailure() adds for FLT_ERR_FILE_OPEN.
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
