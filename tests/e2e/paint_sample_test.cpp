// Real designs converted through the loaded module and painted by the toolkit into a bitmap,
// as a raster load paints them: where their geometry lands and in which colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"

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
Picture paintSample(const char* name, bool antialias)
{
    fs::path path = fs::path(DGN_SAMPLES_DIR) / name;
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

TEST_F(PaintSample, EveryElementOfOutIsPaintedRed)
{
    // Colour 3 of the default table is red; its texts are enormous, which must neither
    // stall nor break the painting.
    for (bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "anti-aliased" : "aliased");
        Picture picture = paintSample("out.dgn", antialias);
        EXPECT_GT(picture.count(0x0000FF), 0);
        for (uint32_t p : picture.pixels)
            ASSERT_EQ(p & 0xFFFF00, 0u) << "a colour other than red or black: " << std::hex << p;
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

}  // namespace
