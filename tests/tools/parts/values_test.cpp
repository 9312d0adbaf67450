// Sizes and colours as typed on the command line.
#include <gtest/gtest.h>

#include "tools/dgnconv/base/values.h"

using namespace dgnconv;

// Checks the conversions between text typed by a user and the sizes, colours and level sets used
// inside the program. The parsers return an optional that is empty for refused text, so each table
// mixes or follows good input with bad. Colours and levels are also printed back, and those tests
// feed the parsers' results to the printers, so a broken parser can make them fail too.
TEST(PictureSizes, WidthCrossHeight)
{
    // The bound is inclusive: 100000 passes and 100001 does not. The whole text must match, so a
    // space, a sign or a second x refuses it.
    const struct {
        const char* text;
        int32_t width;  // 0: refused
        int32_t height;
    } cases[] = {
        {"1024x768", 1024, 768}, {"1X1", 1, 1},    {"100000x2", 100000, 2},
        {"0x10", 0, 0},          {"10x0", 0, 0},   {"-5x10", 0, 0},
        {"100001x2", 0, 0},      {"10", 0, 0},     {"x10", 0, 0},
        {"10x", 0, 0},           {"10x10x", 0, 0}, {"10 x 10", 0, 0},
        {"axb", 0, 0},           {"", 0, 0},       {"99999999999x1", 0, 0},
    };
    for (const auto& c : cases) {
        const auto size = parseSize(c.text);
        if (c.width == 0) {
            EXPECT_FALSE(size) << c.text;
        } else {
            // ASSERT rather than EXPECT, because the next lines dereference the optional.
            ASSERT_TRUE(size) << c.text;
            EXPECT_EQ(size->width, c.width) << c.text;
            EXPECT_EQ(size->height, c.height) << c.text;
        }
    }
}

TEST(Colours, HexAndNamesBecomeKernelColours)
{
    // Red is typed first but stored lowest, so "#123456" becomes 0x563412. Each digit of a short
    // form is doubled: "#a3c" is aa, 33, cc, stored as 0xCC33AA.
    const struct {
        const char* text;
        uint32_t colour;  // 0x00BBGGRR
    } cases[] = {
        {"#ff0000", 0x0000FF}, {"00FF00", 0x00FF00}, {"#0000ff", 0xFF0000},
        {"#123456", 0x563412}, {"#fff", 0xFFFFFF},   {"#a3c", 0xCC33AA},
        {"white", 0xFFFFFF},   {"Black", 0x000000},  {"yellow", 0x00FFFF},
        {"grey", 0x808080},    {"gray", 0x808080},
    };
    for (const auto& c : cases) {
        const auto colour = parseColour(c.text);
        ASSERT_TRUE(colour) << c.text;
        EXPECT_EQ(*colour, c.colour) << c.text;
    }
    for (const char* bad : {"", "#", "#ff00", "#ff00000", "#gg0000", "ff 000", "purplish"})
        EXPECT_FALSE(parseColour(bad)) << bad;
}

TEST(Colours, KernelColoursPrintAsRedGreenBlue)
{
    EXPECT_EQ(colourText(0x0000FF), "#ff0000");
    EXPECT_EQ(colourText(0x563412), "#123456");
    EXPECT_EQ(colourText(0xFF00FF00), "#00ff00");  // the top byte is not a colour
    for (const char* text : {"#000000", "#ffffff", "#a1b2c3"})
        EXPECT_EQ(colourText(*parseColour(text)), text);
}

TEST(Levels, ListsOfLevelsAndRangesBecomeSets)
{
    // Level n is bit n. The 1 must be a LevelSet before the shift, since an int has no bit 63.
    const auto bits = [](std::initializer_list<int> levels) {
        LevelSet set = 0;
        for (int level : levels)
            set |= LevelSet{1} << level;
        return set;
    };
    const struct {
        const char* text;
        std::optional<LevelSet> levels;
    } cases[] = {
        {"0", bits({0})},
        {"63", bits({63})},
        {"3,10-12,63", bits({3, 10, 11, 12, 63})},
        {"5-5", bits({5})},
        {"0-63", ~LevelSet{0}},
        {"7,7,6-8", bits({6, 7, 8})},
        {"64", std::nullopt},
        {"3-1", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
        {"1,", std::nullopt},
        {"-1", std::nullopt},
        {"1-", std::nullopt},
        {"1-2-3", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"99999999999", std::nullopt},
    };
    // The optionals themselves are compared, so refused text must give nullopt: an empty set would
    // not pass.
    for (const auto& c : cases)
        EXPECT_EQ(parseLevels(c.text), c.levels) << c.text;
}

TEST(Levels, SetsPrintWithRunsOfThreeOrMoreAsRanges)
{
    // Runs are found in the set, not in the typed list: "4,2,3" prints as "2-4", while the pair
    // "5-6" prints as "5, 6".
    const struct {
        const char* list;
        const char* text;
    } cases[] = {{"0", "0"},           {"2,3", "2, 3"},
                 {"4,2,3", "2-4"},     {"40,0,12", "0, 12, 40"},
                 {"1-3,5-6,8-63", "1-3, 5, 6, 8-63"}, {"0-63", "0-63"}};
    for (const auto& c : cases) {
        const auto levels = parseLevels(c.list);
        ASSERT_TRUE(levels) << c.list;
        EXPECT_EQ(levelsText(*levels), c.text) << c.list;
    }
    // Given directly, because parseLevels refuses an empty list.
    EXPECT_EQ(levelsText(0), "");
}
