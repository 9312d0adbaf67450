/*
 * Turns each file's outcome into one JSON line and appends it to the report. The constructor,
 * write() and close() pass their errors to fail(), which keeps the first one; write() and close()
 * return what it kept, so an early failure is still reported at the end.
 */
#include "tools/dgnconv/batch/run_report.h"

#include <cerrno>
#include <cstring>


namespace dgnconv {

namespace {

const char* outcomeName(RecordOutcome outcome)
{
    switch (outcome) {
    case RecordOutcome::failed:
        return "failed";
    case RecordOutcome::skipped:
        return "skipped";
    case RecordOutcome::partial:
        return "partial";
    case RecordOutcome::ok:
        break;
    }
    return "ok";
}

}  // namespace

Json recordJson(const FileRecord& record)
{
    return {
        {"input", record.input.string()},
        {"output", record.output ? Json(record.output->string()) : Json(nullptr)},
        {"outcome", outcomeName(record.outcome)},
        {"code", record.code},
        {"words", record.words},
        {"seconds", record.seconds},
        {"objects", record.objects >= 0 ? Json(record.objects) : Json(nullptr)},
        {"bytes", record.bytes},
        {"warnings", warningsJson(record.warnings)},
    };
}

RunReport::RunReport(const std::filesystem::path& path) : path_(path)
{
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr)
        fail(errno);
}

RunReport::~RunReport()
{
    close();
}

void RunReport::fail(int error)
{
    if (!failure_)
        failure_ = Failure{kErrWriteOutput,
                           "--report " + path_.string() + ": cannot be written: " + std::strerror(error)};
}

std::optional<Failure> RunReport::write(const FileRecord& record)
{
    if (file_ == nullptr || failure_)
        return failure_;
    const std::string line = jsonLine(recordJson(record));
    // Flushing here ties a write error to the record that met it, not to a later one.
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
        fail(errno);
    return failure_;
}

std::optional<Failure> RunReport::close()
{
    if (file_ != nullptr && std::fclose(file_) != 0)
        fail(errno);
    // fclose() ends the stream even when it fails, so the pointer is dropped either way, and the
    // destructor's close() after an explicit one finds nothing left to close.
    file_ = nullptr;
    return failure_;
}

}  // namespace dgnconv
