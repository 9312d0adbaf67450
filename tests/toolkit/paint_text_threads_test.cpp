// Texts that cairo itself paints, on many threads at once, never hang a paint: many texts of
// many sizes (ems past those drawn as glyph images among them), through a window whose clip is
// not whole pixels (glyph runs leave every text across its edge to cairo), at a size that is
// painted in bands on 8 threads, anti-aliased and not (cairo paints every text then), over and
// over. Each paint runs under an alarm in a child process: a paint that hangs kills it, and
// the test fails rather than waits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "paint_support.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/paint_options.h"

namespace paint_test {
namespace {

constexpr int kSide = 2048;
constexpr int kPaints = 8;
// Far more than a paint of these texts takes (about half a second alone, a few seconds on a
// machine loaded many times over): only a paint that waits for ever reaches it.
constexpr unsigned kPaintBoundSeconds = 120;

// Faces of several families, each made, used and let go of by every band's painter.
const char* const kFaces[] = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"};

void manyTextsOfManySizes(TestDrawing& d)
{
    d.line(0, 0, 1, 0, TestDrawing::pen(kBlack));
    d.line(kSide - 1, kSide - 1, kSide, kSide, TestDrawing::pen(kBlack));
    const int32_t alignments[] = {VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE,
                                  VK_ALIGN_RIGHT | VK_ALIGN_TOP};
    for (int i = 0; i < 400; ++i) {
        // Sizes from a few pixels to ems past the largest drawn as glyph images, nearly
        // every one a size of its own.
        const double height = 3 + (i * 7919 % 997) * 0.25;
        const double x = (i * 37) % kSide, y = (i * 53) % kSide;
        VectorObjectRef text = d.text(x, y, i % 2 ? "Ab\xE9g" : "Wxyz 12", alignments[i % 3],
                                      height, height * (0.6 + (i % 5) * 0.2),
                                      TestDrawing::pen(kWhite - 0x10203 * (i % 7)), kFaces[i % 4]);
        if (i % 4 == 0)
            d.rotate(text, x, y, 7.5 * (i % 48));
    }
}

void paintOverAndOver(TestDrawing& drawing)
{
    for (int i = 0; i < kPaints; ++i) {
        Canvas canvas(kSide, kSide);
        alarm(kPaintBoundSeconds);
        drawing.paint(canvas, i % 3 != 0);
        alarm(0);
        if (canvas.count(kBlack, 0, 0, -1, -1, 0) == kSide * kSide)
            std::_Exit(3);  // nothing painted: the window or the texts went wrong
    }
    std::_Exit(0);
}

TEST(PaintTextThreads, CairoTextOnEightThreadsNeverHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestDrawing drawing;
    manyTextsOfManySizes(drawing);
    // Pixel edges fall between the window's corners' pixel centres: a fractional clip.
    const double window[] = {10.3, 7.7, kSide - 11.1, kSide - 6.4};
    ASSERT_EQ(vkxSetFrame(drawing.handle(), window, 0), VK_SUCCESS);
    ASSERT_EQ(vkxSetPaintThreads(8), VK_SUCCESS);
    EXPECT_EXIT(paintOverAndOver(drawing), testing::ExitedWithCode(0), "");
    EXPECT_EQ(vkxSetPaintThreads(0), VK_SUCCESS);
}

}  // namespace
}  // namespace paint_test
