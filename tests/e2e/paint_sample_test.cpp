// Real designs converted through the loaded module and painted by the toolkit into a bitmap,
// as a raster load paints them: where their geometry lands and in which colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <filesystem>
#include <vector>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"
#include "tests/builder/dgn_builder.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

// The picture as 0x00BBGGRR values, top line first.
struct Picture {
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[y * kWidth + x]; }
    int count(uint32_t colour) const
    {
        int n = 0;
        for (uint32_t p : pixels)
            n += p == colour;
        return n;
    }
};

// Converts the sample into a drawing of our own and paints it, anti-aliased or not, into a
// black bitmap of kWidth x kHeight through a device context, as a raster load does.
Picture paintFile(const fs::path& path, bool antialias)
{
    const dgnhost::Module module(DGN_MODULE_PATH);
    VectorHandle drawing;
    EXPECT_EQ(vkInitHandle(&drawing), VK_SUCCESS);
    {
        dgnhost::Session session(module, path);
        EXPECT_EQ(session.info({.sizingMode = 1, .drawing = &drawing}).code, FLT_SUCCESS);
    }
    BitmapHandle bitmap;
    ikInitBitmap(&bitmap, kWidth, kHeight, 24);
    EXPECT_EQ(ikAllocBitmap(&bitmap, 1), IK_SUCCESS);
    ikFillBitmap(&bitmap, 0);
    DeviceContext dc = ikCreateDC(&bitmap);
    EXPECT_NE(dc, nullptr);
    SetRect(&drawing.viewport, 0, 0, kWidth, kHeight);
    drawing.paintFlag = antialias ? 1 : 0;
    EXPECT_EQ(vkPaint(dc, &drawing, 1), VK_SUCCESS);
    ikDeleteDC(dc);

    Picture picture;
    std::vector<uint8_t> row(bitmap.bytesPerLine);
    ikAccessBitmap(&bitmap);
    for (int y = 0; y < kHeight; ++y) {
        // Row 0 of the bitmap is the bottom line of the picture.
        ikGetBitmapRow(&bitmap, row.data(), kHeight - 1 - y, bitmap.bytesPerLine);
        for (int x = 0; x < kWidth; ++x)
            picture.pixels.push_back(row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]);
    }
    ikReleaseBitmap(&bitmap);
    ikFreeBitmap(&bitmap);
    vkFreeHandle(&drawing);
    return picture;
}

Picture paintSample(const char* name, bool antialias)
{
    return paintFile(fs::path(DGN_SAMPLES_DIR) / name, antialias);
}

class PaintSample : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(DGN_SAMPLES_DIR))
            GTEST_SKIP() << "no sample designs at " << DGN_SAMPLES_DIR;
    }
};

TEST_F(PaintSample, TheSingleGreenLineOfXRunsFromCornerToCorner)
{
    // Its one live line, (71525, 52193) to (104652, 71139), is the drawing's extents: it
    // spans the width, 399 pixels between the end pixels' centres for 33127 units, so its
    // 18946 units of height take 228.2 pixels, centred, from bottom-left to top-right.
    Picture picture = paintSample("x.dgn", false);
    const uint32_t green = 0x00FF00;
    auto rowIn = [&](int x) {
        for (int y = 0; y < kHeight; ++y)
            if (picture.at(x, y) == green)
                return y;
        return -1;
    };
    const double rise = 18946.0 * 399 / 33127;
    EXPECT_NEAR(rowIn(0), kHeight / 2.0 + rise / 2, 1.5);
    EXPECT_NEAR(rowIn(kWidth - 1), kHeight / 2.0 - rise / 2, 1.5);
    EXPECT_NEAR(rowIn(kWidth / 2), kHeight / 2.0, 1.5);
    EXPECT_EQ(picture.count(green) + picture.count(0), kWidth * kHeight);
}

TEST_F(PaintSample, EveryElementOfOutIsPaintedRedItsComplexShapeFilledCyan)
{
    // Colour 3 of the default table is red; its texts are enormous, which must neither
    // stall nor break the painting. Its complex shape is filled in colour 7, cyan, as its
    // fill linkage says; everything else is red on black, or a blend of them at an edge.
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "anti-aliased" : "aliased");
        Picture picture = paintSample("out.dgn", antialias);
        EXPECT_GT(picture.count(0x0000FF), 0);
        EXPECT_GT(picture.count(0xFFFF00), 0) << "the complex shape's fill";
        for (uint32_t p : picture.pixels) {
            // Red, black and cyan, and their blends: green and blue go together.
            ASSERT_EQ((p >> 8) & 0xFF, (p >> 16) & 0xFF) << "a colour other than red, cyan or black: "
                                                         << std::hex << p;
        }
    }
}

TEST_F(PaintSample, TheSolidsOfE4AreSeenFromAboveAsASquare)
{
    // Two 3D solids spanning 8000 x 8000 units: a square outline filling the height.
    Picture picture = paintSample("e4.dgn", false);
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (picture.at(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(top, 0);
    EXPECT_EQ(bottom, kHeight - 1);
    EXPECT_NEAR(right - left + 1, kHeight, 1);
    EXPECT_NEAR((left + right + 1) / 2.0, kWidth / 2.0, 1);
    // Hollow: the middle shows the black the bitmap started with.
    EXPECT_EQ(picture.at(kWidth / 2, kHeight / 2), 0u);
}

// What a user sees of three mends at once: a centred text stands in its box from the lower-left
// corner its origin gives, a road arc of 0.4 degrees is drawn, and colour 0 has a colour of
// its own (white in the standard table), not colour 1's blue.
TEST(PaintDesign, ACentredTextInItsBoxANearlyStraightArcAndColourZero)
{
    dgnbuild::Builder file;
    file.signature()
        .shape({{0, 0}, {4000, 0}, {4000, 1000}, {0, 1000}, {0, 0}}, {.symbology = {.colour = 2}})
        .text({.justification = 7, .lengthMultiplier = 100000, .heightMultiplier = 100000,
               .origin = {200, 200}, .characters = "CELL"},
              {.symbology = {.colour = 3}})
        .arc({.start = dgnbuild::angleUnits(89.8), .sweep = dgnbuild::angleUnits(0.4),
              .primary = 100000, .secondary = 100000, .centre = {2000, -98500}},
             {.symbology = {.colour = 4}})
        .line({0, -200}, {4000, -200}, {.symbology = {.colour = 0}})
        .endOfDesign();
    const fs::path path =
        fs::temp_directory_path() / ("dgn-e2e-paint-" + std::to_string(getpid()) + ".dgn");
    file.write(path);
    const Picture picture = paintFile(path, false);
    fs::remove(path);

    // The box's pixels, and the text's.
    int boxLeft = kWidth, boxRight = -1, boxTop = kHeight, boxBottom = -1;
    int textLeft = kWidth, textRight = -1, textTop = kHeight, textBottom = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = picture.at(x, y);
            if (p == 0x00FF00) {
                boxLeft = std::min(boxLeft, x), boxRight = std::max(boxRight, x);
                boxTop = std::min(boxTop, y), boxBottom = std::max(boxBottom, y);
            } else if (p == 0x0000FF) {
                textLeft = std::min(textLeft, x), textRight = std::max(textRight, x);
                textTop = std::min(textTop, y), textBottom = std::max(textBottom, y);
            }
        }
    ASSERT_LT(boxLeft, boxRight);
    ASSERT_LT(textLeft, textRight) << "the text is painted";
    EXPECT_GT(textLeft, boxLeft);
    EXPECT_LT(textRight, boxRight);
    EXPECT_GT(textTop, boxTop);
    EXPECT_LT(textBottom, boxBottom);
    // Its lower-left corner is at the origin, 200 units in from the box's: near the box's left
    // and bottom, far from its right.
    const double unit = (boxRight - boxLeft) / 4000.0;
    EXPECT_NEAR(textLeft - boxLeft, 200 * unit, 100 * unit);
    EXPECT_NEAR(boxBottom - textBottom, 200 * unit, 100 * unit);
    EXPECT_GT(boxRight - textRight, 1000 * unit);

    EXPECT_GT(picture.count(0x00FFFF), 3) << "the 0.4-degree arc is drawn";
    EXPECT_GT(picture.count(0xFFFFFF), 50) << "the colour-0 line is white";
    EXPECT_EQ(picture.count(0xFF0000), 0) << "nothing in colour 1's blue";
}

}  // namespace
