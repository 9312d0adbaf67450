#include "tools/dgnconv/failure.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "filter/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "toolkit/vector/export.h"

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
    case FLT_SUCCESS:
        return "converted";
    case FLT_ERR_NO_MEMORY:
        return "out of memory";
    case FLT_ERR_FILE_READ:
        return "cut off: the file ends before the end of the design";
    case FLT_ERR_INVALID_FORMAT:
        return "not a DGN design file";
    case FLT_ERR_INVALID_PARAMETER:
        return "the module refused the request";
    case FLT_ERR_FILE_OPEN:
        return "cannot be opened";
    case IK_ERR_BAD_SIZE:
        return "the picture size is out of range";
    case IK_ERR_TOO_LARGE:
        return "the picture would need more than 2 GiB";
    case IK_ERR_BAD_BITMAP:
    case IK_ERR_BAD_HANDLE:
        return "the imaging kernel refused the request";
    case VK_ERR_BAD_HANDLE:
    case VK_ERR_BAD_RECORD:
    case VK_ERR_EMPTY_REF:
    case VK_ERR_NO_LAYER:
        return "the vector kernel refused the drawing";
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
        return "the module failed";
    }
}

bool beginsAsCompoundDocument(const std::filesystem::path& file)
{
    static constexpr std::array<unsigned char, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    return in.gcount() == static_cast<std::streamsize>(head.size()) && head == kSignature;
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
    }
    return failure;
}

std::string failureLine(const std::filesystem::path& file, const Failure& failure)
{
    return file.string() + ": " + failure.cause + " (" + std::to_string(failure.code) + ")";
}

}  // namespace dgnconv
