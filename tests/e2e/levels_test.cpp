// A design's levels as layers, through the built module into the real toolkit: what a host gets
// when it asks for a layer per level (vkxSetLayersByLevel), and when it does not; and the
// pictures it paints of some levels only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "tests/builder/dgn_builder.h"
#include "tests/e2e/loaded_module.h"
#include "toolkit/host/session.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/levels.h"

namespace fs = std::filesystem;

namespace {

class Levels : public testing::Test {
protected:
    Levels() { vkInitHandle(&drawing_); }
    ~Levels() override
    {
        vkFreeHandle(&drawing_);
        std::error_code ignored;
        fs::remove(file_, ignored);
    }

    void convert(const fs::path& path)
    {
        dgnhost::Session session(module(), path);
        ASSERT_EQ(session.info({.drawing = &drawing_}).code, FLT_SUCCESS) << path;
    }
    void convert(const dgnbuild::Builder& design)
    {
        design.write(file_);
        convert(file_);
    }

    // Objects of each layer, by name, as vkxGetLayer lists them.
    std::map<std::string, int> layers()
    {
        VkxDrawingInfo info{};
        EXPECT_EQ(vkxGetDrawingInfo(&drawing_, &info), VK_SUCCESS);
        std::map<std::string, int> counts;
        for (int32_t i = 0; i < info.layerCount; ++i) {
            VkxLayerInfo layer{};
            EXPECT_EQ(vkxGetLayer(&drawing_, i, &layer), VK_SUCCESS);
            EXPECT_EQ(counts.count(layer.name), 0u) << "one layer per level: " << layer.name;
            counts[layer.name] += layer.objectCount;
        }
        return counts;
    }

    // Objects of each level, read from the objects' own layers.
    std::map<int, int> levelsOfObjects()
    {
        VkxDrawingInfo info{};
        EXPECT_EQ(vkxGetDrawingInfo(&drawing_, &info), VK_SUCCESS);
        std::map<int, int> counts;
        for (int32_t i = 0; i < info.objectCount; ++i) {
            VkxObjectInfo object{};
            EXPECT_EQ(vkxGetObject(&drawing_, i, &object), VK_SUCCESS);
            const std::optional<int> level = vk::levelOfLayer(object.layerName);
            EXPECT_TRUE(level.has_value()) << object.layerName;
            ++counts[level.value_or(-1)];
        }
        return counts;
    }

    // How many pixels of a 200 x 100 raster picture of the drawing hold `colour` (0x00BBGGRR).
    int pixelsOf(uint32_t colour)
    {
        BitmapHandle bitmap;
        ikInitBitmap(&bitmap, 200, 100, 24);
        EXPECT_EQ(ikAllocBitmap(&bitmap, 1), IK_SUCCESS);
        ikFillBitmap(&bitmap, 0);
        DeviceContext dc = ikCreateDC(&bitmap);
        SetRect(&drawing_.viewport, 0, 0, 200, 100);
        drawing_.paintFlag = 0;
        EXPECT_EQ(vkPaint(dc, &drawing_, 1), VK_SUCCESS);
        ikDeleteDC(dc);
        int count = 0;
        std::vector<uint8_t> row(bitmap.bytesPerLine);
        ikAccessBitmap(&bitmap);
        for (int y = 0; y < 100; ++y) {
            ikGetBitmapRow(&bitmap, row.data(), y, bitmap.bytesPerLine);
            for (int x = 0; x < 200; ++x)
                count += static_cast<uint32_t>(row[3 * x] << 16 | row[3 * x + 1] << 8 |
                                               row[3 * x + 2]) == colour;
        }
        ikReleaseBitmap(&bitmap);
        ikFreeBitmap(&bitmap);
        return count;
    }

    VectorHandle drawing_;
    fs::path file_ = fs::temp_directory_path() /
                     ("levels_" + std::to_string(getpid()) + "_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name() + ".dgn");
};

// Colours 3 (red) and 2 (green) of the default table, on levels 12 and 40.
dgnbuild::Builder twoLevels()
{
    dgnbuild::Builder design;
    design.signature()
        .line({0, 0}, {2000, 0}, {.level = 12, .symbology = {.colour = 3}})
        .line({0, 1000}, {2000, 1000}, {.level = 40, .symbology = {.colour = 2}})
        .lineString({{0, 500}, {1000, 600}, {2000, 500}}, {.level = 12, .symbology = {.colour = 3}})
        .endOfDesign();
    return design;
}

TEST_F(Levels, AHostThatAsksGetsALayerPerLevelAndCanHideOne)
{
    ASSERT_EQ(vkxSetLayersByLevel(&drawing_, 1), VK_SUCCESS);
    convert(twoLevels());
    EXPECT_EQ(layers(), (std::map<std::string, int>{{"level 12", 2}, {"level 40", 1}}));
    EXPECT_EQ(levelsOfObjects(), (std::map<int, int>{{12, 2}, {40, 1}}));

    const int red = pixelsOf(0x0000FF), green = pixelsOf(0x00FF00);
    ASSERT_GT(red, 0);
    ASSERT_GT(green, 0);
    // Level 40 is the second layer added.
    ASSERT_EQ(vkxShowLayer(&drawing_, 1, 0), VK_SUCCESS);
    EXPECT_EQ(pixelsOf(0x00FF00), 0);
    EXPECT_EQ(pixelsOf(0x0000FF), red) << "the other level is painted where it was";
}

TEST_F(Levels, WithoutTheRequestEveryObjectIsOnTheOneLayer)
{
    convert(twoLevels());
    EXPECT_EQ(layers(), (std::map<std::string, int>{{"0", 3}}));
}

// An engineering sheet: its objects are its elements one for one, so their levels are those
// GDAL's Level field gives (ogrinfo -al samp27.dgn).
TEST_F(Levels, ARealSheetsLevelsCountAsGdalCountsThem)
{
    const fs::path path = fs::path(DGN_DESIGNS_DIR) / "samp27.dgn";
    if (!fs::exists(path))
        GTEST_SKIP() << path << " is absent";
    ASSERT_EQ(vkxSetLayersByLevel(&drawing_, 1), VK_SUCCESS);
    convert(path);
    EXPECT_EQ(levelsOfObjects(), (std::map<int, int>{{2, 58}, {3, 248}, {14, 480}, {18, 5},
                                                     {60, 16}, {61, 2}, {63, 10}}));
}

// A 3D map whose symbols are shared cells: their parts are stored on level 63 but placed on
// the map's levels, where they are drawn; every level from 2 to 34 has objects.
TEST_F(Levels, AMapsSymbolsAreOnTheLevelsTheyArePlacedOn)
{
    const fs::path path = fs::path(DGN_DESIGNS_DIR) / "samp7.dgn";
    if (!fs::exists(path))
        GTEST_SKIP() << path << " is absent";
    ASSERT_EQ(vkxSetLayersByLevel(&drawing_, 1), VK_SUCCESS);
    convert(path);
    const std::map<int, int> levels = levelsOfObjects();
    std::vector<int> used;
    for (const auto& [level, count] : levels)
        used.push_back(level);
    std::vector<int> expected;
    for (int level = 2; level <= 34; ++level)
        expected.push_back(level);
    EXPECT_EQ(used, expected);
}

}  // namespace
