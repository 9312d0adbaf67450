// What a drawing's reader left out, kept with the drawing: one warning a kind, counts summed,
// the first place and words kept; malformed warnings refused and the drawing unchanged.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/toolkit/vector_fixture.h"
#include "toolkit/vkx/warnings.h"

using namespace vectortest;

namespace {

// A copy of a warning that owns its strings, with a memberwise comparison, so that a whole list
// can be checked against the expected one in a single step.
struct Told {
    std::string kind;
    int32_t count;
    int32_t offset;
    std::string words;
    bool operator==(const Told&) const = default;
};

std::vector<Told> warningsOf(const VectorHandle* handle)
{
    // Starts at -1 so that a count call that fails without writing leaves the loop below with
    // nothing to read.
    int32_t count = -1;
    EXPECT_EQ(vkxGetWarningCount(handle, &count), VK_SUCCESS);
    std::vector<Told> told;
    for (int32_t i = 0; i < count; ++i) {
        VkxWarning warning{};
        // An EXPECT and not an ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_EQ(vkxGetWarning(handle, i, &warning), VK_SUCCESS);
        told.push_back({warning.kind, warning.count, warning.offset, warning.words});
    }
    return told;
}

}  // namespace

TEST(VectorWarnings, OneWarningAKindInTheOrderFirstTold)
{
    TestDrawing drawing;
    EXPECT_TRUE(warningsOf(drawing.get()).empty());
    ASSERT_EQ(vkxAddWarning(drawing.get(), "placements-too-deep", 1, 500, "nested"), VK_SUCCESS);
    ASSERT_EQ(vkxAddWarning(drawing.get(), "colour-table-short", 250, 36, "colours"), VK_SUCCESS);
    // The same kind again adds to the first entry: 1 + 2 makes 3, while the offset 500 and the
    // word "nested" stay and 900 and "other" are dropped. The entry also keeps its place ahead of
    // the second kind.
    ASSERT_EQ(vkxAddWarning(drawing.get(), "placements-too-deep", 2, 900, "other"), VK_SUCCESS);
    EXPECT_EQ(warningsOf(drawing.get()),
              (std::vector<Told>{{"placements-too-deep", 3, 500, "nested"},
                                 {"colour-table-short", 250, 36, "colours"}}));

    // A count that would pass the largest stops there.
    ASSERT_EQ(vkxAddWarning(drawing.get(), "colour-table-short", INT32_MAX, -1, ""), VK_SUCCESS);
    // 250 is already counted, so adding INT32_MAX would overflow the 32-bit count. It is held at
    // the maximum.
    EXPECT_EQ(warningsOf(drawing.get())[1].count, INT32_MAX);

    // Beginning a drawing again keeps them, as it keeps the objects.
    ASSERT_EQ(vkBeginDrawing(drawing.get()), VK_SUCCESS);
    EXPECT_EQ(warningsOf(drawing.get()).size(), 2u);

    VkxWarning warning{};
    // With two warnings the valid indices are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(vkxGetWarning(drawing.get(), 2, &warning), VK_ERR_EMPTY_REF);
    EXPECT_EQ(vkxGetWarning(drawing.get(), -1, &warning), VK_ERR_EMPTY_REF);
    EXPECT_EQ(vkxGetWarning(drawing.get(), 0, nullptr), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkxGetWarningCount(drawing.get(), nullptr), VK_ERR_BAD_RECORD);
}

TEST(VectorWarnings, MalformedWarningsAreRefused)
{
    // Pairs on either side of each limit: a kind may have 32 characters and the words 1000. The
    // strings are named variables because the cases keep bare pointers into them.
    const std::string longest(32, 'a'), tooLong(33, 'a');
    const std::string words1000(1000, 'w'), words1001(1001, 'w');
    struct Case {
        const char* name;
        const char* kind;
        int32_t count;
        int32_t offset;
        const char* words;
        int32_t result;
    };
    const Case cases[] = {
        {"the longest kind", longest.c_str(), 1, -1, "", VK_SUCCESS},
        {"the longest words", "w", 1, 0, words1000.c_str(), VK_SUCCESS},
        {"no kind", nullptr, 1, -1, "", VK_ERR_BAD_RECORD},
        {"an empty kind", "", 1, -1, "", VK_ERR_BAD_RECORD},
        {"a kind too long", tooLong.c_str(), 1, -1, "", VK_ERR_BAD_RECORD},
        {"a capital in the kind", "Deep", 1, -1, "", VK_ERR_BAD_RECORD},
        {"a space in the kind", "too deep", 1, -1, "", VK_ERR_BAD_RECORD},
        {"a count of 0", "deep", 0, -1, "", VK_ERR_BAD_RECORD},
        {"a negative count", "deep", -4, -1, "", VK_ERR_BAD_RECORD},
        {"an offset below -1", "deep", 1, -2, "", VK_ERR_BAD_RECORD},
        {"no words", "deep", 1, -1, nullptr, VK_ERR_BAD_RECORD},
        {"words too long", "deep", 1, -1, words1001.c_str(), VK_ERR_BAD_RECORD},
    };
    // A fresh drawing for each case, so its warning count shows whether this one call stored
    // anything: 1 if accepted, 0 if refused.
    for (const Case& c : cases) {
        TestDrawing drawing;
        EXPECT_EQ(vkxAddWarning(drawing.get(), c.kind, c.count, c.offset, c.words), c.result)
            << c.name;
        EXPECT_EQ(warningsOf(drawing.get()).size(), c.result == VK_SUCCESS ? 1u : 0u) << c.name;
    }
}
