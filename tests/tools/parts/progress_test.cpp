// The progress line of a batch.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tools/dgnconv/batch/progress.h"

using namespace dgnconv;

// Checks the text a batch shows while it runs and when it ends. formatProgress, formatDuration and
// batchSummary get plain values, so their strings are compared whole. Console draws into a
// temporary stream instead, from which barsDrawn picks the bars back out in order. Its bars depend
// on the real clock, so those tests look for a name in a bar or for a difference between two bars.
TEST(ProgressLine, ShowsDoneOfAllTheFileTheRateAndTheTimeLeft)
{
    // The bar has 20 cells: 300 of 1000 fills 6. Those 300 files in 10 seconds make 30 files/s,
    // and the 700 remaining need 23.3 seconds, shown as 0:23. With nothing done there is no rate,
    // with everything done no time left, and 0 of 0 counts as a full bar.
    const struct {
        ProgressState state;
        const char* line;
    } cases[] = {
        {{0, 4, "a.dgn", 0.0}, "[....................]  0/4  a.dgn"},
        {{1, 4, "b.dgn", 0.5}, "[#####...............]  1/4  b.dgn  2.0 files/s  0:02 left"},
        {{2, 4, "c.dgn", 2.0}, "[##########..........]  2/4  c.dgn  1.0 files/s  0:02 left"},
        {{300, 1000, "d.dgn", 10.0}, "[######..............]  300/1000  d.dgn  30 files/s  0:23 left"},
        {{4, 4, "d.dgn", 8.0}, "[####################]  4/4  d.dgn  0.5 files/s"},
        {{0, 0, "", 0.0}, "[####################]  0/0"},
        // One slow file shows its time from its first second on.
        {{0, 1, "slow.dgn", 0.9, 0.9}, "[....................]  0/1  slow.dgn"},
        {{0, 1, "slow.dgn", 7.2, 7.2}, "[....................]  0/1  slow.dgn 0:07"},
        {{3, 4, "last.dgn", 6.0, 65.0}, "[###############.....]  3/4  last.dgn 1:05  0.5 files/s  0:02 left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatProgress(c.state, 80), c.line);
}

TEST(ProgressLine, ALongNameIsShortenedFromTheFrontToFitTheWidth)
{
    const ProgressState state{1, 2, "archive/2019/very-long-folder-name/site-plan-final.dgn", 1.0};
    const std::string line = formatProgress(state, 70);
    // Everything but the name takes 53 columns, leaving 17 of the 70: three dots and the last 14
    // characters.
    EXPECT_EQ(line, "[##########..........]  1/2  ...plan-final.dgn  1.0 files/s  0:01 left");
    EXPECT_EQ(line.size(), 70u);
    // Narrower: the name goes first, then the time left, then the rate.
    EXPECT_EQ(formatProgress(state, 52), "[##########..........]  1/2  1.0 files/s  0:01 left");
    // Bar, count, rate and time left need 51 columns, so they fit in 52 but not in 48; without the
    // time left 40 remain.
    EXPECT_EQ(formatProgress(state, 48), "[##########..........]  1/2  1.0 files/s");
    EXPECT_EQ(formatProgress(state, 30), "[##########..........]  1/2");
    // Narrower than the bar itself, the line is simply cut at the width.
    EXPECT_EQ(formatProgress(state, 10), "[#########");
}

TEST(ProgressLine, DurationsAsMinutesAndSecondsOrHours)
{
    EXPECT_EQ(formatDuration(0), "0:00");
    EXPECT_EQ(formatDuration(9.4), "0:09");
    // Rounded before it is split into minutes and seconds; otherwise this would read 0:60.
    EXPECT_EQ(formatDuration(59.6), "1:00");
    EXPECT_EQ(formatDuration(750), "12:30");
    EXPECT_EQ(formatDuration(3723), "1:02:03");
    EXPECT_EQ(formatDuration(-3), "0:00");
}

namespace {

// The bar lines a console drew, in order.
std::vector<std::string> barsDrawn(std::FILE* file)
{
    // A stream opened for update must be flushed or repositioned between writing and reading;
    // rewind also goes back to the first bar.
    std::fflush(file);
    std::rewind(file);
    std::string all;
    // An int, so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;)
        all += static_cast<char>(c);
    std::vector<std::string> bars;
    for (std::size_t at = 0; (at = all.find('\r', at)) != std::string::npos;) {
        // A bar runs from the carriage return to the sequence that erases the rest of the line.
        // Without that sequence end is npos: the remaining text is taken and the next search ends
        // the loop.
        const std::size_t end = all.find("\033[K", at);
        // A carriage return directly followed by the erase only wipes the line; skipping it keeps
        // the indices below counting real bars.
        if (end > at + 1)
            bars.push_back(all.substr(at + 1, end - at - 1));
        at = end;
    }
    return bars;
}

}  // namespace

TEST(ProgressConsole, TheBarNamesAFileStillBeingConvertedAndItsTimeMovesOn)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // The inner block ends the console before barsDrawn moves the position of the stream it
        // writes to.
        Console console(true, 3, file);
        console.started(0, "a.dgn");
        console.started(1, "b.dgn");
        console.finished(0);  // b.dgn is still being converted
        console.started(2, "c.dgn");
        console.finished(2);
        console.write("", "c.dgn: failed\n");
    }
    const auto bars = barsDrawn(file);
    // bars[0] to bars[4] belong to the five started and finished calls, in that order; write may
    // add more, so only a minimum is required.
    ASSERT_GE(bars.size(), 5u);
    EXPECT_NE(bars[1].find("a.dgn"), std::string::npos) << bars[1] << ": the first still running";
    EXPECT_NE(bars[2].find("b.dgn"), std::string::npos) << bars[2];
    EXPECT_NE(bars[3].find("b.dgn"), std::string::npos) << bars[3] << ": not the last started";
    EXPECT_NE(bars[4].find("b.dgn"), std::string::npos) << bars[4] << ": not the one finished";
    std::fclose(file);

    // A tick draws the bar again with the time gone by.
    std::FILE* ticks = std::tmpfile();
    {
        Console console(true, 2, ticks);
        console.started(0, "a.dgn");
        // One file has to be done, or the bar would show no rate to change.
        console.finished(0);
        console.started(1, "b.dgn");
        // Longer than a second, because times are shown in whole seconds; the rate falls to about
        // 0.9 files/s.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        console.tick();
    }
    const auto moved = barsDrawn(ticks);
    ASSERT_GE(moved.size(), 4u);
    // bars 0 to 2 come from the three calls before the sleep, bar 3 from the tick.
    EXPECT_NE(moved[2], moved[3]) << "the rate and the time left follow the clock";
    std::fclose(ticks);
}

TEST(ProgressConsole, TheSummaryOfABatch)
{
    // The second number counts failed and partial files but not skipped ones: 11 less 1 failed and
    // 2 partial gives 8 converted. Files not done are the total less that number and the skipped:
    // 360 - 121 - 0 = 239.
    const struct {
        BatchTally tally;
        const char* done;
        double seconds;
        const char* line;
    } cases[] = {
        {{360, 360, 2, 0, 0}, "converted", 62, "360 files: 358 converted, 2 failed, in 1:02"},
        {{2, 2, 0, 0, 0}, "converted", 0.2, "2 files: 2 converted, 0 failed, in 0:00"},
        {{6, 6, 1, 0, 0}, "read", 1, "6 files: 5 read, 1 failed, in 0:01"},
        {{40, 10, 0, 30, 0}, "converted", 4, "40 files: 10 converted, 30 skipped (up to date), 0 failed, in 0:04"},
        {{360, 121, 1, 0, SIGINT}, "converted", 20,
         "360 files: 120 converted, 1 failed, 239 not done (stopped by SIGINT), in 0:20"},
        {{1, 0, 0, 0, SIGTERM}, "listed", 3, "1 file: 0 listed, 0 failed, 1 not done (stopped by SIGTERM), in 0:03"},
        // Damaged designs, what came before the damage converted, are counted apart.
        {{12, 11, 1, 1, 0, 2}, "converted", 3,
         "12 files: 8 converted, 2 partial (damaged), 1 skipped (up to date), 1 failed, in 0:03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batchSummary(c.tally, c.done, c.seconds), c.line);
}
