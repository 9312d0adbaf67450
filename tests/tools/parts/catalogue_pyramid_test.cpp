// The deep-zoom pyramid's geometry and the data the pages read: tiles that abut and cover the
// frame at every level, depth set by detail within its bound, and data escaped for scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/dgnconv/catalogue/pyramid.h"
#include "tools/dgnconv/catalogue/script_data.h"
#include "tools/dgnconv/catalogue/survey.h"

using namespace dgnconv::catalogue;

namespace {

constexpr std::array<double, 4> kSheet{1000, 2000, 41000, 22000};  // 40,000 x 20,000

}  // namespace

TEST(CataloguePyramid, TilesAbutAndCoverTheFrameAtEveryLevel)
{
    const PyramidPlan plan = planPyramid(kSheet, 0.2, {256, 16384});
    ASSERT_GE(plan.levels, 3);
    EXPECT_LE(levelWidth(plan, 0), 256);
    EXPECT_LE(levelHeight(plan, 0), 256);
    for (int32_t level = 0; level < plan.levels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level > 0) {
            EXPECT_EQ(levelWidth(plan, level), 2 * levelWidth(plan, level - 1));
            EXPECT_EQ(levelHeight(plan, level), 2 * levelHeight(plan, level - 1));
        }
        const Tile first = tileAt(plan, level, 0, 0);
        const Tile last = tileAt(plan, level, columns(plan, level) - 1, rows(plan, level) - 1);
        // Every level frames the same part of the design, which holds the extents.
        EXPECT_DOUBLE_EQ(first.window[0], plan.originX);
        EXPECT_DOUBLE_EQ(first.window[3], plan.originY);
        EXPECT_NEAR(last.window[2], plan.originX + plan.width / plan.scale, 1e-6);
        EXPECT_NEAR(last.window[1], plan.originY - plan.height / plan.scale, 1e-6);
        EXPECT_LT(first.window[0], kSheet[0]);
        EXPECT_GT(first.window[3], kSheet[3]);
        EXPECT_GT(last.window[2], kSheet[2]);
        EXPECT_LT(last.window[1], kSheet[1]);
        for (int32_t row = 0; row < rows(plan, level); ++row)
            for (int32_t column = 0; column < columns(plan, level); ++column) {
                const Tile tile = tileAt(plan, level, column, row);
                // A tile's window has its pixels' shape: painted without stretching.
                EXPECT_NEAR((tile.window[2] - tile.window[0]) * tile.height,
                            (tile.window[3] - tile.window[1]) * tile.width,
                            1e-9 * (tile.window[2] - tile.window[0]) * tile.height);
                if (column + 1 < columns(plan, level)) {
                    EXPECT_EQ(tile.window[2], tileAt(plan, level, column + 1, row).window[0]);
                }
                if (row + 1 < rows(plan, level)) {
                    EXPECT_EQ(tile.window[1], tileAt(plan, level, column, row + 1).window[3]);
                }
                EXPECT_EQ(tile.width, column + 1 < columns(plan, level) ? 256 : levelWidth(plan, level) - 256 * column);
            }
    }
}

TEST(CataloguePyramid, DepthFollowsTheDetailWithinItsBounds)
{
    struct Case {
        double detailScale;
        int32_t largestSide;
        int32_t levels;
        int32_t deepestSide;  // the longer side of the deepest level, at least
    };
    // The frame is 41,250 design units across (the extents and a 1/64 margin each side).
    const Case cases[] = {
        {0, 16384, 1, 0},          // nothing to show in detail: one tile
        {0.001, 16384, 1, 0},      // the detail shows at less than a tile
        {0.05, 16384, 5, 2048},    // about 2,062 pixels: four halvings down to a tile
        {0.4, 16384, 7, 16000},    // about 16,500 pixels: bounded by the limit
        {0.4, 4096, 5, 4000},
        {1e9, 16384, 7, 16000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("detail " + std::to_string(c.detailScale) + ", largest " + std::to_string(c.largestSide));
        const PyramidPlan plan = planPyramid(kSheet, c.detailScale, {256, c.largestSide});
        EXPECT_EQ(plan.levels, c.levels);
        EXPECT_GE(plan.width, c.deepestSide);
        EXPECT_LE(std::max(plan.width, plan.height), c.largestSide);
    }
}

TEST(CataloguePyramid, ADesignOfOnePointOrOneLineStillHasAFrame)
{
    for (const auto& extents : {std::array<double, 4>{5, 5, 5, 5}, std::array<double, 4>{0, 7, 1000, 7}}) {
        const PyramidPlan plan = planPyramid(extents, 1, {256, 16384});
        EXPECT_GE(plan.width, 1);
        EXPECT_GE(plan.height, 1);
        EXPECT_TRUE(std::isfinite(plan.scale) && plan.scale > 0);
        const Tile tile = tileAt(plan, 0, 0, 0);
        EXPECT_LT(tile.window[0], extents[0]);
        EXPECT_LT(tile.window[1], extents[1]);
        EXPECT_GT(tile.window[2], extents[2]);
        EXPECT_GT(tile.window[3], extents[3]);
    }
}

TEST(CatalogueSurvey, NineInTenSizesSetTheScale)
{
    std::vector<double> sizes{100, 100, 100, 100, 100, 100, 100, 100, 100, 1, 0, -3};
    // The one tiny object among ten is a stray speck: 100 units set the scale, not 1.
    EXPECT_DOUBLE_EQ(scaleShowing(sizes, 8), 0.08);
    std::vector<double> none{0, -1};
    EXPECT_EQ(scaleShowing(none, 8), 0);
}

TEST(CatalogueScripts, TextsFromDesignsCannotEndTheScriptOrReadAsMarkup)
{
    const dgnconv::Json value = {{"name", "<img src=x onerror=alert(1)>.dgn"},
                                 {"text", "</script><!-- & \u2028\u2029"},
                                 {"bad", std::string("a\xff" "b")}};
    const std::string script = scriptAssigning("DGN_TEST", value);
    EXPECT_EQ(script.rfind("window.DGN_TEST = ", 0), 0u);
    for (const char* raw : {"<", ">", "&", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xff"})
        EXPECT_EQ(script.find(raw), std::string::npos) << "raw " << raw;
    // The escapes read back as the same texts.
    const std::string body = script.substr(18, script.size() - 18 - 2);
    const dgnconv::Json back = dgnconv::Json::parse(body);
    EXPECT_EQ(back["name"], value["name"]);
    EXPECT_EQ(back["text"], value["text"]);
    EXPECT_EQ(back["bad"], "a\xEF\xBF\xBD" "b");
}
