// The likeness that holds the Windows pictures to the Linux ones must pass what two renderers
// differ in and catch what a wrong painting would show.
#include "tests/windows/pictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

struct Colour {
    uint8_t b, g, r;
};

void set(Picture& p, int x, int y, Colour c)
{
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    uint8_t* q = &p.bgr[3 * (size_t(y) * p.width + x)];
    q[0] = c.b, q[1] = c.g, q[2] = c.r;
}

constexpr Colour kRed{0, 0, 255}, kGreen{0, 255, 0}, kBlue{255, 0, 0};

// A red line, a green diagonal and a blue block, offset by (dx, dy); `block` false leaves the
// block out.
Picture scene(int dx = 0, int dy = 0, Colour line = kRed, bool block = true, int width = 61)
{
    Picture p{width, 40, std::vector<uint8_t>(size_t(width) * 40 * 3, 0)};
    for (int x = 5; x < 50; ++x)
        set(p, x + dx, 8 + dy, line);
    for (int i = 0; i < 25; ++i)
        set(p, 10 + i + dx, 12 + i + dy, kGreen);
    if (block)
        for (int y = 30; y < 36; ++y)
            for (int x = 48; x < 56; ++x)
                set(p, x + dx, y + dy, kBlue);
    return p;
}

Picture flipped(Picture p)
{
    Picture out = p;
    for (int y = 0; y < p.height; ++y)
        std::copy_n(p.pixel(0, y), 3 * size_t(p.width), &out.bgr[3 * size_t(p.height - 1 - y) * p.width]);
    return out;
}

Picture dimmed(Picture p)
{
    for (uint8_t& v : p.bgr)
        v = uint8_t(v / 2);  // an anti-aliased edge: the same hue, less bright
    return p;
}

// Every pixel of the red line thickened by one pixel below, as a wider pen paints it.
Picture thickened(Picture p)
{
    for (int x = 5; x < 50; ++x)
        set(p, x, 9, kRed);
    return p;
}

struct Case {
    const char* name;
    std::function<Picture()> other;
    bool alike;
};

TEST(PictureLikeness, PassesRendererDifferencesAndCatchesWrongPaintings)
{
    const Picture base = scene();
    const Case cases[] = {
        {"the same picture", [] { return scene(); }, true},
        {"moved by a pixel", [] { return scene(1, 1); }, true},
        {"anti-aliased", [&] { return dimmed(base); }, true},
        {"a pen a pixel wider", [&] { return thickened(base); }, true},
        {"moved by five pixels", [] { return scene(5, 0); }, false},
        {"upside down", [&] { return flipped(base); }, false},
        {"another colour", [] { return scene(0, 0, kGreen); }, false},
        {"an object missing", [] { return scene(0, 0, kRed, false); }, false},
        {"another size", [] { return scene(0, 0, kRed, true, 62); }, false},
        {"black", [] { return Picture{61, 40, std::vector<uint8_t>(61 * 40 * 3, 0)}; }, false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(alike(base, c.other(), &why), c.alike) << c.name << ": " << why;
    }
}

TEST(PictureLikeness, TwoEmptyPicturesAreAlike)
{
    const Picture black{7, 3, std::vector<uint8_t>(7 * 3 * 3, 0)};
    EXPECT_TRUE(alike(black, black));
}

TEST(BmpFiles, RoundTripKeepsEveryPixelWithPaddedRows)
{
    Picture p = scene(0, 0, kRed, true, 61);  // 183 bytes a row: padded to 184 in the file
    set(p, 0, 0, Colour{1, 2, 3});             // the top-left corner stays the top-left
    const std::string path = ::testing::TempDir() + "/round_trip.bmp";
    ASSERT_TRUE(writeBmp(path, p));
    const auto back = readBmp(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, p.width);
    EXPECT_EQ(back->height, p.height);
    EXPECT_EQ(back->bgr, p.bgr);
    std::remove(path.c_str());
}

TEST(BmpFiles, RefusesWhatIsNotA24BitBmp)
{
    const std::string path = ::testing::TempDir() + "/not_a.bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain text, long enough to fill a BMP header of fifty-four bytes....", f);
    std::fclose(f);
    EXPECT_FALSE(readBmp(path).has_value());
    EXPECT_FALSE(readBmp(path + ".absent").has_value());
    std::remove(path.c_str());
}

}  // namespace
