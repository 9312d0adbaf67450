// --report FILE: one JSON line a file, written as each file's outcome is known (and flushed),
// so that a batch stopped half way still accounts for the files it did:
//
//   {"input", "output" (null for info and dump), "outcome": "ok", "failed" or "skipped",
//    "code", "words", "seconds", "objects" (null when not known), "bytes"}
//
// `code` is the result code (1 for success), `words` the cause of a failure ("" otherwise),
// `seconds` the file's time in its worker, `bytes` what was written for it (the picture, or
// the text on standard output).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/dgnconv/design/report.h"

namespace dgnconv {

enum class RecordOutcome { ok, failed, skipped };

struct FileRecord {
    std::filesystem::path input;
    std::optional<std::filesystem::path> output;
    RecordOutcome outcome = RecordOutcome::ok;
    int32_t code = 0;
    std::string words;
    double seconds = 0;
    int64_t objects = -1;  // -1: not known
    int64_t bytes = 0;
};

Json recordJson(const FileRecord& record);

class RunReport {
public:
    // Creates (or empties) the file; throws UsageError when it cannot be created.
    explicit RunReport(const std::filesystem::path& path);
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // Writes the record's line; false, with error() set, when the report cannot be written
    // (nothing more is written then).
    bool write(const FileRecord& record);
    // Closes the file; false, with error() set, when it could not be written whole.
    bool close();
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

}  // namespace dgnconv
