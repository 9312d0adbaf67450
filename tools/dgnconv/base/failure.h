// Why a file could not be converted, in words a person can act on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace dgnconv {

// Codes of dgnconv itself, apart from the module's and the kernels' codes.
inline constexpr int32_t kErrWriteOutput = -300;  // the output file could not be written
inline constexpr int32_t kErrRowOrder = -301;     // the module delivered rows out of order
inline constexpr int32_t kErrTimedOut = -302;     // the file took longer than its time bound
inline constexpr int32_t kErrWorkerLost = -303;   // the process converting it ended early

// A failed conversion: the result code and the cause in words, with any detail (the system's
// reason, the output's name) already folded in.
//
// dgnconv carries a failure one way: a step that can fail returns std::optional<Failure>,
// nothing when it went well; an object that may not be ready (an input, a conversion, a
// temporary output, the PNG encoder, the report) does not throw from its constructor but
// says so by failure(). A writer keeps its first failure, worded by writeFailure(). A result
// code of the module or a kernel becomes a Failure where it is met (moduleFailure,
// kernelFailure); callbacks that the module or the toolkit call answer in result codes, as
// their interfaces ask. What a library throws is caught where it is called. Only a mistake
// on the command line, found before any file is converted, is thrown (UsageError) for main
// to tell; the batch turns anything else that escapes a conversion into its file's failure.
struct Failure {
    int32_t code = 0;
    std::string cause;

    bool operator==(const Failure&) const = default;
};

// A mistake on the command line, found before any file is converted: main() tells it and
// exits with status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Nothing for FLT_SUCCESS, else the failure of the module's `code` in words.
std::optional<Failure> moduleFailure(int32_t code);
// Nothing for VK_SUCCESS, else the failure of a kernel's `code` in words.
std::optional<Failure> kernelFailure(int32_t code);

// The failure of writing `output`: "cannot write OUTPUT: reason" (the system's words; none
// when no reason is known), kErrWriteOutput unless `code` says otherwise.
Failure writeFailure(const std::filesystem::path& output, const std::string& reason,
                     int32_t code = kErrWriteOutput);

// The words for a result code of the module, the kernels or dgnconv.
std::string describeCode(int32_t code);

// A design file as a conversion holds it open: the imaging kernel's handle that the module
// reads it through, so that what dgnconv itself reads of it (its header, why the module
// refused it) comes from the one open file; -1 with the system's reason when it could not be
// opened. Reading it leaves the handle's position where it was.
struct HeldFile {
    int32_t handle = -1;
    std::string reason;  // "it is a folder", "No such file or directory", ...
};

// Opens `file` with the imaging kernel as a HeldFile; closeHeld() closes it.
HeldFile holdFile(const std::filesystem::path& file);
void closeHeld(HeldFile& file);

// The failure of a file with `code`, looked at more closely where the code alone says too
// little: a file that cannot be opened gets the system's reason, an empty file is called
// empty, a file refused as not a design that begins as an OLE compound document (as version
// 8 design files do) is told apart, and a design that ended before its end is told as one
// that is damaged where an element runs past the end of the file (framingBreak). The path
// form opens the file once itself.
Failure explainFailure(const HeldFile& file, int32_t code);
Failure explainFailure(const std::filesystem::path& file, int32_t code);

// Why a design read short ended where it did, from its element framing alone (the two header
// words of each element; no element's contents): "damaged at byte N: ..." where an element's
// length runs past the end of the file, or its header is cut by it; the module's words for a
// file that ends after a whole element, before the end of the design; nothing when the
// framing reaches the end of the design (the file could not be read for another reason).
std::optional<std::string> framingBreak(const HeldFile& file);

// The failure for a file whose first bytes (`head`, as many as the file has up to 8) are no
// DGN design's signature, or nothing when they are one. The signature is the first word:
// 08 09 (2D) or C8 09 (3D).
std::optional<Failure> signatureFailure(std::span<const unsigned char> head);

// The one line a person reads: "site.dgn: not a DGN design file (-9)".
std::string failureLine(const std::filesystem::path& file, const Failure& failure);

// True when the file begins with the OLE compound document signature D0 CF 11 E0 A1 B1 1A E1.
bool beginsAsCompoundDocument(const HeldFile& file);
bool beginsAsCompoundDocument(std::span<const unsigned char> head);

// Up to `size` bytes of the held file from byte `at`, as many as it holds there; and its
// size in bytes (-1 when it cannot be told).
std::size_t readHeld(const HeldFile& file, void* bytes, std::size_t size, uint64_t at);
int64_t heldSize(const HeldFile& file);

}  // namespace dgnconv
