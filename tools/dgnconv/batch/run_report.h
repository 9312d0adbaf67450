// --report FILE: one JSON line a file, written as each file's outcome is known (and flushed),
// so that a batch stopped half way still accounts for the files it did:
//
//   {"input", "output" (null for info and dump), "outcome": "ok", "partial", "failed" or
//    "skipped", "code", "words", "seconds", "objects" (null when not known), "bytes",
//    "warnings": [{"kind", "count", "offset", "words"}]}
//
// `code` is the result code (1 for success), `words` the cause of a failure ("" otherwise),
// `seconds` the file's time in its worker, `bytes` what was written for it (the picture, or
// the text on standard output). "partial": a damaged design of which what came before the
// damage was converted; `code` is then the module's failure and `words` say where the damage
// is ("damaged at byte 5120: drew 416 objects before it"). `warnings`: what a conversion left
// out of a file that converted ([] for none).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

enum class RecordOutcome { ok, partial, failed, skipped };

struct FileRecord {
    std::filesystem::path input;
    std::optional<std::filesystem::path> output;
    RecordOutcome outcome = RecordOutcome::ok;
    int32_t code = 0;
    std::string words;
    double seconds = 0;
    int64_t objects = -1;  // -1: not known
    int64_t bytes = 0;
    std::vector<Warning> warnings;
};

Json recordJson(const FileRecord& record);

class RunReport {
public:
    // Creates (or empties) the file; failure() tells why it cannot be, and nothing else may
    // be called then. Every failure reads "--report PATH: cannot be written: reason".
    explicit RunReport(const std::filesystem::path& path);
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // Writes the record's line; nothing, or the failure (nothing more is written then).
    std::optional<Failure> write(const FileRecord& record);
    // Closes the file; nothing, or the failure when it could not be written whole.
    std::optional<Failure> close();
    const std::optional<Failure>& failure() const { return failure_; }
    const std::filesystem::path& path() const { return path_; }

private:
    void fail(int error);

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::optional<Failure> failure_;
};

}  // namespace dgnconv
