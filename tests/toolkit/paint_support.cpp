/*
 * Builds small vector drawings through the vk calls, paints them into in-memory Cairo images and
 * reads the pixels back for the tests to judge. A TestDrawing owns the handle and turns each shape
 * into a descriptor; painting it points the viewport at a Canvas, which afterwards answers
 * questions about single pixels, counts and bounding boxes. Tests give colours with red in the low
 * byte while Cairo keeps blue there, so pixels read back are converted first. Cairo must be
 * flushed before its memory is read, which the public readers do and the local helpers rely on.
 * Whole pictures are compared with a tolerance for softened edges.
 */
#include "paint_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kernels/vector_objects.h"

namespace paint_test {

namespace {

// Swaps red and blue and drops the unused top byte: 0x402010 becomes 0x102040. The swap is its own
// inverse.
uint32_t fromCairo(uint32_t argb)
{
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

// The tolerance is inclusive and applies to each channel by itself, so 0 demands the same 24-bit
// colour.
bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(d) > tolerance)
            return false;
    }
    return true;
}

// The caller must have flushed the surface and keep x and y inside it; neither is checked here.
// Rows are stepped by the stride, since Cairo may pad them beyond width * 4 bytes.
uint32_t pixelOf(cairo_surface_t* surface, int x, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    uint32_t argb;
    std::memcpy(&argb, data + y * stride + x * 4, 4);
    return fromCairo(argb);
}

// Pixels of `a` with a channel that differs from `b`'s at the same place by more than a small
// tolerance and half the range that channel spans in `b` around that place (3 x 3 pixels).
// Anti-aliasing that softens an edge differently, or a shape a fraction of a pixel over,
// changes an edge pixel by that fraction of the edge's contrast; a shape a whole pixel over
// changes it by all of it, as it does in flat parts not at all.
int strays(cairo_surface_t* a, cairo_surface_t* b, int width, int height)
{
    constexpr int kTolerance = 24;
    int count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = pixelOf(a, x, y);
            const uint32_t there = pixelOf(b, x, y);
            bool stray = false;
            // Stops at the first channel that strays, so a pixel counts once however many of its
            // channels differ.
            for (int shift = 0; shift < 24 && !stray; shift += 8) {
                int low = 255, high = 0;
                // The neighbourhood is cut off at the picture's borders: a corner pixel looks at 4
                // pixels instead of 9.
                for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                        int value = (pixelOf(b, nx, ny) >> shift) & 0xFF;
                        low = std::min(low, value);
                        high = std::max(high, value);
                    }
                const int difference = std::abs(static_cast<int>((colour >> shift) & 0xFF) -
                                                static_cast<int>((there >> shift) & 0xFF));
                // In a flat part the range is 0 and a difference of 25 already strays. Beside a
                // black and white edge the range is 255, so up to 24 + 127 = 151 passes, while a
                // full swing of 255 does not.
                stray = difference > kTolerance + (high - low) / 2;
            }
            count += stray;
        }
    return count;
}

}  // namespace

Canvas::Canvas(int width, int height, uint32_t fill)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height))
{
    context_.cairo = cairo_create(surface_);
    context_.bitmap = nullptr;
    // The fill has red in its low byte, as the tests' colours do: 0x402010 paints red 0x10, green
    // 0x20, blue 0x40.
    cairo_set_source_rgb(context_.cairo, (fill & 0xFF) / 255.0, ((fill >> 8) & 0xFF) / 255.0,
                         ((fill >> 16) & 0xFF) / 255.0);
    cairo_paint(context_.cairo);
}

Canvas::~Canvas()
{
    cairo_destroy(context_.cairo);
    cairo_surface_destroy(surface_);
}

uint32_t Canvas::at(int x, int y) const
{
    cairo_surface_flush(surface_);
    return pixelOf(surface_, x, y);
}

// The rectangle includes left and top but not right and bottom, so 197, 0, 200, 3 covers 9 pixels.
// A negative right or bottom stands for the canvas edge; anything outside the canvas is cut off,
// and an empty rectangle counts 0.
int Canvas::count(uint32_t colour, int left, int top, int right, int bottom, int tolerance) const
{
    cairo_surface_flush(surface_);
    right = right < 0 ? width_ : std::min(right, width_);
    bottom = bottom < 0 ? height_ : std::min(bottom, height_);
    int n = 0;
    for (int y = std::max(0, top); y < bottom; ++y)
        for (int x = std::max(0, left); x < right; ++x)
            n += near(pixelOf(surface_, x, y), colour, tolerance);
    return n;
}

// All four edges of the box are inclusive pixel positions. They stay at -1 when no pixel matches,
// which tests can check before trusting the box.
Canvas::Box Canvas::boxOf(uint32_t colour, int tolerance) const
{
    cairo_surface_flush(surface_);
    Box box = {-1, -1, -1, -1};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            if (!near(pixelOf(surface_, x, y), colour, tolerance))
                continue;
            // The first match has to set all four edges: taking the minimum with the initial -1
            // would never move left or top.
            if (box.left < 0) {
                box = {x, y, x, y};
                continue;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    return box;
}

// Leaves one visible layer active, ready for objects. Failures are recorded with EXPECT because
// the ASSERT macros return from the function, which a constructor does not allow.
TestDrawing::TestDrawing()
{
    EXPECT_EQ(vkInitHandle(&handle_), VK_SUCCESS);
    vkBeginDrawing(&handle_);
    LayerDescriptor layer = {};
    layer.size = sizeof layer;
    std::strcpy(layer.name, "0");
    layer.visible = 1;
    VectorLayerRef ref = {};
    EXPECT_EQ(vkAddLayer(&handle_, &layer, &ref, 0), VK_SUCCESS);
    EXPECT_EQ(vkSetActiveLayer(&handle_, &ref), VK_SUCCESS);
}

TestDrawing::~TestDrawing() { vkFreeHandle(&handle_); }

// The fields are filled by position, with style before width, the reverse of the parameters.
VectorPen TestDrawing::pen(uint32_t colour, int32_t width, int32_t style)
{
    return {sizeof(VectorPen), style, width, 1, colour};
}

VectorBrush TestDrawing::solid(uint32_t colour)
{
    return {sizeof(VectorBrush), VK_BRUSH_SOLID, colour, 0};
}

VectorBrush TestDrawing::hollow() { return {sizeof(VectorBrush), VK_BRUSH_HOLLOW, 0, 0}; }

// The descriptor is untyped, so the compiler cannot notice a type that names another kind of
// object; the two must agree.
VectorObjectRef TestDrawing::add(int32_t type, void* descriptor)
{
    VectorObjectRef ref = {};
    EXPECT_EQ(vkAddObject(&handle_, nullptr, type, descriptor, &ref), VK_SUCCESS);
    return ref;
}

VectorObjectRef TestDrawing::line(double x1, double y1, double x2, double y2, VectorPen pen)
{
    LineDescriptor d;
    vkInitObject(&d);
    // Size and type are set after vkInitObject so that these values stand whatever it wrote.
    d.header.size = sizeof d;
    d.header.type = VK_OBJECT_LINE;
    d.start = {x1, y1, 0, 0};
    d.end = {x2, y2, 0, 0};
    d.pen = pen;
    return add(VK_OBJECT_LINE, &d);
}

VectorObjectRef TestDrawing::polyline(const std::vector<VectorPoint>& points, VectorPen pen)
{
    PolylineDescriptor d;
    vkInitObject(&d);
    d.header.size = sizeof d;
    d.header.type = VK_OBJECT_POLYLINE;
    // The cast only satisfies the field's non-const type. The descriptor borrows the caller's
    // array, which must live until add returns.
    d.points = const_cast<VectorPoint*>(points.data());
    d.pointCount = static_cast<int32_t>(points.size());
    d.pen = pen;
    return add(VK_OBJECT_POLYLINE, &d);
}

VectorObjectRef TestDrawing::polygon(const std::vector<VectorPoint>& points, VectorPen pen,
                                     VectorBrush brush)
{
    PolygonDescriptor d;
    vkInitObject(&d);
    d.header.size = sizeof d;
    d.header.type = VK_OBJECT_POLYGON;
    d.points = const_cast<VectorPoint*>(points.data());
    d.pointCount = static_cast<int32_t>(points.size());
    d.pen = pen;
    d.brush = brush;
    d.closed = 1;
    return add(VK_OBJECT_POLYGON, &d);
}

VectorObjectRef TestDrawing::ellipse(double x, double y, double primary, double secondary,
                                     VectorPen pen, VectorBrush brush)
{
    EllipseDescriptor d;
    vkInitObject(&d);
    d.header.size = sizeof d;
    d.header.type = VK_OBJECT_ELLIPSE;
    d.centre = {x, y, 0, 0};
    d.pen = pen;
    d.brush = brush;
    d.primaryRadius = primary;
    d.secondaryRadius = secondary;
    return add(VK_OBJECT_ELLIPSE, &d);
}

// Angles are in degrees, counter-clockwise from plus x; a negative sweep runs clockwise, so start
// 0 with sweep -90 lies in the lower right quadrant.
VectorObjectRef TestDrawing::arc(double x, double y, double radius, double start, double sweep,
                                 VectorPen pen)
{
    ArcDescriptor d;
    vkInitObject(&d);
    d.header.size = sizeof d;
    d.header.type = VK_OBJECT_ARC;
    d.centre = {x, y, 0, 0};
    d.pen = pen;
    d.radius = radius;
    d.startAngle = start;
    d.sweepAngle = sweep;
    return add(VK_OBJECT_ARC, &d);
}

VectorObjectRef TestDrawing::text(double x, double y, const char* text, int32_t alignment,
                                  double height, double width, VectorPen pen, const char* face)
{
    TextDescriptor d;
    vkInitObject(&d);
    d.header.size = sizeof d;
    d.header.type = VK_OBJECT_TEXT;
    d.origin = {x, y, 0, 0};
    d.text = text;
    d.alignment = alignment;
    d.height = height;
    d.width = width;
    d.pen = pen;
    // Brush and pen share one colour, so a test can find the ink by the pen's colour alone.
    d.brush = solid(pen.colour);
    d.fontRecordSize = sizeof(LOGFONTA);
    std::memset(&d.font, 0, sizeof d.font);
    d.font.lfCharSet = DEFAULT_CHARSET;
    // The font was zeroed above and the last byte is left untouched, so a face name that is too
    // long is cut but still terminated.
    std::strncpy(d.font.lfFaceName, face, LF_FACESIZE - 1);
    return add(VK_OBJECT_TEXT, &d);
}

// The centre need not be the object's own: an ellipse at (88, 40) turned by 90 about (60, 40) ends
// up centred on (60, 68).
void TestDrawing::rotate(VectorObjectRef object, double x, double y, double degrees)
{
    VectorRotation rotation = {{0, 0, degrees}};
    VectorPoint centre = {x, y, 0, 0};
    EXPECT_EQ(vkRotateObject(&handle_, &rotation, &object, &centre, 0), VK_SUCCESS);
}

void TestDrawing::paint(Canvas& canvas, bool antialias)
{
    // Overwrites the viewport on each call, so a test that wants a smaller one sets it and calls
    // vkPaint itself.
    SetRect(&handle_.viewport, 0, 0, canvas.width(), canvas.height());
    handle_.paintFlag = antialias ? 1 : 0;
    EXPECT_EQ(vkPaint(canvas.dc(), &handle_, 1), VK_SUCCESS);
}

bool picturesMatch(cairo_surface_t* a, cairo_surface_t* b)
{
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int width = cairo_image_surface_get_width(a), height = cairo_image_surface_get_height(a);
    if (width != cairo_image_surface_get_width(b) || height != cairo_image_surface_get_height(b))
        return false;
    // One pixel in a thousand may stray, and at least 2: a 120 x 80 picture allows 9.
    int allowed = std::max(2, width * height / 1000);
    // Both directions are needed because the leniency comes from the second picture's contrast. A
    // faint dot of contrast 40 that only b has passes the first call (limit 24 + 20 = 44) but
    // strays in the second, where a is flat and the limit is 24.
    return strays(a, b, width, height) <= allowed && strays(b, a, width, height) <= allowed;
}

void expectMatchesReference(const Canvas& canvas, const std::string& name)
{
    std::filesystem::path path = std::filesystem::path(DGN_REFERENCE_DIR) / (name + ".png");
    cairo_surface_flush(canvas.surface());
    // Only the variable's presence counts, so setting it to 0 also rewrites the pictures.
    if (std::getenv("DGN_UPDATE_REFERENCES") != nullptr) {
        std::filesystem::create_directories(path.parent_path());
        ASSERT_EQ(cairo_surface_write_to_png(canvas.surface(), path.c_str()), CAIRO_STATUS_SUCCESS);
        // The skip returns from this function alone, so a caller's loop goes on to write its
        // remaining pictures.
        GTEST_SKIP() << "wrote " << path;
    }
    cairo_surface_t* reference = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the surface's status, not a null pointer. The owner is
    // in place before the checks below, as each of them can return early.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> owner(
        reference, cairo_surface_destroy);
    ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS)
        << "no reference picture " << path << " (set DGN_UPDATE_REFERENCES=1 to write it)";
    ASSERT_EQ(cairo_image_surface_get_width(reference), canvas.width());
    ASSERT_EQ(cairo_image_surface_get_height(reference), canvas.height());
    // A PNG without alpha loads as RGB24, like the canvas.
    ASSERT_EQ(cairo_image_surface_get_format(reference), CAIRO_FORMAT_RGB24);
    EXPECT_TRUE(picturesMatch(canvas.surface(), reference))
        << "the picture differs from the reference " << path;
}

}  // namespace paint_test
