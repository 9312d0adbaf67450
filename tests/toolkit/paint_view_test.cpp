// The view state a host or the filter sets before painting: translation, camera, view origin
// and rotation, each moving the picture as its documentation says.
#include <gtest/gtest.h>

#include <functional>

#include "kernels/vector_objects.h"
#include "paint_support.h"

namespace paint_test {
namespace {

constexpr int kSize = 65;

// A drawing whose extents are (0, 0) to (64, 64), so that design (x, y) lands on column x,
// row 64 - y, with a red dot at (16, 16) and a green one at (24, 16).
void scene(TestDrawing& drawing)
{
    drawing.line(0, 0, 0, 0, TestDrawing::pen(0x808080));
    drawing.line(64, 64, 64, 64, TestDrawing::pen(0x808080));
    drawing.line(16, 16, 16, 16, TestDrawing::pen(kRed));
    drawing.line(24, 16, 24, 16, TestDrawing::pen(kGreen));
}

TEST(PaintView, EachPartOfTheViewStateMovesThePicture)
{
    struct Case {
        const char* name;
        std::function<void(VectorHandle*)> set;
        int redX, redY, greenX, greenY;
    };
    const Case cases[] = {
        {"the default view", [](VectorHandle*) {}, 16, 48, 24, 48},
        {"translated by (10, -6) design units",
         [](VectorHandle* h) {
             VectorPoint offset = {10, -6, 0, 0};
             vkSetTranslation(h, &offset, nullptr);
         },
         26, 54, 34, 54},
        {"a camera on (16, 16) at zoom 2",
         [](VectorHandle* h) {
             VectorCamera camera = {sizeof camera, 2, 16, 16};
             vkSetCamera(h, &camera);
         },
         32, 32, 48, 32},
        {"a view origin of (5, -3) pixels",
         [](VectorHandle* h) {
             VectorViewOrigin origin = {5, -3};
             vkSetViewOrigin(h, &origin);
         },
         21, 45, 29, 45},
        {"turned 90 degrees about z",
         [](VectorHandle* h) {
             VectorRotation rotation = {{0, 0, 90}};
             vkSetRotation(h, &rotation);
         },
         // About the centre (32, 32): (16, 16) goes to (48, 16), (24, 16) to (48, 24).
         48, 48, 48, 40},
        {"turned 180 degrees about x: seen from below, y flips",
         [](VectorHandle* h) {
             VectorRotation rotation = {{180, 0, 0}};
             vkSetRotation(h, &rotation);
         },
         16, 16, 24, 16},
        {"every part put back to its default",
         [](VectorHandle* h) {
             VectorCamera camera = {sizeof camera, 3, 0, 0};
             vkSetCamera(h, &camera);
             VectorRotation rotation = {{0, 0, 45}};
             vkSetRotation(h, &rotation);
             VectorPoint offset = {7, 7, 0, 0};
             vkSetTranslation(h, &offset, nullptr);
             VectorViewOrigin origin = {9, 9};
             vkSetViewOrigin(h, &origin);
             vkSetCamera(h, nullptr);
             vkSetRotation(h, nullptr);
             vkSetTranslation(h, nullptr, nullptr);
             VectorViewOrigin zero = {0, 0};
             vkSetViewOrigin(h, &zero);
         },
         16, 48, 24, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDrawing drawing;
        scene(drawing);
        c.set(drawing.handle());
        Canvas canvas(kSize, kSize);
        drawing.paint(canvas, false);
        EXPECT_EQ(canvas.count(kRed, 0, 0, kSize, kSize, 0), 1);
        EXPECT_EQ(canvas.at(c.redX, c.redY), kRed);
        EXPECT_EQ(canvas.count(kGreen, 0, 0, kSize, kSize, 0), 1);
        EXPECT_EQ(canvas.at(c.greenX, c.greenY), kGreen);
    }
}

TEST(PaintView, ATurnedDrawingIsFittedByItsTurnedExtents)
{
    // 400 x 100 turned a quarter is 100 x 400: it fills the height of a square viewport.
    TestDrawing drawing;
    drawing.polygon({{0, 0, 0, 0}, {400, 0, 0, 0}, {400, 100, 0, 0}, {0, 100, 0, 0}},
                    TestDrawing::pen(kBlue), TestDrawing::solid(kBlue));
    VectorRotation rotation = {{0, 0, 90}};
    vkSetRotation(drawing.handle(), &rotation);
    Canvas canvas(201, 201);
    drawing.paint(canvas, false);
    Canvas::Box box = canvas.boxOf(kBlue, 0);
    EXPECT_NEAR(box.height(), 201, 1);
    EXPECT_NEAR(box.width(), 51, 1);
    EXPECT_NEAR(box.centreX(), 100.5, 1);
}

}  // namespace
}  // namespace paint_test
