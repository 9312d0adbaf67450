// The bands an operation of the display list is played into: every band that holds a row the
// operation may touch, and no other. A band given one row too few misses what a stroke paints
// on its first row, which the pictures alone rarely show (an operation's rows are an
// estimate with room to spare), so the reach is held to its rows directly.
#include <gtest/gtest.h>

#include <climits>

#include "toolkit/vector/cairo/bands.h"

namespace {

struct Reach {
    int top;
    int bottom;  // not included
    int first;
    int last;    // below first: no band
};

TEST(BandRows, EachBandHoldingARowTheOperationTouchesIsGivenIt)
{
    // Bands of 64 rows, 8 of them: rows 0-63, 64-127, ..., 448-511.
    const Reach cases[] = {
        {0, 1, 0, 0},        {63, 64, 0, 0},      {63, 65, 0, 1},    {64, 65, 1, 1},
        {64, 128, 1, 1},     {64, 129, 1, 2},     {127, 128, 1, 1},  {127, 129, 1, 2},
        {0, 512, 0, 7},      {511, 512, 7, 7},    {448, 449, 7, 7},  {447, 449, 6, 7},
        {500, 900, 7, 7},    {-40, 1, 0, 0},      {-40, 0, 0, -1},   {-40, -5, 0, -1},
        {512, 600, 0, -1},  // wholly below the last band
        {-100, 2000, 0, 7},
    };
    for (const Reach& c : cases) {
        PaintOp op;
        op.top = c.top;
        op.bottom = c.bottom;
        const BandReach reach = bandsReached(op, 64, 8);
        if (c.last < c.first) {
            EXPECT_LT(reach.last, reach.first) << "rows " << c.top << " to " << c.bottom;
            continue;
        }
        EXPECT_EQ(reach.first, c.first) << "rows " << c.top << " to " << c.bottom;
        EXPECT_EQ(reach.last, c.last) << "rows " << c.top << " to " << c.bottom;
    }
}

TEST(BandRows, ClipsAndClearsReachEveryBand)
{
    PaintOp clip;
    clip.kind = PaintOpKind::clip;
    clip.top = INT_MIN;
    clip.bottom = INT_MAX;
    const BandReach reach = bandsReached(clip, 128, 5);
    EXPECT_EQ(reach.first, 0);
    EXPECT_EQ(reach.last, 4);
}

}  // namespace
