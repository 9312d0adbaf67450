// Pictures as the host receives them, written and read as 24-bit BMP files, and the likeness
// of two pictures painted by different renderers (cairo on Linux, GDI on Windows).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bgr;  // top line first, 3 bytes a pixel, rows without padding

    const uint8_t* pixel(int32_t x, int32_t y) const { return &bgr[3 * (size_t(y) * width + x)]; }
};

bool writeBmp(const std::string& path, const Picture& picture);
std::optional<Picture> readBmp(const std::string& path);

// How much of each picture's ink (pixels that are not near black) finds ink of the same hue
// in the other picture within `radius` pixels. Anti-aliasing, line widths of a pixel more or
// less and glyph shapes move ink by a pixel or two; a missing, misplaced, mirrored or
// recoloured object leaves ink without a partner.
struct Likeness {
    size_t inkA = 0;
    size_t inkB = 0;
    double aInB = 1.0;  // fraction of A's ink matched in B (1 when A has none)
    double bInA = 1.0;
};

Likeness compareInk(const Picture& a, const Picture& b, int radius = 2);

// Two pictures of the same design alike: same size, and nearly all ink matched both ways.
bool alike(const Picture& a, const Picture& b, std::string* why = nullptr);
