// Which path paints a bitmap's texts: glyph runs, which repeat the arithmetic of the cairo,
// pixman and FreeType versions they were made against, only where this process has those very
// versions; cairo's own text path everywhere else. Either way the pixels are cairo's.
#include <gtest/gtest.h>

#include <cairo.h>
#include <pixman.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "toolkit/vector/cairo/glyph_run.h"
#include "toolkit/vector/cairo/painter.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

std::string versionText(int encoded)
{
    return std::to_string(encoded / 10000) + "." + std::to_string(encoded / 100 % 100) + "." +
           std::to_string(encoded % 100);
}

std::string librariesText(const TextLibraries& l)
{
    return "cairo " + versionText(l.cairo) + ", pixman " + versionText(l.pixman) +
           ", FreeType " + versionText(l.freetype);
}

struct Painted {
    Surface surface{nullptr, cairo_surface_destroy};
    size_t throughGlyphRuns = 0;
};

// Texts of several sizes, turns and alignments, as the object walk hands them to a band's
// painter, on a surface of its own.
Painted paintTexts(CairoTexts texts, bool antialias)
{
    Painted painted;
    painted.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight));
    cairo_t* cairo = cairo_create(painted.surface.get());
    {
        CairoPainter painter(cairo, antialias, texts);
        painter.clear(0x204060);
        const struct {
            const char* text;
            double size, angle;
            HorizontalAlign horizontal;
        } lines[] = {
            {"Plan 1:500", 14, 0, HorizontalAlign::left},
            {"Sheet \xC3\xA9 \xC2\xB0", 9, 0.3, HorizontalAlign::centre},
            {"North", 22, -1.2, HorizontalAlign::right},
            {"0123456789", 5.5, 0, HorizontalAlign::left},
        };
        double y = 30;
        for (const auto& line : lines) {
            TextStyle style{.face = "Arial", .colour = 0xf0f0f0, .height = line.size,
                            .width = line.size, .angle = line.angle,
                            .horizontal = line.horizontal};
            painter.text({160.5, y}, style, line.text);
            y += 45;
        }
        painter.finish();
        painted.throughGlyphRuns = painter.textsThroughGlyphRuns();
    }
    cairo_destroy(cairo);
    cairo_surface_flush(painted.surface.get());
    return painted;
}

int differingPixels(cairo_surface_t* a, cairo_surface_t* b)
{
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    const int stride = cairo_image_surface_get_stride(a);
    int differing = 0;
    for (int i = 0; i < stride * kHeight; i += 4)
        differing += std::memcmp(pa + i, pb + i, 3) != 0;
    return differing;
}

// A band's painter asks for glyph runs; whether it gets them is the libraries' to say, and the
// picture is the one cairo's own text path paints.
TEST(TextPath, ABandsTextsGoThroughGlyphRunsOnlyWithTheirLibraries)
{
    const bool serves = GlyphRun::serves();
    std::cout << "texts into bitmaps: "
              << (serves ? "glyph runs" : "cairo's own text path") << "; made for "
              << librariesText(GlyphRun::madeFor()) << ", built against "
              << librariesText(GlyphRun::builtAgainst()) << ", loaded "
              << librariesText(GlyphRun::loaded()) << "\n";
    RecordProperty("text_path", serves ? "glyph runs" : "cairo");
    // The versions loaded are the libraries' own words for them.
    EXPECT_EQ(versionText(GlyphRun::loaded().cairo), cairo_version_string());
    EXPECT_EQ(versionText(GlyphRun::loaded().pixman), pixman_version_string());
    if (GlyphRun::builtAgainst() == GlyphRun::madeFor() &&
        GlyphRun::loaded() == GlyphRun::madeFor()) {
        EXPECT_TRUE(serves);
    }

    const Painted byCairo = paintTexts({}, true);
    EXPECT_EQ(byCairo.throughGlyphRuns, 0u);

    const Painted asBand = paintTexts({.directGlyphs = true}, true);
    EXPECT_EQ(asBand.throughGlyphRuns, serves ? 4u : 0u);
    EXPECT_EQ(differingPixels(asBand.surface.get(), byCairo.surface.get()), 0);

    // Without anti-aliasing cairo paints every text, whatever the libraries.
    const Painted aliased = paintTexts({.directGlyphs = true}, false);
    EXPECT_EQ(aliased.throughGlyphRuns, 0u);
}

// Cairo stops drawing altogether after a text that is not UTF-8: the painter leaves such a text
// out, on either path, and paints what follows.
TEST(TextPath, TextThatIsNotUtf8IsLeftOutAndWhatFollowsIsPainted)
{
    for (const CairoTexts texts : {CairoTexts{}, CairoTexts{.directGlyphs = true}}) {
        auto paint = [&](bool withBadText) {
            Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight),
                            cairo_surface_destroy);
            cairo_t* cairo = cairo_create(surface.get());
            {
                CairoPainter painter(cairo, true, texts);
                const TextStyle style{.face = "Arial", .colour = 0xffffff, .height = 20, .width = 20};
                if (withBadText) {
                    painter.text({20.5, 60}, style, "cut \xC3");
                    painter.text({20.5, 90}, style, "\xF8\x88\x80\x80\x80");
                }
                painter.text({20.5, 150}, style, "After");
                painter.finish();
            }
            cairo_destroy(cairo);
            cairo_surface_flush(surface.get());
            return surface;
        };
        const Surface bad = paint(true), good = paint(false);
        EXPECT_EQ(differingPixels(bad.get(), good.get()), 0) << texts.directGlyphs;
        int lit = 0;
        const unsigned char* data = cairo_image_surface_get_data(good.get());
        for (int i = 0; i < cairo_image_surface_get_stride(good.get()) * kHeight; i += 4)
            lit += data[i] != 0;
        EXPECT_GT(lit, 50) << texts.directGlyphs;
    }
}

// Glyph runs serve with the versions they were made for alone: another version of any of the
// three, in the headers built against or in the libraries loaded, and they step aside.
TEST(TextPath, AnotherVersionOfAnyLibraryStepsGlyphRunsAside)
{
    const TextLibraries made = GlyphRun::madeFor();
    auto with = [&](int TextLibraries::*library, int version) {
        TextLibraries other = made;
        other.*library = version;
        return other;
    };
    const struct {
        const char* name;
        TextLibraries built, loaded;
        bool serves;
    } cases[] = {
        {"the very versions", made, made, true},
        {"a newer cairo loaded", made, with(&TextLibraries::cairo, made.cairo + 200), false},
        {"an older cairo's micro release loaded", made, with(&TextLibraries::cairo, made.cairo - 1), false},
        {"another pixman loaded", made, with(&TextLibraries::pixman, made.pixman + 1), false},
        {"another FreeType loaded", made, with(&TextLibraries::freetype, made.freetype + 100), false},
        {"built against another cairo", with(&TextLibraries::cairo, made.cairo + 2), made, false},
        {"built against another FreeType", with(&TextLibraries::freetype, made.freetype - 1), made, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlyphRun::servesWith(c.built, c.loaded), c.serves) << c.name;
}

}  // namespace
