/*
 * Shows how a batch is going on one terminal line that is redrawn in place, and prints each file's
 * text without tearing that line. Console keeps the counts and the running files under one mutex;
 * started, finished and tick change or refresh them, and drawBar hands them to formatProgress,
 * which builds the text for a given width. write takes the bar down, prints and puts it back.
 * clearBar and drawBar take no lock themselves, so their callers must hold it. After close the bar
 * stays off, which leaves the line free for batchSummary's text.
 */
#include "tools/dgnconv/batch/progress.h"

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

namespace dgnconv {

namespace {

constexpr std::size_t kBarCells = 20;

std::size_t terminalColumns()
{
    // The width is asked of standard error, so a redirected standard output does not matter. A
    // terminal that reports 0 columns gets the fallback too.
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

std::string formatRate(double filesPerSecond)
{
    char text[32];
    std::snprintf(text, sizeof text, filesPerSecond >= 10 ? "%.0f files/s" : "%.1f files/s",
                  filesPerSecond);
    return text;
}

}  // namespace

std::string signalName(int signal)
{
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "signal " + std::to_string(signal);
    }
}

std::string formatDuration(double seconds)
{
    // Rounded to whole seconds before splitting, so no part can show 60: 3599.6 becomes 3600 and
    // prints as 1:00:00.
    const long total = std::lround(std::max(0.0, seconds));
    const long hours = total / 3600;
    const long minutes = total / 60 % 60;
    const long secs = total % 60;
    char text[32];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", hours, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", minutes, secs);
    return text;
}

std::string formatProgress(const ProgressState& state, std::size_t columns)
{
    // Whole cells only, rounded down: 7 of 30 files fill 7 * 20 / 30 = 4 cells. A total of 0 would
    // divide by zero, so it counts as a full bar.
    const std::size_t filled =
        state.total == 0 ? kBarCells : std::min(kBarCells, state.done * kBarCells / state.total);
    std::string line = "[" + std::string(filled, '#') + std::string(kBarCells - filled, '.') + "]  " +
                       std::to_string(state.done) + "/" + std::to_string(state.total);

    std::string rate;
    std::string left;
    // Both need a finished file and some elapsed time, or they would divide by zero. With 10 of 30
    // done in 5 seconds the rate is 2.0 files/s and 20 / 2 gives 0:10 left.
    if (state.done > 0 && state.elapsedSeconds > 0) {
        const double filesPerSecond = static_cast<double>(state.done) / state.elapsedSeconds;
        rate = "  " + formatRate(filesPerSecond);
        if (state.done < state.total)
            left = "  " +
                   formatDuration(static_cast<double>(state.total - state.done) / filesPerSecond) +
                   " left";
    }
    // On a narrow terminal the file name goes first (below), then the time left, then the rate.
    if (line.size() + rate.size() + left.size() > columns)
        left.clear();
    if (line.size() + rate.size() > columns)
        rate.clear();

    // The file name takes what room is left, shortened from the front to keep its end.
    constexpr std::size_t kShortestName = 8;
    const std::string took =
        state.currentSeconds >= 1 ? " " + formatDuration(state.currentSeconds) : "";
    const std::size_t used = line.size() + rate.size() + left.size() + 2 + took.size();
    if (!state.current.empty() && columns >= used + kShortestName) {
        std::string name = state.current;
        const std::size_t room = columns - used;
        // The check above makes room at least 8, so room - 3 cannot wrap around. A 30-byte name
        // with room for 12 keeps its last 9 bytes after the dots.
        if (name.size() > room)
            name = "..." + name.substr(name.size() - (room - 3));
        line += "  " + name + took;
    }
    line += rate + left;
    if (line.size() > columns)
        line.resize(columns);
    return line;
}

Console::Console(bool showBar, std::size_t total, std::FILE* errors)
    : showBar_(showBar), errors_(errors), start_(std::chrono::steady_clock::now())
{
    state_.total = total;
}

Console::~Console()
{
    close();
}

void Console::started(std::size_t index, const std::string& file)
{
    std::lock_guard lock(mutex_);
    running_[index] = {file, std::chrono::steady_clock::now()};
    drawBar();
}

void Console::finished(std::size_t index)
{
    std::lock_guard lock(mutex_);
    ++state_.done;
    running_.erase(index);
    drawBar();
}

void Console::tick()
{
    std::lock_guard lock(mutex_);
    // Moves the times on between events, but never brings up a bar that is not already on screen.
    if (barDrawn_)
        drawBar();
}

double Console::elapsedSeconds() const
{
    // Takes no lock, as drawBar calls it with the mutex already held.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Console::write(const std::string& out, const std::string& err)
{
    std::lock_guard lock(mutex_);
    clearBar();
    if (!out.empty()) {
        const bool whole = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
        // A reader that closed the pipe (EPIPE) is not recorded as a failure, and only the first
        // other error is kept. Flushing here also puts this text out before the error text below.
        if ((!whole || std::fflush(stdout) != 0) && errno != EPIPE && !outputFailure_)
            outputFailure_ = Failure{kErrWriteOutput, std::string("standard output: cannot be written: ") +
                                                          std::strerror(errno)};
    }
    if (!err.empty()) {
        std::fwrite(err.data(), 1, err.size(), errors_);
        std::fflush(errors_);
    }
    drawBar();
}

std::optional<Failure> Console::outputFailure()
{
    std::lock_guard lock(mutex_);
    return outputFailure_;
}

void Console::close()
{
    std::lock_guard lock(mutex_);
    clearBar();
    // Makes later drawBar calls do nothing, while write still prints. A second close, as from the
    // destructor, is harmless.
    showBar_ = false;
}

void Console::clearBar()
{
    if (!barDrawn_)
        return;
    std::fputs("\r\033[K", errors_);
    std::fflush(errors_);
    barDrawn_ = false;
}

void Console::drawBar()
{
    if (!showBar_)
        return;
    state_.elapsedSeconds = elapsedSeconds();
    if (!running_.empty()) {
        const Running& longest = running_.begin()->second;
        state_.current = longest.name;
        state_.currentSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - longest.since).count();
    }
    // One column is kept free, so that the cursor never wraps to a new line.
    const std::string line = formatProgress(state_, terminalColumns() - 1);
    std::fprintf(errors_, "\r%s\033[K", line.c_str());
    std::fflush(errors_);
    barDrawn_ = true;
}

std::string batchSummary(const BatchTally& tally, const char* done, double seconds)
{
    std::string line = std::to_string(tally.files) + (tally.files == 1 ? " file: " : " files: ") +
                       std::to_string(tally.done - tally.failed - tally.partial) + " " + done + ", ";
    if (tally.partial > 0)
        line += std::to_string(tally.partial) + " partial (damaged), ";
    if (tally.skipped > 0)
        line += std::to_string(tally.skipped) + " skipped (up to date), ";
    line += std::to_string(tally.failed) + " failed";
    if (tally.signal != 0) {
        // With 12 files, 7 done and 3 skipped, 2 are left.
        const std::size_t left = tally.files - tally.done - tally.skipped;
        line += ", " + std::to_string(left) + " not done (stopped by " + signalName(tally.signal) + ")";
    }
    return line + ", in " + formatDuration(seconds);
}

bool wantsProgressBar(bool quiet)
{
    return !quiet && isatty(STDERR_FILENO) == 1;
}

}  // namespace dgnconv
