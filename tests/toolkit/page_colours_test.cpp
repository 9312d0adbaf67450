// White on a light page (vkxSetColourRule): the two rules, and what bitmaps, SVG and PDF pages
// paint by them; black pages, transparent ones and the default paint colours as stored.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "page_text.h"
#include "paint_support.h"
#include "toolkit/vector/painting/page_colours.h"
#include "toolkit/vkx/drawing_access.h"

namespace paint_test {
namespace {

// The expected values weigh the channels unequally: pure red is light and pure blue is dark,
// though each fills a single channel, so a plain average of the three would not pass.
TEST(PageColours, ALightPageIsOneOnWhichBlackStandsOutMoreThanWhite)
{
    struct Case {
        uint32_t colour;  // 0x00BBGGRR
        bool light;
    };
    // Among the greys the turn lies between 0x404040, dark, and 0x767676, light. In this byte
    // order 0x000080 is half red, so red itself passes from dark to light on its way to full.
    for (const Case c : {Case{kWhite, true}, Case{0x808080, true}, Case{kYellow, true},
                         Case{kGreen, true}, Case{kRed, true}, Case{0x767676, true},
                         Case{kBlack, false}, Case{0x404040, false}, Case{kBlue, false},
                         Case{0x000080, false}})
        EXPECT_EQ(PageColours::isLight(c.colour), c.light) << std::hex << c.colour;
}

TEST(PageColours, OnALightPageOnlyWhatIsTooCloseToItTurnsBlack)
{
    struct Case {
        uint32_t page;
        uint32_t stored;
        uint32_t painted;
    };
    // On white the limit for greys lies between 0xE0E0E0, which turns black, and 0xD0D0D0, which
    // stays. Closeness is measured from the page and not from white: on yellow, 0x20F0F0 (red and
    // green F0, blue 20) turns black while white is kept.
    for (const Case c : {
             Case{kWhite, kWhite, kBlack},
             Case{kWhite, 0xF4F4F4, kBlack},
             Case{kWhite, 0xE0E0E0, kBlack},
             Case{kWhite, 0xD0D0D0, 0xD0D0D0},   // a light grey stays grey
             Case{kWhite, kYellow, kYellow},     // colours keep their colour
             Case{kWhite, 0xFFFF00, 0xFFFF00},   // cyan
             Case{kWhite, kGreen, kGreen},
             Case{kWhite, kRed, kRed},
             Case{kWhite, kBlack, kBlack},
             Case{kYellow, kYellow, kBlack},     // any light page: its own colour
             Case{kYellow, 0x20F0F0, kBlack},
             Case{kYellow, kWhite, kWhite},
             Case{0x808080, 0x7A7A7A, kBlack},
             Case{0x808080, kWhite, kWhite},
         }) {
        // The page is fixed at construction, so each case builds its own object. The same colour
        // is asked for twice because a remembered answer must equal the computed one.
        const PageColours colours(c.page, true);
        EXPECT_TRUE(colours.active());
        EXPECT_EQ(colours(c.stored), c.painted) << std::hex << c.page << " " << c.stored;
        EXPECT_EQ(colours(c.stored), c.painted) << "asked again, from the cache";
    }
    // Dark, missing or transparent pages, and the rule not asked for: as stored.
    for (const std::optional<uint32_t> page :
         {std::optional<uint32_t>{kBlack}, std::optional<uint32_t>{0x202020},
          std::optional<uint32_t>{kBlue}, std::optional<uint32_t>{},
          std::optional<uint32_t>{VKX_NO_BACKGROUND}}) {
        const PageColours colours(page, true);
        EXPECT_FALSE(colours.active());
        // Black and 0x101010 are as close to the dark pages as the colours replaced above are to
        // theirs, so closeness alone must not trigger a change.
        EXPECT_EQ(colours(kBlack), kBlack);
        EXPECT_EQ(colours(0x101010), 0x101010u);
    }
    EXPECT_EQ(PageColours(kWhite, false)(kWhite), kWhite);
}

// A white line, a yellow one and a square filled white with a white outline.
class WhiteOnPaper : public testing::Test {
protected:
    // The extents are 60 by 40 units, so a 61 x 41 canvas shows one unit per pixel with y pointing
    // up: the line at y = 0 is row 40, the one at y = 10 is row 30, and the square covers rows 0
    // to 20.
    void SetUp() override
    {
        drawing_.line(0, 0, 60, 0, TestDrawing::pen(kWhite));
        drawing_.line(0, 10, 60, 10, TestDrawing::pen(kYellow));
        drawing_.polygon({{20, 20, 0, 0}, {40, 20, 0, 0}, {40, 40, 0, 0}, {20, 40, 0, 0}},
                         TestDrawing::pen(kWhite), TestDrawing::solid(kWhite));
    }
    // An empty optional is passed on as a null pointer, which stands for no background. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void setPage(std::optional<uint32_t> colour, int32_t rule)
    {
        ASSERT_EQ(vkxSetBackground(drawing_.handle(), colour ? &*colour : nullptr), VK_SUCCESS);
        ASSERT_EQ(vkxSetColourRule(drawing_.handle(), rule), VK_SUCCESS);
    }

    // GoogleTest builds a new fixture for each test, so a page or rule set in one does not reach
    // the next.
    TestDrawing drawing_;
};

TEST_F(WhiteOnPaper, WhiteIsPaintedBlackOnWhiteInBitmapsSvgAndPdf)
{
    setPage(kWhite, VKX_COLOURS_FOR_PAGE);
    Canvas canvas(61, 41);
    // Anti-aliasing is off so that the pixels hold exact colours and can be compared for equality.
    drawing_.paint(canvas, false);
    EXPECT_EQ(canvas.at(10, 40), kBlack) << "the white line";
    EXPECT_EQ(canvas.at(30, 10), kBlack) << "inside the white square";
    EXPECT_EQ(canvas.at(10, 30), kYellow) << "the yellow line keeps its colour";
    EXPECT_EQ(canvas.at(50, 20), kWhite) << "the page";

    const std::string svg = svgPage(drawing_.handle(), 61, 41);
    EXPECT_NE(svg.find("stroke:rgb(0%,0%,0%)"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("stroke:rgb(100%,100%,100%)"), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke:rgb(100%,100%,0%)"), std::string::npos) << svg;
    const std::string pdf = pdfContents(drawing_.handle(), 61, 41);
    // RG sets the stroke colour in PDF and rg the fill colour, so a white page fill cannot trip
    // the check that no white stroke is left.
    EXPECT_NE(pdf.find("0 0 0 RG"), std::string::npos) << pdf;
    EXPECT_EQ(pdf.find("1 1 1 RG"), std::string::npos) << pdf;
    EXPECT_NE(pdf.find("1 1 0 RG"), std::string::npos) << pdf;

    // The drawing keeps the colours as stored.
    VkxObjectInfo line{};
    // Object 0 is the white line, the first one SetUp draws; it is read after all three outputs
    // have been made.
    ASSERT_EQ(vkxGetObject(drawing_.handle(), 0, &line), VK_SUCCESS);
    EXPECT_EQ(line.pen.colour, kWhite);
}

TEST_F(WhiteOnPaper, StoredColoursOnBlackOnNoPageAndWithoutTheRule)
{
    struct Case {
        const char* name;
        std::optional<uint32_t> page;
        int32_t rule;
        uint32_t canvas;  // what the bitmap holds before painting
    };
    // No canvas starts white or yellow, so the expected pixels cannot be left over from before
    // painting.
    for (const Case c : {Case{"white, colours as stored", kWhite, VKX_COLOURS_AS_STORED, kBlack},
                         Case{"black page", kBlack, VKX_COLOURS_FOR_PAGE, kBlack},
                         Case{"no background", std::nullopt, VKX_COLOURS_FOR_PAGE, kBlack},
                         Case{"transparent", VKX_NO_BACKGROUND, VKX_COLOURS_FOR_PAGE, kBlue}}) {
        // The cases share one drawing, so both settings are made anew each time and nothing
        // carries over from the case before.
        setPage(c.page, c.rule);
        Canvas canvas(61, 41, c.canvas);
        drawing_.paint(canvas, false);
        EXPECT_EQ(canvas.at(10, 40), kWhite) << c.name;
        EXPECT_EQ(canvas.at(30, 10), kWhite) << c.name;
        EXPECT_EQ(canvas.at(10, 30), kYellow) << c.name;
        EXPECT_NE(svgPage(drawing_.handle(), 61, 41).find("stroke:rgb(100%,100%,100%)"),
                  std::string::npos)
            << c.name;
    }
}

TEST(PageColourRule, OnlyTheTwoRulesAreTaken)
{
    TestDrawing drawing;
    // The refused values come first, so the same drawing must still accept both rules after an
    // error.
    EXPECT_EQ(vkxSetColourRule(drawing.handle(), 2), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkxSetColourRule(drawing.handle(), -1), VK_ERR_BAD_RECORD);
    EXPECT_EQ(vkxSetColourRule(drawing.handle(), VKX_COLOURS_FOR_PAGE), VK_SUCCESS);
    EXPECT_EQ(vkxSetColourRule(drawing.handle(), VKX_COLOURS_AS_STORED), VK_SUCCESS);
}

}  // namespace
}  // namespace paint_test
