#include "tools/dgnconv/base/failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "format/framing.h"
#include "format/signature.h"
#include "interface/result_text.h"
#include "interface/results.h"
#include "toolkit/vkx/export.h"

namespace dgnconv {

namespace {

// The system's reason why the file cannot be opened for reading, or "" when it can.
std::string openFailureReason(const std::filesystem::path& file)
{
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return "it is a folder";
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr)
        return std::strerror(errno);
    std::fclose(stream);
    return "";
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

bool beginsAsCompoundDocument(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    return beginsAsCompoundDocument(std::span(head.data(), static_cast<std::size_t>(in.gcount())));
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

std::optional<std::string> framingBreak(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (!in || end < 0)
        return std::nullopt;
    const auto size = static_cast<uint64_t>(end);
    auto damaged = [](uint64_t at, const std::string& what) {
        return "damaged at byte " + std::to_string(at) + ": " + what;
    };
    for (uint64_t at = 0;;) {
        if (at == size)
            return describeCode(FLT_ERR_FILE_READ);
        unsigned char header[4] = {};
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(std::min<uint64_t>(4, size - at)));
        if (!in && in.gcount() == 0)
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

Failure explainFailure(const std::filesystem::path& file, int32_t code)
{
    Failure failure{code, describeCode(code)};
    if (code == FLT_ERR_FILE_OPEN) {
        const std::string reason = openFailureReason(file);
        if (!reason.empty())
            failure.cause += ": " + reason;
    } else if (code == FLT_ERR_INVALID_FORMAT && beginsAsCompoundDocument(file)) {
        failure.cause = "a DGN version 8 file, which this filter does not read";
    } else if (code == FLT_ERR_FILE_READ) {
        std::error_code error;
        if (std::filesystem::file_size(file, error) == 0 && !error)
            failure.cause = "an empty file";
        else if (const std::optional<std::string> cause = framingBreak(file))
            failure.cause = *cause;
    }
    return failure;
}

std::string failureLine(const std::filesystem::path& file, const Failure& failure)
{
    return file.string() + ": " + failure.cause + " (" + std::to_string(failure.code) + ")";
}

}  // namespace dgnconv
