/*
 * Puts a result code into words for the user. describeCode gives the general words for a code;
 * explainFailure then looks at the file itself to find a more exact cause for three of the codes,
 * and failureLine joins name, cause and code in one line. The file is examined after the failure,
 * so what is found describes its state at that later moment.
 */
#include "tools/dgnconv/failure.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "interface/result_text.h"
#include "interface/results.h"
#include "toolkit/vkx/export.h"

namespace dgnconv {

namespace {

// The system's reason why the file cannot be opened for reading, or "" when it can.
std::string openFailureReason(const std::filesystem::path& file)
{
    std::error_code error;
    // Folders are tested first because on POSIX systems fopen can open one for reading, which
    // would leave no reason to report.
    if (std::filesystem::is_directory(file, error))
        return "it is a folder";
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr)
        return std::strerror(errno);
    std::fclose(stream);
    return "";
}

}  // namespace

// The tool's own codes are matched first; the rest go to the module's table, which may have no
// words for a code and then returns null.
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

bool beginsAsCompoundDocument(const std::filesystem::path& file)
{
    static constexpr std::array<unsigned char, 8> kSignature{0xD0, 0xCF, 0x11, 0xE0,
                                                             0xA1, 0xB1, 0x1A, 0xE1};
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 8> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    // The count is compared as well, so only a file with all eight bytes can match.
    return in.gcount() == static_cast<std::streamsize>(head.size()) && head == kSignature;
}

// For an open failure the reason is added to the general words; for the other two cases the
// finding replaces them. If the file tells nothing new, the general words stand.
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
        // file_size gives the largest value on failure, not 0, and the error is checked too, so a
        // file that cannot be measured is not called empty.
        if (std::filesystem::file_size(file, error) == 0 && !error)
            failure.cause = "an empty file";
    }
    return failure;
}

// An empty file reads, for example, "a.dgn: an empty file (-7)".
std::string failureLine(const std::filesystem::path& file, const Failure& failure)
{
    return file.string() + ": " + failure.cause + " (" + std::to_string(failure.code) + ")";
}

}  // namespace dgnconv
