// The progress of a batch on a terminal: files done of all, the current file, the rate and
// the time left, on one line of standard error that is redrawn in place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "tools/dgnconv/base/failure.h"

namespace dgnconv {

struct ProgressState {
    std::size_t done = 0;
    std::size_t total = 0;
    std::string current;       // a file being converted: the one waited for longest
    double elapsedSeconds = 0;
    double currentSeconds = 0; // since the current file started
};

// The progress line, at most `columns` characters wide, e.g.
// "[#####...............]  12/40  plan-12.dgn 0:03  3.4 files/s  0:09 left". The rate and the
// time left appear once a file is done; the current file's time once it has taken a second,
// so that one slow file shows it is still going; a long file name is shortened from the front.
std::string formatProgress(const ProgressState& state, std::size_t columns);

// "0:09", "12:30", "1:02:03".
std::string formatDuration(double seconds);

// Everything a command writes while a batch runs. With the bar on, every write first clears
// the bar's line and then draws it again below what was written, so output and bar never mix.
// Safe to use from several threads.
class Console {
public:
    // The bar is drawn only when `showBar` holds; see wantsProgressBar(). The bar and the
    // error text go to `errors`.
    Console(bool showBar, std::size_t total, std::FILE* errors = stderr);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void started(std::size_t index, const std::string& file);
    void finished(std::size_t index);
    // Draws the bar again, so that the time left moves on while no file finishes.
    void tick();
    // Writes `out` to standard output and `err` to standard error, either may be empty.
    void write(const std::string& out, const std::string& err);
    // Why standard output could not be written (a full disk; not a reader that went away):
    // "standard output: cannot be written: reason"; nothing while it could.
    std::optional<Failure> outputFailure();
    // Clears the bar for good; the destructor does it too.
    void close();
    // Seconds since the console was made.
    double elapsedSeconds() const;

private:
    void clearBar();
    void drawBar();

    std::mutex mutex_;
    bool showBar_;
    std::FILE* errors_;
    bool barDrawn_ = false;
    std::optional<Failure> outputFailure_;
    ProgressState state_;
    struct Running {
        std::string name;
        std::chrono::steady_clock::time_point since;
    };
    std::map<std::size_t, Running> running_;  // the files in hand, by index
    std::chrono::steady_clock::time_point start_;
};

// What became of a batch's files.
struct BatchTally {
    std::size_t files = 0;
    std::size_t done = 0;     // with an outcome, failed ones included
    std::size_t failed = 0;
    std::size_t skipped = 0;  // up to date, not converted
    int signal = 0;           // the signal that stopped the batch, 0 when it ran to its end
    std::size_t partial = 0;  // damaged, what came before the damage converted (among `done`)
};

// The line that ends a batch, in the command's own word for a file done ("converted",
// "read", "listed"): "360 files: 358 converted, 2 failed, in 1:02"; "40 files: 10 converted,
// 30 skipped (up to date), 0 failed, in 0:04"; with damaged designs, "12 files: 10 converted,
// 2 partial (damaged), 0 failed, in 0:03"; stopped, "360 files: 120 converted, 1 failed,
// 239 not done (stopped by SIGINT), in 0:20".
std::string batchSummary(const BatchTally& tally, const char* done, double seconds);

// "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE" or "signal N".
std::string signalName(int signal);

// A bar belongs on standard error when it is a terminal and the user did not ask for quiet.
bool wantsProgressBar(bool quiet);

}  // namespace dgnconv
