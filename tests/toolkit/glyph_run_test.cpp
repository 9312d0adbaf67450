// Texts painted straight into an image surface's pixels are the texts cairo_show_text paints
// there, byte for byte: sizes from a few pixels to hundreds, turned, stretched, accented, long
// enough for cairo's glyph table, cut by the surface's edge or by a clip, on surfaces moved by a
// device offset as the bands of a picture are, over a background that shows how each pixel was
// composited.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>

#include "toolkit/vector/cairo/glyph_run.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;
constexpr const char* kFamily = "Arial";

struct Case {
    const char* name;
    const char* text;  // UTF-8
    double width, height;  // of the font matrix, in pixels
    double degrees;        // counter-clockwise
    double x, y;           // the origin, in user space
    double deviceOffsetY;  // the surface's device offset, as a band's
    GlyphRun::Clip clip;   // in the surface's pixels
    uint32_t colour;       // 0x00BBGGRR
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr GlyphRun::Clip kWhole{0, 0, kWidth, kHeight};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A surface whose pixels differ from their neighbours, so that every way of compositing a
// glyph over them shows.
Surface background(double deviceOffsetY)
{
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight),
                    cairo_surface_destroy);
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t pixel = (x * 7 + y * 13) % 256 | ((x * y) % 251) << 8 | ((x + 3 * y) % 241) << 16;
            std::memcpy(data + y * stride + x * 4, &pixel, 4);
        }
    cairo_surface_mark_dirty(surface.get());
    cairo_surface_set_device_offset(surface.get(), 0, deviceOffsetY);
    return surface;
}

// A context set up as the painter sets up its own: unhinted outlines and metrics, grey
// anti-aliasing, turned and moved to the text's origin.
Context textContext(cairo_surface_t* surface, const Case& c)
{
    Context cr(cairo_create(surface), cairo_destroy);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr.get(), options);
    cairo_font_options_destroy(options);
    cairo_rectangle(cr.get(), c.clip.x, c.clip.y - c.deviceOffsetY, c.clip.width, c.clip.height);
    cairo_clip(cr.get());
    cairo_translate(cr.get(), c.x, c.y);
    cairo_rotate(cr.get(), -c.degrees * std::numbers::pi / 180);
    return cr;
}

cairo_matrix_t fontMatrix(const Case& c)
{
    cairo_matrix_t font;
    cairo_matrix_init_scale(&font, c.width, c.height);
    return font;
}

// Glyph runs repeat the arithmetic of the libraries they were made for; with others they
// step aside, and what they would paint there is not cairo's to compare.
#define SKIP_WHERE_GLYPH_RUNS_STEP_ASIDE()                                                   \
    if (!GlyphRun::serves())                                                                 \
    GTEST_SKIP() << "glyph runs step aside for cairo's own text path with these libraries"

class GlyphRunMatchesCairo : public testing::TestWithParam<Case> {};

TEST_P(GlyphRunMatchesCairo, PixelForPixel)
{
    SKIP_WHERE_GLYPH_RUNS_STEP_ASIDE();
    const Case& c = GetParam();
    GlyphRun::Lease run = GlyphRun::lease(kFamily);
    ASSERT_NE(run, nullptr);
    const cairo_matrix_t font = fontMatrix(c);

    Surface byCairo = background(c.deviceOffsetY);
    {
        Context cr = textContext(byCairo.get(), c);
        cairo_font_face_t* face = cairo_toy_font_face_create(kFamily, CAIRO_FONT_SLANT_NORMAL,
                                                             CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_face(cr.get(), face);
        cairo_font_face_destroy(face);
        cairo_set_font_matrix(cr.get(), &font);
        cairo_set_source_rgb(cr.get(), (c.colour & 0xff) / 255.0, ((c.colour >> 8) & 0xff) / 255.0,
                             ((c.colour >> 16) & 0xff) / 255.0);
        cairo_move_to(cr.get(), 0, 0);
        cairo_show_text(cr.get(), c.text);
        ASSERT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
    }
    cairo_surface_flush(byCairo.get());

    Surface direct = background(c.deviceOffsetY);
    {
        Context cr = textContext(direct.get(), c);
        cairo_move_to(cr.get(), 0, 0);
        double x, y;
        cairo_get_current_point(cr.get(), &x, &y);
        cairo_matrix_t ctm;
        cairo_get_matrix(cr.get(), &ctm);
        ASSERT_TRUE(run->show(direct.get(), c.clip, ctm, font, x, y, c.text, c.colour));
    }
    cairo_surface_flush(direct.get());

    const unsigned char* a = cairo_image_surface_get_data(byCairo.get());
    const unsigned char* b = cairo_image_surface_get_data(direct.get());
    const int stride = cairo_image_surface_get_stride(direct.get());
    int differing = 0, changed = 0;
    Surface untouched = background(c.deviceOffsetY);
    const unsigned char* o = cairo_image_surface_get_data(untouched.get());
    for (int i = 0; i < stride * kHeight; i += 4) {
        differing += std::memcmp(a + i, b + i, 3) != 0;
        changed += std::memcmp(a + i, o + i, 3) != 0;
    }
    EXPECT_EQ(differing, 0) << "of " << changed << " pixels the text changed";
    const bool visible = std::string(c.name) != "far_outside" && std::string(c.name) != "clip_elsewhere";
    EXPECT_EQ(changed > 0, visible) << changed << " pixels changed";
}

const Case kCases[] = {
    {"small", "Ab", 6, 6, 0, 20, 40, 0, kWhole, 0xffffff},
    {"tiny_below_a_pixel", "Hello", 0.6, 0.8, 0, 30, 50, 0, kWhole, 0x00ff00},
    {"sentence", "Hello, World: 0123", 14, 14, 0, 5.3, 60.7, 0, kWhole, 0x2040c0},
    {"stretched", "Wide and tall", 22, 9, 0, 3, 100, 0, kWhole, 0x000000},
    {"accents", "\xC3\x86\xC3\x98\xC3\x85 \xC3\xB1 \xC3\xA9t\xC3\xA9 \xC2\xB0", 18, 18, 0, 10, 120, 0, kWhole, 0xffff00},
    {"overlapping_pairs", "VAVAWAVA ffi", 26, 26, 0, 2, 90, 0, kWhole, 0x808080},
    {"longer_than_glyph_table", "The quick brown fox jumps over the lazy dog, twice over", 9, 9, 0, 1, 30, 0, kWhole, 0x3366ff},
    {"turned", "Turned 17", 16, 16, 17, 40, 140, 0, kWhole, 0xff00ff},
    {"upright", "Ninety", 20, 14, 90, 200, 150, 0, kWhole, 0x00ffff},
    {"upside_down", "Upside", 24, 24, 180, 200, 40, 0, kWhole, 0xffffff},
    {"turned_back", "Minus 33", 12, 17, -33, 30, 20, 0, kWhole, 0x0000ff},
    {"large", "Big", 120, 120, 0, 10, 130, 0, kWhole, 0xc0c0c0},
    {"band_below", "Band edge", 30, 30, 0, 10, 64 + 12, -64, kWhole, 0xffffff},
    {"band_above", "Band edge", 30, 30, 8, 10, 64 + kHeight + 9, -64, kWhole, 0xffffff},
    {"cut_by_surface", "Cut off", 40, 40, 0, -20, 25, 0, kWhole, 0xff8000},
    {"cut_by_clip", "Clipped text", 28, 28, 0, 5, 80, 0, {30, 40, 120, 50}, 0xffffff},
    {"clip_elsewhere", "Not here", 28, 28, 0, 5, 80, 0, {150, 100, 60, 40}, 0xffffff},
    {"far_outside", "Gone", 12, 12, 0, 4000, -3000, 0, kWhole, 0xffffff},
    {"single_glyph", "W", 50, 50, 0, 100, 100, 0, kWhole, 0x10ff10},
    {"spaces", "  x  ", 20, 20, 0, 60, 60, 0, kWhole, 0xffffff},
    {"missing_glyphs", "\xE2\x82\xAC\xE4\xB8\xAD\xF0\x9F\x99\x82", 20, 20, 0, 20, 60, 0, kWhole, 0xffffff},
};

INSTANTIATE_TEST_SUITE_P(Texts, GlyphRunMatchesCairo, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// The advance that centres or right-aligns a text is cairo's own, to the last bit.
TEST(GlyphRun, AdvanceIsCairos)
{
    SKIP_WHERE_GLYPH_RUNS_STEP_ASIDE();
    GlyphRun::Lease run = GlyphRun::lease(kFamily);
    ASSERT_NE(run, nullptr);
    Surface surface = background(0);
    const char* texts[] = {"A", "Hello, World", "\xC3\x86\xC3\x98 \xC3\xB1", "ffi VA", "  "};
    for (double size : {0.7, 5.0, 13.3, 200.0})
        for (const char* text : texts) {
            Case c{"", text, size, size * 0.8, 25, 10, 10, 0, kWhole, 0};
            Context cr = textContext(surface.get(), c);
            cairo_font_face_t* face = cairo_toy_font_face_create(
                kFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_face(cr.get(), face);
            cairo_font_face_destroy(face);
            const cairo_matrix_t font = fontMatrix(c);
            cairo_set_font_matrix(cr.get(), &font);
            cairo_text_extents_t extents;
            cairo_text_extents(cr.get(), text, &extents);
            EXPECT_EQ(run->advance(font, 0, text), extents.x_advance) << text << " at " << size;
        }
}

// Within a clip whose edges cut pixels (a window's), a text that the clip's whole pixels hold
// is painted as cairo paints it through that clip; one that crosses its edge is left to cairo,
// with nothing painted; one far outside it is nothing to paint.
TEST(GlyphRun, AClipOfPartPixelsPaintsTheTextsItHoldsWholeAsCairoDoes)
{
    SKIP_WHERE_GLYPH_RUNS_STEP_ASIDE();
    GlyphRun::Lease run = GlyphRun::lease(kFamily);
    ASSERT_NE(run, nullptr);
    // 20.5 to 200.25 across, 10.75 to 150.5 down: the whole pixels 21 to 200 and 11 to 150.
    const double left = 20.5, top = 10.75, right = 200.25, bottom = 150.5;
    const GlyphRun::Clip clip{21, 11, 179, 139, 1};
    const struct {
        const char* name;
        double x, y, size, degrees;
        bool painted;  // by the glyph run; otherwise left to cairo
        bool visible;
    } cases[] = {
        {"inside", 40, 80, 18, 0, true, true},
        {"inside, turned", 100, 120, 14, 30, true, true},
        {"across the left edge", 12, 80, 18, 0, false, true},
        {"across the bottom edge", 60, 152, 18, 0, false, true},
        {"a pixel from the right edge", 190, 60, 16, 0, false, true},
        {"far outside", 600, 400, 18, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Case text{c.name, "Wyg", c.size, c.size, c.degrees, c.x, c.y, 0, kWhole, 0xffffff};
        const cairo_matrix_t font = fontMatrix(text);
        auto clipped = [&](cairo_surface_t* surface) {
            Context cr = textContext(surface, text);  // unclipped: kWhole
            cairo_identity_matrix(cr.get());
            cairo_rectangle(cr.get(), left, top, right - left, bottom - top);
            cairo_clip(cr.get());
            cairo_translate(cr.get(), c.x, c.y);
            cairo_rotate(cr.get(), -c.degrees * std::numbers::pi / 180);
            cairo_move_to(cr.get(), 0, 0);
            return cr;
        };
        Surface byCairo = background(0);
        {
            Context cr = clipped(byCairo.get());
            cairo_font_face_t* face = cairo_toy_font_face_create(kFamily, CAIRO_FONT_SLANT_NORMAL,
                                                                 CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_font_face(cr.get(), face);
            cairo_font_face_destroy(face);
            cairo_set_font_matrix(cr.get(), &font);
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_show_text(cr.get(), "Wyg");
        }
        Surface direct = background(0);
        bool shown;
        {
            Context cr = clipped(direct.get());
            double x, y;
            cairo_get_current_point(cr.get(), &x, &y);
            cairo_matrix_t ctm;
            cairo_get_matrix(cr.get(), &ctm);
            shown = run->show(direct.get(), clip, ctm, font, x, y, "Wyg", 0xffffff);
        }
        cairo_surface_flush(byCairo.get());
        cairo_surface_flush(direct.get());
        Surface untouched = background(0);
        const int stride = cairo_image_surface_get_stride(direct.get());
        const unsigned char* a = cairo_image_surface_get_data(byCairo.get());
        const unsigned char* b = cairo_image_surface_get_data(direct.get());
        const unsigned char* o = cairo_image_surface_get_data(untouched.get());
        int differing = 0, changed = 0, changedHere = 0;
        for (int i = 0; i < stride * kHeight; i += 4) {
            differing += std::memcmp(a + i, b + i, 3) != 0;
            changed += std::memcmp(a + i, o + i, 3) != 0;
            changedHere += std::memcmp(b + i, o + i, 3) != 0;
        }
        EXPECT_EQ(shown, c.painted);
        EXPECT_EQ(changed > 0, c.visible) << changed << " pixels changed by cairo";
        if (c.painted)
            EXPECT_EQ(differing, 0) << "of " << changed << " pixels the text changed";
        else
            EXPECT_EQ(changedHere, 0) << "a text left to cairo is not painted at all";
    }
}

}  // namespace
