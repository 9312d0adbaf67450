#include "tools/dgnconv/design/geojson_feature.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "kernels/vector_objects.h"
#include "toolkit/vector/painting/clip.h"
#include "toolkit/vkx/text_codes.h"
#include "tools/dgnconv/base/values.h"

namespace dgnconv {

using json = Json;

namespace {

constexpr double kDegree = std::numbers::pi / 180;

// The module strokes a curve's pieces to a quarter of a pixel as if each filled a picture
// 4096 pixels wide; the painter flattens conics to a tenth of a pixel. The painter's
// flattening, given the conic at 0.1 / 0.25 x 4096 pixels across, strays as far as the
// module's curves do.
constexpr double kConicPixels = 4096 * 0.1 / 0.25;

bool finite(const Point3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

json position(const Point3& p, bool threeD)
{
    return threeD ? json::array({p.x, p.y, p.z}) : json::array({p.x, p.y});
}

json positions(const std::vector<Point3>& points, bool threeD)
{
    json out = json::array();
    for (const Point3& p : points)
        out.push_back(position(p, threeD));
    return out;
}

json geometry(const char* type, json coordinates)
{
    return json{{"type", type}, {"coordinates", std::move(coordinates)}};
}

// Twice the signed area of the outline seen from above: positive counter-clockwise.
double signedArea(const std::vector<Point3>& ring)
{
    double sum = 0;
    for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
        const Point3& a = ring[i];
        const Point3& b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

bool samePlace(const Point3& a, const Point3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// An open run of points: a LineString, or the Point that one point is.
json lineGeometry(const std::vector<Point3>& points, bool threeD)
{
    if (points.empty() || !std::all_of(points.begin(), points.end(), finite))
        return nullptr;
    if (points.size() == 1)
        return geometry("Point", position(points.front(), threeD));
    return geometry("LineString", positions(points, threeD));
}

// A closed outline: a Polygon whose one ring ends where it begins and runs counter-clockwise
// (RFC 7946); fewer than three distinct points make the line or point they are.
json areaGeometry(std::vector<Point3> ring, bool threeD)
{
    if (ring.empty() || !std::all_of(ring.begin(), ring.end(), finite))
        return nullptr;
    if (ring.size() > 1 && samePlace(ring.front(), ring.back()))
        ring.pop_back();
    if (ring.size() < 3)
        return lineGeometry(ring, threeD);
    if (signedArea(ring) < 0)
        std::reverse(ring.begin(), ring.end());
    ring.push_back(ring.front());
    return geometry("Polygon", json::array({positions(ring, threeD)}));
}

json geometryOf(const DrawingObject& object, bool threeD)
{
    const double turn = object.angle * kDegree;
    switch (object.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
        return lineGeometry(object.points, threeD);
    case ObjectKind::polygon:
        return areaGeometry(object.points, threeD);
    case ObjectKind::ellipse: {
        const double r1 = std::abs(object.radii[0]), r2 = std::abs(object.radii[1]);
        return areaGeometry(strokeConic(object.centre, {r1 * std::cos(turn), r1 * std::sin(turn)},
                                        {-r2 * std::sin(turn), r2 * std::cos(turn)}, 0,
                                        2 * std::numbers::pi),
                            threeD);
    }
    case ObjectKind::arc: {
        // As the painter draws an arc: its start turned with it, at most a full turn, none
        // for a sweep of 0.
        if (object.sweep == 0 || !std::isfinite(object.start) || !std::isfinite(object.sweep))
            return nullptr;
        const double r = std::abs(object.radius);
        const double start = std::fmod(object.start, 360.0) * kDegree + turn;
        const double sweep = std::clamp(object.sweep, -360.0, 360.0) * kDegree;
        return lineGeometry(strokeConic(object.centre, {r, 0}, {0, r}, start, sweep), threeD);
    }
    case ObjectKind::text:
        return finite(object.origin) ? geometry("Point", position(object.origin, threeD)) : nullptr;
    }
    return nullptr;
}

bool closedKind(ObjectKind kind)
{
    return kind == ObjectKind::polygon || kind == ObjectKind::ellipse;
}

bool filled(const DrawingObject& object)
{
    return closedKind(object.kind) && object.brush && object.brush->style == VK_BRUSH_SOLID;
}

// A string parameter of a style tool, in double quotes, its quotes and backslashes escaped.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// GDAL's predefined pens for the Windows pen styles.
const char* penId(int32_t style)
{
    switch (style) {
    case VK_PEN_DASH:
        return "ogr-pen-2";
    case VK_PEN_DOT:
        return "ogr-pen-5";
    case VK_PEN_DASHDOT:
        return "ogr-pen-6";
    case VK_PEN_DASHDOTDOT:
        return "ogr-pen-7";
    case VK_PEN_NULL:
        return "ogr-pen-1";
    default:
        return nullptr;
    }
}

// GDAL's label anchors: 1 to 3 below, 4 to 6 through the middle, 7 to 9 above, 10 to 12 on
// the baseline, each from left to right. A text without an alignment stands on the left end
// of its baseline, as the painter places it.
int labelAnchor(const std::optional<int32_t>& alignment)
{
    const vk::TextAlignment placed =
        vk::decodeAlignment(alignment.value_or(VK_ALIGN_UNSET)).value_or(vk::TextAlignment{});
    const int across = placed.horizontal == vk::HorizontalAlign::left     ? 0
                       : placed.horizontal == vk::HorizontalAlign::centre ? 1
                                                                          : 2;
    const int row = placed.vertical == vk::VerticalAlign::bottom   ? 10
                    : placed.vertical == vk::VerticalAlign::middle ? 4
                                                                   : 7;
    return row + across;
}

}  // namespace

std::vector<Point3> strokeConic(const Point3& centre, const std::array<double, 2>& u,
                                const std::array<double, 2>& v, double start, double sweep)
{
    const double diameter = 2 * std::max(std::hypot(u[0], u[1]), std::hypot(v[0], v[1]));
    if (!(diameter > 0) || !std::isfinite(diameter))
        return {centre};
    // In a frame of the conic's own, centred on it, where it spans kConicPixels; nothing of
    // it lies outside what that frame shows.
    const double scale = kConicPixels / diameter;
    const double reach = std::numeric_limits<double>::max() / 4;
    const std::vector<PixelPoint> flat =
        flattenConic({0, 0}, {u[0] * scale, u[1] * scale}, {v[0] * scale, v[1] * scale}, start,
                     sweep, PixelRect{-reach, -reach, reach, reach});
    std::vector<Point3> points;
    points.reserve(flat.size());
    for (const PixelPoint& p : flat)
        points.push_back({centre.x + p.x / scale, centre.y + p.y / scale, centre.z});
    return points;
}

std::string ogrStyle(const DrawingObject& shown)
{
    const std::string colour = colourText(shown.pen.colour);
    if (shown.kind == ObjectKind::text) {
        const std::string face = shown.face.empty() ? "Arial" : latin1ToUtf8(shown.face);
        std::string label = "LABEL(f:" + quoted(face) + ",t:" + quoted(latin1ToUtf8(shown.text)) +
                            ",s:" + numberText(std::abs(shown.height)) + "g";
        const double width = shown.width == 0 ? shown.height : shown.width;
        if (shown.height != 0 && std::abs(width) != std::abs(shown.height))
            label += ",w:" + numberText(100 * std::abs(width) / std::abs(shown.height));
        if (shown.angle != 0)
            label += ",a:" + numberText(shown.angle);
        return label + ",c:" + colour + ",p:" + std::to_string(labelAnchor(shown.alignment)) + ")";
    }
    std::string pen = "PEN(c:" + colour + ",w:" + std::to_string(std::max(1, shown.pen.width)) + "px";
    if (const char* id = penId(shown.pen.style))
        pen += std::string(",id:\"") + id + "\"";
    pen += ")";
    // The brush first: GDAL's DXF writer fills a polygon with the style's first tool.
    return filled(shown) ? "BRUSH(fc:" + colourText(shown.brush->colour) + ");" + pen : pen;
}

json featureJson(const DrawingObject& shown, const ElementFacts* facts, bool threeD)
{
    json properties = json::object();
    if (shown.level) {
        properties["Layer"] = "level " + std::to_string(*shown.level);
        properties["level"] = *shown.level;
    }
    properties["kind"] = vk::objectKindName(shown.kind);
    if (facts != nullptr) {
        properties["type"] = facts->type;
        properties["colour"] = facts->colour;
        properties["weight"] = facts->weight;
        properties["style"] = facts->lineStyle;
    }
    properties["rgb"] = colourText(shown.pen.colour);
    if (closedKind(shown.kind))
        properties["fill"] = filled(shown) ? json(colourText(shown.brush->colour)) : json(nullptr);
    if (facts != nullptr && !facts->cell.empty())
        properties["cell"] = latin1ToUtf8(facts->cell);
    if (shown.kind == ObjectKind::text) {
        properties["text"] = latin1ToUtf8(shown.text);
        properties["height"] = shown.height;
        properties["width"] = shown.width;
        properties["angle"] = shown.angle;
    }
    properties["OGR_STYLE"] = ogrStyle(shown);
    return json{{"type", "Feature"},
                {"properties", std::move(properties)},
                {"geometry", geometryOf(shown, threeD)}};
}

}  // namespace dgnconv
