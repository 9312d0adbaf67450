// The GDI painter on a 24-bit DIB section, as the Windows toolkit paints: each operation lands
// on the pixels the painter interface names, in the pen's or brush's colour. Runs under wine.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

#include "toolkit/vector/gdi/painter.h"

namespace {

// Target width and height, which the expected pixel positions and counts below rely on.
constexpr int kSize = 64;
// Colours are in GDI's order with red in the low byte, the same layout Target::at() returns, so
// the two compare directly.
constexpr uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// A black 64 x 64 target.
class Target {
public:
    // The section is created with a positive height, so its rows are stored bottom line first. GDI
    // zero-fills a section it allocates itself, which gives the black start that the == 0 checks
    // need.
    Target()
    {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, kSize, kSize, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint8_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        // The bitmap the DC came with is kept, because the destructor must put it back.
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~Target()
    {
        // A bitmap cannot be deleted while it is selected into a DC, so the old one is selected
        // back first.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }

    // 0x00BBGGRR of pixel (x, y), y down.
    uint32_t at(int x, int y) const
    {
        // GDI may batch drawing calls; reading the bits directly without a flush could miss the
        // last of them.
        GdiFlush();
        // Rows are padded to four bytes, here 3 * 64 = 192 with no padding needed. The flip makes
        // y = 0 the last stored row, row 63. Neither x nor y is checked, so both must lie in 0 to
        // 63.
        const uint8_t* p = bits_ + (kSize - 1 - y) * ((3 * kSize + 3) & ~3) + 3 * x;
        return p[0] << 16 | p[1] << 8 | p[2];
    }
    // Counts exact matches only, in a rectangle whose right and bottom are exclusive; the defaults
    // take in the whole target.
    int count(uint32_t colour, int left = 0, int top = 0, int right = kSize, int bottom = kSize) const
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += at(x, y) == colour;
        return n;
    }

private:
    HBITMAP bitmap_;
    uint8_t* bits_;
    HDC dc_;
    HGDIOBJ previous_;
};

// One test: paint draws on a fresh target, and holds judges the pixels once the painter is gone.
struct Case {
    const char* name;
    std::function<void(GdiPainter&)> paint;
    std::function<bool(const Target&)> holds;
};

PaintPen pen(uint32_t colour, double width = 1, PenStyle style = PenStyle::solid)
{
    return PaintPen{colour, width, style};
}

const Case kCases[] = {
    {"a line covers the pixels its end points fall in, both ends included",
     [](GdiPainter& p) {
         p.setPen(pen(kRed));
         // Pixels 2 to 20 make 19. Counting row 10 and then the whole target also shows that
         // nothing strayed to another row.
         const PixelPoint line[] = {{2.5, 10.5}, {20.5, 10.5}};
         p.polyline(line);
     },
     [](const Target& t) { return t.count(kRed, 0, 10, kSize, 11) == 19 && t.count(kRed) == 19; }},
    {"a dashed pen leaves gaps of GDI's dash pattern",
     [](GdiPainter& p) {
         p.setPen(pen(kRed, 1, PenStyle::dash));
         // A solid line here would cover all 64 pixels of the row, so a count below 60 proves
         // there are gaps, and one above 30 that the dashes outweigh them.
         const PixelPoint line[] = {{0.5, 5.5}, {63.5, 5.5}};
         p.polyline(line);
     },
     [](const Target& t) { return t.count(kRed) > 30 && t.count(kRed) < 60; }},
    {"a wide pen is as wide as asked",
     [](GdiPainter& p) {
         p.setPen(pen(kGreen, 5));
         // Five pixels centred on row 30 are rows 28 to 32, the two edge rows the check reads; row
         // 35 must stay black.
         const PixelPoint line[] = {{10.5, 30.5}, {50.5, 30.5}};
         p.polyline(line);
     },
     [](const Target& t) { return t.at(30, 28) == kGreen && t.at(30, 32) == kGreen && t.at(30, 35) == 0; }},
    {"a filled polygon is filled with the brush and outlined with the pen",
     [](GdiPainter& p) {
         p.setPen(pen(kRed));
         p.setBrush(PaintBrush{true, kBlue});
         // The first point is not repeated, so polygon() has to close the outline itself: the red
         // pixel looked for at (10, 25) lies on that closing edge.
         const PixelPoint square[] = {{10.5, 10.5}, {40.5, 10.5}, {40.5, 40.5}, {10.5, 40.5}};
         p.polygon(square);
     },
     [](const Target& t) { return t.at(25, 25) == kBlue && t.at(10, 25) == kRed && t.at(45, 25) == 0; }},
    {"a hollow polygon is only outlined",
     [](GdiPainter& p) {
         p.setPen(pen(kRed));
         // With the fill off, the inside must keep the target's black, while the top edge at (25,
         // 10) still takes the pen.
         p.setBrush(PaintBrush{false, 0});
         const PixelPoint square[] = {{10.5, 10.5}, {40.5, 10.5}, {40.5, 40.5}, {10.5, 40.5}};
         p.polygon(square);
     },
     [](const Target& t) { return t.at(25, 25) == 0 && t.at(25, 10) == kRed; }},
    {"an ellipse reaches along u and v from its centre, filled",
     [](GdiPainter& p) {
         p.setPen(pen(kRed));
         p.setBrush(PaintBrush{true, kGreen});
         // The half axes give columns 12 to 52 and rows 22 to 42. Hence (50, 32) is inside near
         // the tip, while (32, 18) and (55, 32) are outside.
         p.ellipse({32, 32}, {20, 0}, {0, 10});
     },
     [](const Target& t) {
         return t.at(32, 32) == kGreen && t.at(50, 32) != 0 && t.at(32, 26) == kGreen &&
                t.at(32, 18) == 0 && t.at(55, 32) == 0;
     }},
    {"a quarter arc counter-clockwise on the screen from +x stays in its quarter",
     [](GdiPainter& p) {
         p.setPen(pen(kRed));
         // As y runs down, v = (0, -20) points up the screen. The arc goes from (52, 32) to (32,
         // 12), so nothing may show left of column 31 or from row 34 down.
         p.arc({32, 32}, {20, 0}, {0, -20}, 0, std::numbers::pi / 2);
     },
     [](const Target& t) {
         return t.count(kRed, 32, 10, 54, 33) > 20 && t.count(kRed, 0, 34, kSize, kSize) == 0 &&
                t.count(kRed, 0, 0, 31, kSize) == 0;
     }},
    {"a dot is a square of the pen's width",
     [](GdiPainter& p) {
         p.setPen(pen(kBlue, 3));
         // Width 3 around pixel 10 is 9 to 11 both ways, and the exclusive bounds 9 to 12 hold
         // just those nine pixels.
         p.dot({10.5, 10.5});
     },
     [](const Target& t) { return t.count(kBlue) == 9 && t.count(kBlue, 9, 9, 12, 12) == 9; }},
    {"clipping keeps drawing inside the rectangle",
     [](GdiPainter& p) {
         // The right edge is exclusive: column 31 is painted and column 32 is not, even by
         // clear().
         p.clipTo({0, 0, 32, 64});
         p.clear(kGreen);
     },
     [](const Target& t) { return t.count(kGreen) == 32 * 64 && t.at(31, 0) == kGreen && t.at(32, 0) == 0; }},
    {"text stands on its baseline at the origin, left aligned, in the text colour",
     [](GdiPainter& p) {
         // H has no descender, so any ink from row 42 down means a misplaced baseline. The text
         // checks ask only for more than 20 pixels in a box, which leaves room for differences in
         // glyph shape.
         p.text({8.5, 40.5}, TextStyle{"Arial", kRed, 20, 20, 0, HorizontalAlign::left, VerticalAlign::bottom}, "HH");
     },
     [](const Target& t) {
         return t.count(kRed, 8, 22, 40, 41) > 20 && t.count(kRed, 0, 42, kSize, kSize) == 0 &&
                t.count(kRed, 0, 0, 7, kSize) == 0;
     }},
    {"right aligned text ends at the origin",
     [](GdiPainter& p) {
         // The same baseline, but now the ink must lie left of the origin, with nothing from
         // column 42 on.
         p.text({40.5, 40.5}, TextStyle{"Arial", kRed, 20, 20, 0, HorizontalAlign::right, VerticalAlign::bottom}, "HH");
     },
     [](const Target& t) { return t.count(kRed, 10, 22, 41, 41) > 20 && t.count(kRed, 42, 0, kSize, kSize) == 0; }},
    {"top aligned text hangs below the origin",
     [](GdiPainter& p) {
         // The origin is now the top of the text, so rows 0 to 9 must stay empty.
         p.text({8.5, 10.5}, TextStyle{"Arial", kRed, 20, 20, 0, HorizontalAlign::left, VerticalAlign::top}, "HH");
     },
     [](const Target& t) { return t.count(kRed, 0, 11, kSize, 32) > 20 && t.count(kRed, 0, 0, kSize, 10) == 0; }},
    {"text turned a quarter counter-clockwise runs upwards from the origin",
     [](GdiPainter& p) {
         // Turned this way the baseline is vertical at x = 40 and the letters stand to its left,
         // so ink from column 42 on would mean a turn the wrong way.
         p.text({40.5, 60.5}, TextStyle{"Arial", kRed, 20, 20, std::numbers::pi / 2, HorizontalAlign::left, VerticalAlign::bottom}, "HH");
     },
     [](const Target& t) { return t.count(kRed, 20, 20, 41, 61) > 20 && t.count(kRed, 42, 0, kSize, kSize) == 0; }},
};

}  // namespace

int main()
{
    int failures = 0;
    for (const Case& c : kCases) {
        // A new target for each case keeps one case's pixels out of the next one's counts.
        Target target;
        {
            // The inner scope ends the painter's life before holds reads the pixels and before the
            // target deletes the DC it draws on.
            GdiPainter painter(target.dc(), false);
            c.paint(painter);
            painter.finish();
        }
        const bool ok = c.holds(target);
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", c.name);
        failures += !ok;
    }
    std::printf("%d failure(s)\n", failures);
    // The exit code is 0 only if no case failed; a failure does not stop the cases after it.
    return failures == 0 ? 0 : 1;
}
