// A real design converted through the loaded module into a host drawing: the objects the
// vector kernel lists, and its extents, are those of the file's elements, decoded here on
// their own from the file's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interface/results.h"
#include "kernels/vector_kernel.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"
#include "toolkit/vkx/drawing_access.h"

namespace fs = std::filesystem;

namespace {

// What one element of the file should become.
struct Expected {
    int32_t kind = 0;
    std::vector<VectorPoint> points;  // line: ends; polyline: vertices; others: centre, origin
    double radii[2] = {0, 0};
    double angles[2] = {0, 0};
    std::string text;
    int32_t alignment = VK_ALIGN_UNSET;
    double height = 0, width = 0;
    uint32_t colourIndex = 0;
    bool elliptical = false;  // an arc whose axes differ: a polyline through it (radii, angles)
};

// Joins two bytes, low byte first: 0x34, 0x12 gives 0x1234. There is no bounds check, so the
// caller must know that at + 1 lies inside the vector.
uint16_t word(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// A 32-bit integer stored high word first.
double integer(const std::vector<uint8_t>& b, size_t at)
{
    // The first word is the high half, so the bytes 01 00 00 00 give 65536. The value passes
    // through int32_t before it becomes a double, which keeps negative coordinates negative.
    uint32_t v = static_cast<uint32_t>(word(b, at)) << 16 | word(b, at + 2);
    return static_cast<double>(static_cast<int32_t>(v));
}

// A VAX D-float, all 55 bits of its fraction.
double dfloat(const std::vector<uint8_t>& b, size_t at)
{
    uint16_t w0 = word(b, at);
    int exponent = (w0 >> 7) & 0xFF;
    // Seven fraction bits come from the first word and 48 from the next three, most significant
    // word first.
    uint64_t fraction = static_cast<uint64_t>(w0 & 0x7F) << 48 |
                        static_cast<uint64_t>(word(b, at + 2)) << 32 |
                        static_cast<uint64_t>(word(b, at + 4)) << 16 | word(b, at + 6);
    if (exponent == 0 && fraction == 0)
        return 0.0;
    // The leading 1 is not stored, so it is put back at bit 55 before scaling. For a first word of
    // 0x4080 and zeros after it, the exponent is 129 and the result is 2^55 * 2^-55 = 1.0.
    double value = std::ldexp(static_cast<double>(fraction | uint64_t{1} << 55), exponent - 129 - 55);
    return (w0 & 0x8000) ? -value : value;
}

// A text size: the multiplier times 6 over 1000.
double textSize(const std::vector<uint8_t>& b, size_t at)
{
    // A stored 500 becomes 3.0. The test compares this value exactly, so a different order of
    // operations could differ in the last bit.
    return integer(b, at) * 6.0 / 1000.0;
}

// An angle stored as sign and magnitude, the top bit its sign.
double signAndMagnitude(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = static_cast<uint32_t>(word(b, at)) << 16 | word(b, at + 2);
    double magnitude = static_cast<double>(v & 0x7FFFFFFF);
    // A set sign bit over a zero magnitude gives -0.0, which still equals 0 where decode looks for
    // a zero sweep.
    return (v & 0x80000000) ? -magnitude : magnitude;
}

// Reads twelve bytes, three integers in a row, and leaves the fourth member 0.
VectorPoint point3(const std::vector<uint8_t>& b, size_t at)
{
    return VectorPoint{integer(b, at), integer(b, at + 4), integer(b, at + 8), 0};
}

// The graphic elements of a 3D design, in file order.
std::vector<Expected> decode(const std::vector<uint8_t>& file)
{
    std::vector<Expected> out;
    long complexWords = 0;  // words of the open complex element's components still to come
    size_t at = 0;
    while (at + 2 <= file.size()) {
        uint16_t head = word(file, at);
        if ((head & 0x7F00) == 0x7F00)
            break;
        size_t length = word(file, at + 2) * 2u + 4u;
        EXPECT_LE(at + length, file.size());
        std::vector<uint8_t> e(file.begin() + at, file.begin() + at + length);
        at += length;
        int type = (head >> 8) & 0x7F;
        if ((head & 0x8000) || length < 36)
            continue;
        uint16_t properties = word(e, 32);
        size_t core = (properties & 0x0800) ? static_cast<int16_t>(word(e, 30)) * 2 + 32 : length;
        Expected x;
        x.colourIndex = e[35];
        if (type == 12 || type == 14) {
            // A complex chain or shape: one polyline or polygon through its components, as
            // many words of them as its header counts from its byte 38.
            Expected x;
            x.colourIndex = e[35];
            x.kind = type == 14 ? VK_OBJECT_POLYGON : VK_OBJECT_POLYLINE;
            out.push_back(x);
            complexWords = static_cast<long>(word(e, 36)) - static_cast<long>((length - 38) / 2);
            continue;
        }
        switch (type) {
        case 3:
            EXPECT_EQ(core, 60u);
            x.kind = VK_OBJECT_LINE;
            x.points = {point3(e, 36), point3(e, 48)};
            break;
        case 4: {
            int n = static_cast<int16_t>(word(e, 36));
            EXPECT_EQ(core, 38u + 12u * n);
            x.kind = VK_OBJECT_POLYLINE;
            for (int i = 0; i < n; ++i)
                x.points.push_back(point3(e, 38 + 12 * i));
            break;
        }
        case 15:
            EXPECT_EQ(core, 92u);
            x.kind = VK_OBJECT_ELLIPSE;
            x.radii[0] = dfloat(e, 36);
            x.radii[1] = dfloat(e, 44);
            x.points = {{dfloat(e, 68), dfloat(e, 76), dfloat(e, 84), 0}};
            break;
        case 16: {
            EXPECT_EQ(core, 100u);
            x.kind = VK_OBJECT_ARC;
            x.angles[0] = integer(e, 36) / 360000.0;
            x.angles[1] = signAndMagnitude(e, 40) / 360000.0;
            if (x.angles[1] == 0)
                x.angles[1] = 360.0;  // a stored 0 is the whole circle
            x.radii[0] = dfloat(e, 44);
            x.radii[1] = dfloat(e, 52);
            x.points = {{dfloat(e, 76), dfloat(e, 84), dfloat(e, 92), 0}};
            // Axes that differ: the arc of the ellipse, seen from above with its primary axis
            // along x (a 3D orientation is not read).
            if (x.radii[0] != x.radii[1]) {
                x.kind = VK_OBJECT_POLYLINE;
                x.elliptical = true;
            }
            break;
        }
        case 17: {
            size_t count = e[74];
            // An odd count carries one pad byte to fill the last word.
            EXPECT_EQ(core, 76u + count + count % 2);
            x.kind = VK_OBJECT_TEXT;
            x.points = {point3(e, 62)};
            x.text.assign(e.begin() + 76, e.begin() + 76 + static_cast<long>(count));
            x.alignment = VK_ALIGN_LEFT + VK_ALIGN_BOTTOM;  // the origin is its lower-left corner
            x.width = textSize(e, 38);
            x.height = textSize(e, 42);
            break;
        }
        default:
            continue;  // headers, cells, complex headers: no object of their own
        }
        if (complexWords > 0) {
            // A component: its points go on the complex element's outline, a point where one
            // component ends and the next begins taken once.
            complexWords -= static_cast<long>(length / 2);
            for (const VectorPoint& p : x.points) {
                auto& outline = out.back().points;
                if (outline.empty() || outline.back().x != p.x || outline.back().y != p.y ||
                    outline.back().z != p.z)
                    outline.push_back(p);
            }
            continue;
        }
        out.push_back(x);
    }
    return out;
}

// The box of an unturned text as its height, character width and alignment give it.
void includeText(const Expected& t, double& minX, double& minY, double& maxX, double& maxY)
{
    // A zero width falls back to the height for each character. With width 3 and four characters
    // the box is 12 wide.
    double w = (t.width != 0 ? std::fabs(t.width) : std::fabs(t.height)) * t.text.size();
    double h = std::fabs(t.height);
    int a = t.alignment == VK_ALIGN_UNSET ? 0 : t.alignment;
    // The low two bits place the box horizontally: 1 puts it left of the origin, 2 centres it,
    // anything else starts it at the origin. The next two bits do the same vertically, with 4
    // above, 8 centred and otherwise below.
    double left = (a & 3) == 1 ? -w : (a & 3) == 2 ? -w / 2 : 0;
    double bottom = (a & 12) == 4 ? 0 : (a & 12) == 8 ? -h / 2 : -h;
    const VectorPoint& o = t.points[0];
    minX = std::min(minX, o.x + left), maxX = std::max(maxX, o.x + left + w);
    minY = std::min(minY, o.y + bottom), maxY = std::max(maxY, o.y + bottom + h);
}

// The point of an elliptical arc at `degrees` of its parameter.
VectorPoint onEllipse(const Expected& a, double degrees)
{
    const VectorPoint& c = a.points[0];
    return VectorPoint{c.x + a.radii[0] * std::cos(degrees * M_PI / 180),
                       c.y + a.radii[1] * std::sin(degrees * M_PI / 180), c.z, 0};
}

// A polyline through an elliptical arc: from its start to its end, every point on the ellipse,
// in order, no chord straying from it by more than a quarter of a pixel of 4096 across.
void expectEllipticalArc(const VkxObjectInfo& o, const Expected& a)
{
    ASSERT_GE(o.pointCount, 2);
    const double size = 2 * std::max(std::fabs(a.radii[0]), std::fabs(a.radii[1]));
    // Each point is the ellipse's taken to the nearest design unit.
    const double close = 0.5 + size * 1e-12;
    const VectorPoint from = onEllipse(a, a.angles[0]), to = onEllipse(a, a.angles[0] + a.angles[1]);
    EXPECT_NEAR(o.points[0].x, from.x, close);
    EXPECT_NEAR(o.points[0].y, from.y, close);
    EXPECT_NEAR(o.points[o.pointCount - 1].x, to.x, close);
    EXPECT_NEAR(o.points[o.pointCount - 1].y, to.y, close);
    const VectorPoint& c = a.points[0];
    double last = a.angles[0];
    for (int32_t k = 0; k < o.pointCount; ++k) {
        const VectorPoint& p = o.points[k];
        const double u = (p.x - c.x) / a.radii[0], v = (p.y - c.y) / a.radii[1];
        // Half a unit off in x and y: u and v off by at most 0.5 / radius each.
        const double off = 0.5 / std::fabs(a.radii[0]) + 0.5 / std::fabs(a.radii[1]);
        EXPECT_NEAR(u * u + v * v, 1.0, 2.5 * off + 1e-9) << "point " << k;
        EXPECT_EQ(p.z, c.z);
        if (k == 0)
            continue;
        // The chord's middle against the ellipse at the middle parameter.
        double at = std::atan2(v, u) * 180 / M_PI;
        while (at < last - 180)
            at += 360;
        while (at > last + 180)
            at -= 360;
        const VectorPoint middle = onEllipse(a, (last + at) / 2);
        const double gap = std::hypot((p.x + o.points[k - 1].x) / 2 - middle.x,
                                      (p.y + o.points[k - 1].y) / 2 - middle.y);
        EXPECT_LE(gap, size / 4096 / 4 + std::sqrt(2.0) * close) << "chord " << k;
        EXPECT_GT(a.angles[1] > 0 ? at - last : last - at, 0.0) << "point " << k << " goes on";
        last = at;
    }
}

// The drawn part of an arc: its ends and every quarter of its circle between them.
void includeArc(const Expected& a, double& minX, double& minY, double& maxX, double& maxY)
{
    const VectorPoint& c = a.points[0];
    double r = std::fabs(a.radii[0]);
    auto include = [&](double degrees) {
        double x = c.x + r * std::cos(degrees * M_PI / 180), y = c.y + r * std::sin(degrees * M_PI / 180);
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    // The sweep is held to one full turn either way. A negative one puts the end below the start,
    // hence the min and max in the loop.
    double from = a.angles[0], to = a.angles[0] + std::clamp(a.angles[1], -360.0, 360.0);
    include(from);
    if (a.angles[1] == 0)
        return;
    include(to);
    // Starts at the first multiple of 90 not below the lower end. A start of 45 with a sweep of
    // -270 ends at -225, so the loop visits -180, -90 and 0.
    for (double quarter = std::ceil(std::min(from, to) / 90) * 90; quarter <= std::max(from, to);
         quarter += 90) {
        // The second fmod brings negative quarters into 0 to 3: -90 gives -1 + 4 = 3, the bottom
        // of the circle.
        int k = static_cast<int>(std::fmod(std::fmod(quarter / 90, 4) + 4, 4));
        // The extreme points are taken from the radius directly, because cos and sin of a quarter
        // turn carry rounding errors.
        double x = k == 0 ? c.x + r : k == 2 ? c.x - r : c.x;
        double y = k == 1 ? c.y + r : k == 3 ? c.y - r : c.y;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
}

}  // namespace

TEST(VectorSample, ObjectsAndExtentsAreThoseOfTheFilesElements)
{
    const fs::path path = fs::path(DGN_SAMPLES_DIR) / "out.dgn";
    if (!fs::exists(path))
        GTEST_SKIP() << "sample " << path << " is absent (the samples folder lies beside the project)";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<Expected> expected = decode(bytes);
    ASSERT_EQ(expected.size(), 10u)
        << "one line, three line strings, a complex shape of two more, an arc, an ellipse, three texts";

    const dgnhost::Module module(DGN_MODULE_PATH);
    VectorHandle drawing;
    ASSERT_EQ(vkInitHandle(&drawing), VK_SUCCESS);
    {
        dgnhost::Session session(module, path);
        ASSERT_EQ(session.info({.sizingMode = 1, .drawing = &drawing}).code, FLT_SUCCESS);
    }

    VkxDrawingInfo info{};
    ASSERT_EQ(vkxGetDrawingInfo(&drawing, &info), VK_SUCCESS);
    ASSERT_EQ(info.layerCount, 1);
    ASSERT_EQ(info.objectCount, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(info.hasCamera, 0);  // the conversion put the view back to its defaults

    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i));
        const Expected& x = expected[i];
        VkxObjectInfo o{};
        ASSERT_EQ(vkxGetObject(&drawing, static_cast<int32_t>(i), &o), VK_SUCCESS);
        ASSERT_EQ(o.kind, x.kind);
        EXPECT_STREQ(o.layerName, "0");
        EXPECT_EQ(x.colourIndex, 3u);
        EXPECT_EQ(o.pen.colour, 0x0000FFu);  // colour 3 of the default table: red
        if (x.elliptical) {
            expectEllipticalArc(o, x);
            for (int32_t k = 0; k < o.pointCount; ++k) {
                minX = std::min(minX, o.points[k].x), maxX = std::max(maxX, o.points[k].x);
                minY = std::min(minY, o.points[k].y), maxY = std::max(maxY, o.points[k].y);
            }
            continue;
        }
        ASSERT_EQ(o.pointCount, static_cast<int32_t>(x.points.size()));
        for (size_t k = 0; k < x.points.size(); ++k) {
            EXPECT_EQ(o.points[k].x, x.points[k].x);
            EXPECT_EQ(o.points[k].y, x.points[k].y);
            EXPECT_EQ(o.points[k].z, x.points[k].z);
        }
        switch (x.kind) {
        case VK_OBJECT_LINE:
        case VK_OBJECT_POLYLINE:
        case VK_OBJECT_POLYGON:
            for (const VectorPoint& p : x.points) {
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
            break;
        case VK_OBJECT_ELLIPSE:
        case VK_OBJECT_ARC: {
            EXPECT_EQ(o.radii[0], x.radii[0]);
            EXPECT_EQ(o.radii[1], x.radii[1]);
            EXPECT_EQ(o.angles[0], x.angles[0]);
            EXPECT_EQ(o.angles[1], x.angles[1]);
            if (x.kind == VK_OBJECT_ARC) {
                includeArc(x, minX, minY, maxX, maxY);
                break;
            }
            double rx = std::fabs(x.radii[0]), ry = std::fabs(x.radii[1]);
            minX = std::min(minX, x.points[0].x - rx), maxX = std::max(maxX, x.points[0].x + rx);
            minY = std::min(minY, x.points[0].y - ry), maxY = std::max(maxY, x.points[0].y + ry);
            break;
        }
        case VK_OBJECT_TEXT:
            EXPECT_EQ(std::string(o.text), x.text);
            EXPECT_EQ(o.alignment, x.alignment);
            EXPECT_EQ(o.height, x.height);
            EXPECT_EQ(o.width, x.width);
            EXPECT_STREQ(o.fontFace, "Arial");
            EXPECT_EQ(o.rotation.angles[2], 0.0);  // a 3D text has no angle
            includeText(x, minX, minY, maxX, maxY);
            break;
        }
    }
    EXPECT_EQ(info.empty, 0);
    EXPECT_DOUBLE_EQ(info.minX, minX);
    EXPECT_DOUBLE_EQ(info.minY, minY);
    EXPECT_DOUBLE_EQ(info.maxX, maxX);
    EXPECT_DOUBLE_EQ(info.maxY, maxY);
    EXPECT_EQ(vkFreeHandle(&drawing), VK_SUCCESS);
}
