/*
 * Stores pictures as 24-bit BMP files, reads them back, and decides whether two pictures show the
 * same drawing. In memory the rows are packed and run from the top down; in the files written here
 * they are padded and run from the bottom up, so writing and reading both convert. The comparison
 * does not ask for equal pixels: alike() first requires equal sizes, then has compareInk() look
 * for the ink of each picture near the same place in the other.
 */
#include "tests/windows/pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kInkLevel = 48;        // a channel above this is ink, not background
constexpr int kHueTolerance = 72;    // per channel, on colours scaled to full brightness
constexpr double kMinMatched = 0.93;

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Bytes are placed one by one, low byte first as BMP wants, whatever the byte order of the
// machine.
void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, v); put16(p + 2, v >> 16); }
uint32_t get16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }

// BMP lines are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
size_t paddedLine(int32_t width) { return (size_t(width) * 3 + 3) & ~size_t{3}; }

// The brightest channel decides, so a pure blue counts as much as white; a level of exactly 48 is
// still background.
bool isInk(const uint8_t* p) { return std::max({p[0], p[1], p[2]}) > kInkLevel; }

// A colour scaled to full brightness, so that an anti-aliased edge keeps its hue.
void hue(const uint8_t* p, int out[3])
{
    // The brightest channel becomes 255 and the others keep their ratio to it, so (0, 0, 128)
    // gives (0, 0, 255). Black has no brightest channel to divide by and stays zero.
    const int top = std::max({p[0], p[1], p[2]});
    for (int i = 0; i < 3; ++i)
        out[i] = top ? p[i] * 255 / top : 0;
}

// Returns the share of ink pixels of `from` that have ink of a similar hue in `in`, at most radius
// pixels away in x and in y. The number of ink pixels goes to *ink.
double matched(const Picture& from, const Picture& in, int radius, size_t* ink)
{
    size_t total = 0, found = 0;
    for (int32_t y = 0; y < from.height; ++y)
        for (int32_t x = 0; x < from.width; ++x) {
            const uint8_t* p = from.pixel(x, y);
            if (!isInk(p))
                continue;
            ++total;
            int want[3];
            hue(p, want);
            bool hit = false;
            // The window is cut to the bounds of `in`, and the first match ends both loops.
            for (int32_t v = std::max(0, y - radius); !hit && v <= std::min(in.height - 1, y + radius); ++v)
                for (int32_t u = std::max(0, x - radius); !hit && u <= std::min(in.width - 1, x + radius); ++u) {
                    const uint8_t* q = in.pixel(u, v);
                    if (!isInk(q))
                        continue;
                    int got[3];
                    hue(q, got);
                    hit = std::abs(got[0] - want[0]) <= kHueTolerance &&
                          std::abs(got[1] - want[1]) <= kHueTolerance &&
                          std::abs(got[2] - want[2]) <= kHueTolerance;
                }
            found += hit;
        }
    *ink = total;
    // With no ink there is nothing to miss, so the share is 1. A blank picture still does not pass
    // against an inked one, because the opposite direction then finds 0.
    return total ? double(found) / double(total) : 1.0;
}

}  // namespace

bool writeBmp(const std::string& path, const Picture& picture)
{
    const size_t line = paddedLine(picture.width);
    const size_t pixels = line * size_t(picture.height);
    uint8_t header[54] = {'B', 'M'};
    // The 54 bytes are the 14-byte file header and the 40-byte info header. Fields not set here
    // stay zero, which for the compression field means uncompressed.
    put32(header + 2, uint32_t(sizeof header + pixels));
    put32(header + 10, sizeof header);
    put32(header + 14, 40);
    put32(header + 18, uint32_t(picture.width));
    put32(header + 22, uint32_t(picture.height));  // positive: bottom line first
    put16(header + 26, 1);
    put16(header + 28, 24);
    put32(header + 34, uint32_t(pixels));
    File file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || std::fwrite(header, sizeof header, 1, file.get()) != 1)
        return false;
    // Only the first width * 3 bytes are overwritten for each line, so the padding stays zero.
    std::vector<uint8_t> row(line, 0);
    for (int32_t y = picture.height - 1; y >= 0; --y) {
        std::memcpy(row.data(), picture.pixel(0, y), size_t(picture.width) * 3);
        if (std::fwrite(row.data(), 1, line, file.get()) != line)
            return false;
    }
    return true;
}

std::optional<Picture> readBmp(const std::string& path)
{
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    uint8_t header[54];
    // The tests run in order, so the header bytes are looked at only after a full read. Anything
    // but uncompressed 24-bit is refused.
    if (!file || std::fread(header, sizeof header, 1, file.get()) != 1 || header[0] != 'B' ||
        header[1] != 'M' || get16(header + 28) != 24 || get32(header + 30) != 0)
        return std::nullopt;
    Picture picture;
    picture.width = int32_t(get32(header + 18));
    // A negative height marks a file whose top line comes first.
    const int32_t stored = int32_t(get32(header + 22));
    picture.height = stored < 0 ? -stored : stored;
    // The limits are checked before the sizes are used to allocate memory.
    if (picture.width < 1 || picture.height < 1 || picture.width > 1 << 15 || picture.height > 1 << 15)
        return std::nullopt;
    // The pixels are found by the offset in the header, so a file with a longer header than
    // writeBmp() makes can be read too.
    if (std::fseek(file.get(), long(get32(header + 10)), SEEK_SET) != 0)
        return std::nullopt;
    const size_t line = paddedLine(picture.width);
    picture.bgr.resize(size_t(picture.width) * 3 * size_t(picture.height));
    std::vector<uint8_t> row(line);
    for (int32_t i = 0; i < picture.height; ++i) {
        if (std::fread(row.data(), 1, line, file.get()) != line)
            return std::nullopt;
        // In a bottom-up file of height 10, the first line read becomes row 9.
        const int32_t y = stored < 0 ? i : picture.height - 1 - i;
        std::memcpy(&picture.bgr[3 * size_t(y) * picture.width], row.data(), size_t(picture.width) * 3);
    }
    return picture;
}

// Both directions are needed: ink that only a has lowers aInB but can leave bInA at 1.
Likeness compareInk(const Picture& a, const Picture& b, int radius)
{
    Likeness likeness;
    likeness.aInB = matched(a, b, radius, &likeness.inkA);
    likeness.bInA = matched(b, a, radius, &likeness.inkB);
    return likeness;
}

// The reason is written for a match as well as for a mismatch; why may be null.
bool alike(const Picture& a, const Picture& b, std::string* why)
{
    char text[160];
    bool same = false;
    if (a.width != b.width || a.height != b.height) {
        std::snprintf(text, sizeof text, "sizes %dx%d and %dx%d", a.width, a.height, b.width, b.height);
    } else {
        const Likeness l = compareInk(a, b);
        std::snprintf(text, sizeof text, "ink %zu and %zu pixels, matched %.4f and %.4f", l.inkA,
                      l.inkB, l.aInB, l.bInA);
        // The limit is inclusive and applies to each direction: 93 matched of 100 ink pixels
        // passes, 92 does not.
        same = l.aInB >= kMinMatched && l.bInA >= kMinMatched;
    }
    if (why)
        *why = text;
    return same;
}
