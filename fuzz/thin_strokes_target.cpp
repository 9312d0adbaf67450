// Our rasteriser of thin strokes on geometry straight from the input: runs, closed runs,
// curves and squares with places of every kind (small, on pixel edges, huge, not finite),
// clips and colours, into a small picture. Painted band by band (each band limited to its
// rows and given only the strokes that may reach them, as a picture's threads paint it) it
// must give the picture painted whole, pixel for pixel, and neither may touch a pixel outside
// the clip; ASan watches every write.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/outcome.h"
#include "toolkit/vector/raster/thin_strokes.h"

namespace {

constexpr size_t kMostOperations = 64;
constexpr size_t kMostPoints = 256;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A coordinate: mostly small, in sixteenths of a pixel; sometimes any float at all.
    double number()
    {
        const uint8_t kind = byte();
        if (kind < 200) {
            const int16_t small = int16_t(byte() | byte() << 8);
            return small / 16.0;
        }
        float any;
        uint8_t bytes[4] = {byte(), byte(), byte(), byte()};
        std::memcpy(&any, bytes, 4);
        return any;
    }
    PixelPoint point() { return {number(), number()}; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};

// Whether a stroke within rows [from, to] reaches a band of rows [top, bottom), as the display
// list decides it (a thin pen's margin of 2.5 pixels); a stroke whose rows are not finite
// reaches every band.
bool reaches(double from, double to, int top, int bottom)
{
    if (!(std::isfinite(from) && std::isfinite(to)))
        return true;
    return std::floor(from - 2.5) < bottom && std::ceil(to + 2.5) + 1 > top;
}

// Paints the operations of the input into `picture`, within rows [top, bottom).
void paint(const uint8_t* data, size_t size, Picture& picture, int top, int bottom,
           raster::PixelBox& clip)
{
    Reader in(data, size);
    in.byte();
    in.byte();
    in.byte();
    const raster::PixelTarget target{reinterpret_cast<unsigned char*>(picture.pixels.data()),
                                     picture.width * 4, picture.width, picture.height};
    raster::ThinStrokes strokes(target, {0, top, picture.width, bottom}, 0.1);
    clip = {0, 0, picture.width, picture.height};
    std::vector<PixelPoint> points;
    for (size_t op = 0; op < kMostOperations && !in.done(); ++op) {
        switch (in.byte() % 7) {
        case 0:
        case 1: {
            points.resize(in.byte() % kMostPoints);
            double from = INFINITY, to = -INFINITY;
            for (PixelPoint& p : points) {
                p = in.point();
                from = std::fmin(from, p.y);
                to = std::fmax(to, p.y);
            }
            if (points.empty() || reaches(from, to, top, bottom))
                strokes.polyline(points, op % 2 == 1);
            break;
        }
        case 2: {
            const PixelPoint c = in.point(), u = in.point(), v = in.point();
            const double start = in.number(), sweep = in.number();
            const bool closed = in.byte() % 2 == 1;
            const double reach = std::hypot(u.y, v.y);
            if (reaches(c.y - reach, c.y + reach, top, bottom))
                strokes.conic(c, u, v, start, sweep, closed);
            break;
        }
        case 3:
            strokes.square(in.point(), in.number());
            break;
        case 4:
            strokes.flush();
            break;
        case 5:
            strokes.setColour(uint32_t(in.byte()) * 0x010101u ^ in.byte());
            break;
        case 6: {
            // A clip, only as the first operation: what was painted before a clip may lie
            // outside it.
            if (op != 0) {
                strokes.flush();
                break;
            }
            const raster::PixelBox box = {in.byte() % 100 - 2, in.byte() % 100 - 2,
                                          in.byte() % 100 - 2, in.byte() % 100 - 2};
            strokes.clipTo(box);
            clip = {std::max(clip.left, box.left), std::max(clip.top, box.top),
                    std::min(clip.right, box.right), std::min(clip.bottom, box.bottom)};
            break;
        }
        }
    }
    strokes.flush();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    Picture whole{1 + data[0] % 96, 1 + data[1] % 96, {}};
    const uint32_t background = 0xFF204060;
    whole.pixels.assign(size_t(whole.width) * size_t(whole.height), background);
    Picture banded = whole;
    raster::PixelBox clip;
    paint(data, size, whole, 0, whole.height, clip);
    const int rows = 1 + data[2] % 40;
    for (int top = 0; top < banded.height; top += rows)
        paint(data, size, banded, top, std::min(banded.height, top + rows), clip);
    dgnFuzzCheck(banded.pixels == whole.pixels, "the banded picture is not the picture painted whole");
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x) {
            const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
            dgnFuzzCheck(inside || whole.pixels[size_t(y) * whole.width + x] == background,
                         "a stroke coloured a pixel outside the clip");
        }
    return 0;
}
