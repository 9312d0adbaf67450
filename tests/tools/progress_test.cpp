// The progress line of a batch.
#include <gtest/gtest.h>

#include "tools/dgnconv/progress.h"

using namespace dgnconv;

// Each state is formatted at width 80, where all of these lines fit whole, so nothing is shortened
// here.
TEST(ProgressLine, ShowsDoneOfAllTheFileTheRateAndTheTimeLeft)
{
    // With 300 of 1000 done in 10 seconds, the rate is 30 files/s, the remaining 700 take 23.3
    // seconds, and 6 of 20 cells fill. Rate and time left are absent before the first file is
    // done, and an empty batch shows a full bar.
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
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatProgress(c.state, 80), c.line);
}

TEST(ProgressLine, ALongNameIsShortenedFromTheFrontToFitTheWidth)
{
    const ProgressState state{1, 2, "archive/2019/very-long-folder-name/site-plan-final.dgn", 1.0};
    const std::string line = formatProgress(state, 70);
    // Bar and count take 27 columns, the rate 13 and the time left 11, which leaves 19 for two
    // spaces and a 17-character name.
    EXPECT_EQ(line, "[##########..........]  1/2  ...plan-final.dgn  1.0 files/s  0:01 left");
    EXPECT_EQ(line.size(), 70u);
    // Narrower: the name goes first, then the time left, then the rate.
    EXPECT_EQ(formatProgress(state, 52), "[##########..........]  1/2  1.0 files/s  0:01 left");
    EXPECT_EQ(formatProgress(state, 48), "[##########..........]  1/2  1.0 files/s");
    EXPECT_EQ(formatProgress(state, 30), "[##########..........]  1/2");
    // Even the 27 columns of bar and count don't fit, so the line is cut at the width.
    EXPECT_EQ(formatProgress(state, 10), "[#########");
}

TEST(ProgressLine, DurationsAsMinutesAndSecondsOrHours)
{
    EXPECT_EQ(formatDuration(0), "0:00");
    EXPECT_EQ(formatDuration(9.4), "0:09");
    // Rounding comes before the split into minutes, so 0:60 can't appear.
    EXPECT_EQ(formatDuration(59.6), "1:00");
    EXPECT_EQ(formatDuration(750), "12:30");
    EXPECT_EQ(formatDuration(3723), "1:02:03");
    EXPECT_EQ(formatDuration(-3), "0:00");
}
