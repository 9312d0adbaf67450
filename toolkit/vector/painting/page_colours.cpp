/*
 * Decides which stored colours turn black on a light page. The constructor settles once whether
 * the rule applies and keeps the page colour; the header's call operator then reaches map() only
 * while active and on a cache miss. Luminance and Lab distance both start from linearOf(), red in
 * the low byte.
 */
#include "toolkit/vector/painting/page_colours.h"

#include <cmath>

namespace {

constexpr double kLightLuminance = 0.179;  // sqrt(1.05 x 0.05) - 0.05, rounded
constexpr double kLeastSeenDistance = 15.0;

// An sRGB channel (0 to 255) as linear light, 0 to 1.
double linear(uint32_t channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Linear {
    double r, g, b;
};

Linear linearOf(uint32_t colour)
{
    return {linear(colour & 0xFF), linear((colour >> 8) & 0xFF), linear((colour >> 16) & 0xFF)};
}

struct Lab {
    double l, a, b;
};

// The cube root grows infinitely steep towards 0, so a straight line replaces it at or below delta
// cubed (about 0.00886); both give 6/29 there.
double labCurve(double t)
{
    constexpr double delta = 6.0 / 29.0;
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

Lab labOf(uint32_t colour)
{
    const Linear c = linearOf(colour);
    // sRGB to CIE XYZ, then relative to the D65 white.
    const double x = (0.4124 * c.r + 0.3576 * c.g + 0.1805 * c.b) / 0.95047;
    const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const double z = (0.0193 * c.r + 0.1192 * c.g + 0.9505 * c.b) / 1.08883;
    const double fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
    // Black has fy = 4/29, so l = 0; white has fy = 1, so l = 100.
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

}  // namespace

// Mid grey 0x808080 decodes to about 0.216, so it already counts as light.
bool PageColours::isLight(uint32_t colour)
{
    const Linear c = linearOf(colour);
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b > kLightLuminance;
}

double PageColours::labDistance(uint32_t a, uint32_t b)
{
    const Lab p = labOf(a), q = labOf(b);
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                     (p.b - q.b) * (p.b - q.b));
}

PageColours::PageColours(std::optional<uint32_t> background, bool forPage)
{
    // A transparent page (VKX_NO_BACKGROUND, top byte set) is no light page.
    if (forPage && background && (*background & 0xFF000000u) == 0 && isLight(*background)) {
        active_ = true;
        page_ = *background;
    }
}

uint32_t PageColours::map(uint32_t colour) const
{
    // The mask serves the comparison only: a colour that is kept returns with its top byte intact.
    return labDistance(colour & 0xFFFFFF, page_) < kLeastSeenDistance ? 0 : colour;
}
