// The layers a picture shows (vkxShowLayer): hidden layers' objects are left out of bitmaps,
// SVG and PDF pages alike, and nothing else moves; and the request for a layer per level that
// a host leaves in the handle for the filter (vkxSetLayersByLevel).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "paint_support.h"
#include "page_text.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/export.h"
#include "toolkit/vkx/levels.h"

namespace paint_test {
namespace {

// A red line on layer 0 and a green one on layer 1, as a conversion by level leaves them.
class LayersShown : public testing::Test {
protected:
    void SetUp() override
    {
        drawing_.line(0, 0, 60, 0, TestDrawing::pen(kRed));
        LayerDescriptor layer = {};
        layer.size = sizeof layer;
        std::strcpy(layer.name, "level 7");
        layer.visible = 1;
        VectorLayerRef ref = {};
        ASSERT_EQ(vkAddLayer(drawing_.handle(), &layer, &ref, 0), VK_SUCCESS);
        ASSERT_EQ(vkSetActiveLayer(drawing_.handle(), &ref), VK_SUCCESS);
        drawing_.line(0, 40, 60, 40, TestDrawing::pen(kGreen));
    }

    int32_t visibleOf(int32_t index)
    {
        VkxLayerInfo info{};
        EXPECT_EQ(vkxGetLayer(drawing_.handle(), index, &info), VK_SUCCESS);
        return info.visible;
    }

    TestDrawing drawing_;
};

TEST_F(LayersShown, AHiddenLayerIsLeftOutOfEveryPictureAndNothingElseMoves)
{
    Canvas both(61, 41);
    drawing_.paint(both);
    ASSERT_GT(both.count(kGreen), 0);
    const Canvas::Box red = both.boxOf(kRed);

    ASSERT_EQ(vkxShowLayer(drawing_.handle(), 1, 0), VK_SUCCESS);
    EXPECT_EQ(visibleOf(1), 0);
    EXPECT_EQ(visibleOf(0), 1);
    Canvas one(61, 41);
    drawing_.paint(one);
    EXPECT_EQ(one.count(kGreen), 0);
    // The frame is still the whole drawing's: the red line lies where it lay.
    const Canvas::Box stays = one.boxOf(kRed);
    EXPECT_EQ(stays.left, red.left);
    EXPECT_EQ(stays.top, red.top);
    EXPECT_EQ(stays.right, red.right);
    EXPECT_EQ(stays.bottom, red.bottom);
    // The drawing keeps the hidden objects and its extents.
    VkxDrawingInfo info{};
    ASSERT_EQ(vkxGetDrawingInfo(drawing_.handle(), &info), VK_SUCCESS);
    EXPECT_EQ(info.objectCount, 2);
    EXPECT_EQ(info.maxY, 40.0);

    const std::string svg = svgPage(drawing_.handle(), 61, 41);
    EXPECT_NE(svg.find("rgb(100%,0%,0%)"), std::string::npos);
    EXPECT_EQ(svg.find("rgb(0%,100%,0%)"), std::string::npos);
    const std::string pdf = pdfContents(drawing_.handle(), 61, 41);
    EXPECT_NE(pdf.find("1 0 0 RG"), std::string::npos) << pdf;
    EXPECT_EQ(pdf.find("0 1 0 RG"), std::string::npos) << pdf;

    // Shown again, the picture is whole again.
    ASSERT_EQ(vkxShowLayer(drawing_.handle(), 1, 1), VK_SUCCESS);
    Canvas again(61, 41);
    drawing_.paint(again);
    EXPECT_EQ(again.count(kGreen), both.count(kGreen));
    EXPECT_NE(svgPage(drawing_.handle(), 61, 41).find("rgb(0%,100%,0%)"), std::string::npos);
    EXPECT_NE(pdfContents(drawing_.handle(), 61, 41).find("0 1 0 RG"), std::string::npos);
}

TEST_F(LayersShown, RefusesWhatNamesNoLayerOrNoStateLeavingTheLayersAlone)
{
    struct Case {
        int32_t index, shown, result;
    };
    for (const Case c : {Case{-1, 0, VK_ERR_EMPTY_REF}, Case{2, 0, VK_ERR_EMPTY_REF},
                         Case{1, 2, VK_ERR_BAD_RECORD}, Case{1, -1, VK_ERR_BAD_RECORD}}) {
        EXPECT_EQ(vkxShowLayer(drawing_.handle(), c.index, c.shown), c.result)
            << c.index << " " << c.shown;
        EXPECT_EQ(visibleOf(0), 1);
        EXPECT_EQ(visibleOf(1), 1);
    }
}

TEST(LayersByLevel, TheRequestIsTheHandlesLayerRuleAndOnlyZeroOrOneAreTaken)
{
    TestDrawing drawing;
    VectorHandle* handle = drawing.handle();
    // A packed field: read by value, never bound to a reference.
    auto rule = [handle]() -> uint32_t { return handle->layerRule; };
    EXPECT_EQ(rule(), 0u) << "vkInitHandle leaves no request";
    ASSERT_EQ(vkxSetLayersByLevel(handle, 1), VK_SUCCESS);
    EXPECT_EQ(rule(), VK_LAYERS_BY_LEVEL);
    EXPECT_EQ(vkxSetLayersByLevel(handle, 2), VK_ERR_BAD_RECORD);
    EXPECT_EQ(rule(), VK_LAYERS_BY_LEVEL);
    vkBeginDrawing(handle);
    EXPECT_EQ(rule(), VK_LAYERS_BY_LEVEL) << "a conversion's start keeps it";
    ASSERT_EQ(vkxSetLayersByLevel(handle, 0), VK_SUCCESS);
    EXPECT_EQ(rule(), 0u);
}

TEST(LayersByLevel, TheLevelOfALayerIsReadFromItsNameAlone)
{
    struct Case {
        const char* name;
        int level;  // -1: none
    };
    for (const Case c : {Case{"level 0", 0}, Case{"level 7", 7}, Case{"level 63", 63},
                         Case{"level 64", -1}, Case{"level 07", -1}, Case{"level ", -1},
                         Case{"level -1", -1}, Case{"level 1x", -1}, Case{"level 100", -1},
                         Case{"0", -1}, Case{"Level 7", -1}, Case{"level  7", -1}})
        EXPECT_EQ(vk::levelOfLayer(c.name).value_or(-1), c.level) << c.name;
}

}  // namespace
}  // namespace paint_test
