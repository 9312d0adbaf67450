// GeoJSON of drawing objects: geometry as RFC 7946 and GDAL read it, conics flattened as the
// painter flattens them, properties and GDAL style strings, and the streamed collection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include <nlohmann/json.hpp>

#include "tools/dgnconv/design/geojson_feature.h"
#include "tools/dgnconv/design/geojson_writer.h"

using namespace dgnconv;
using nlohmann::json;

namespace {

DrawingObject withPoints(ObjectKind kind, std::vector<Point3> points)
{
    // Layer, pen, brush and the rest stay at their defaults, so a test sets just the fields it is
    // about.
    DrawingObject object;
    object.kind = kind;
    object.points = std::move(points);
    return object;
}

// Without `facts` the element counts as unknown, and without `threeD` the z of each point is
// dropped. The parsed json sorts its keys, so comparisons made through it say nothing of key
// order.
json featureOf(const DrawingObject& object, const ElementFacts* facts = nullptr, bool threeD = false)
{
    // Through text, as a reader meets it.
    return json::parse(featureJson(object, facts, threeD).dump());
}

// The farthest any chord of `points` strays from the ellipse x^2/a^2 + y^2/b^2 = 1 about
// `centre`, measured at its midpoint along the normal (a circle's: radially).
double largestStray(const std::vector<Point3>& points, const Point3& centre, double radius)
{
    double worst = 0;
    // Written as i + 1 < size, since size - 1 would wrap round for an empty vector.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double mx = (points[i].x + points[i + 1].x) / 2 - centre.x;
        const double my = (points[i].y + points[i + 1].y) / 2 - centre.y;
        // A chord of a circle lies deepest at its midpoint, so radius less the midpoint's distance
        // is its whole error: for radius 1 the chord from (1,0) to (0,1) has its midpoint 0.7071
        // out and strays 0.2929.
        worst = std::max(worst, radius - std::hypot(mx, my));
        EXPECT_NEAR(std::hypot(points[i].x - centre.x, points[i].y - centre.y), radius, radius * 1e-9)
            << "every point on the circle";
    }
    return worst;
}

}  // namespace

// A circle's chords stay within 1/16384 of its diameter, the module's curve tolerance, and
// come no closer than a tenth of it (not wastefully many); the same at any size and place.
TEST(GeoJsonConics, AFullCircleIsFlatWithinTheCurveTolerance)
{
    // Ten decades of size about a centre off the origin show that the number of chords follows the
    // shape, not absolute lengths.
    for (const double radius : {0.001, 1.0, 2500.0, 1e7}) {
        const Point3 centre{10000, -300, 7};
        // The axes are given as vectors from the centre and the angles in radians, unlike the
        // degrees that a DrawingObject holds.
        const auto points = strokeConic(centre, {radius, 0}, {0, radius}, 0, 2 * std::numbers::pi);
        // Stops the test before front() and back() could be called on an empty list.
        ASSERT_GT(points.size(), 8u);
        // At radius 0.001 this allows 1e-15, finer than doubles are spaced near 10000, so there
        // the ends must be equal.
        EXPECT_NEAR(points.front().x, points.back().x, radius * 1e-12);
        EXPECT_NEAR(points.front().y, points.back().y, radius * 1e-12);
        const double stray = largestStray(points, centre, radius);
        // For radius 2500 the stray must lie between 0.0305 and 0.305. With equal chords the two
        // bounds mean roughly 200 to 635 chords a circle, whatever its radius.
        EXPECT_LE(stray, 2 * radius / 16384) << radius;
        EXPECT_GE(stray, 2 * radius / 16384 / 10) << radius;
        for (const Point3& p : points)
            EXPECT_EQ(p.z, 7.0);
    }
}

// An arc runs from its start over its sweep, either way round, turned as the painter turns it.
TEST(GeoJsonConics, ArcsRunFromTheirStartOverTheirSweep)
{
    struct Case {
        double start, sweep, turn;  // degrees
    };
    // These cover both directions, a sweep across 0 degrees, a turned arc, and a sweep of two
    // turns that must be cut to one. The arc from 45 over -135 ends at -90 degrees, which is (100,
    // 150).
    for (const Case c : {Case{0, 90, 0}, Case{45, -135, 0}, Case{350, 20, 0}, Case{0, 90, 30},
                         Case{10, 720, 0}}) {
        DrawingObject arc;
        arc.kind = ObjectKind::arc;
        arc.centre = {100, 200, 0};
        arc.radius = 50;
        arc.start = c.start;
        arc.sweep = c.sweep;
        arc.angle = c.turn;
        const json coordinates = featureOf(arc)["geometry"]["coordinates"];
        // Points 0 and 1 and the last are read below, and a start, an end and one point between
        // are the least that can show a curve.
        ASSERT_GE(coordinates.size(), 3u);
        const double from = (c.start + c.turn) * std::numbers::pi / 180;
        // Sweeps past a full turn are held to 360 degrees, so the arc from 10 over 720 ends where
        // it began.
        const double to = from + std::clamp(c.sweep, -360.0, 360.0) * std::numbers::pi / 180;
        EXPECT_NEAR(coordinates.front()[0].get<double>(), 100 + 50 * std::cos(from), 1e-9);
        EXPECT_NEAR(coordinates.front()[1].get<double>(), 200 + 50 * std::sin(from), 1e-9);
        EXPECT_NEAR(coordinates.back()[0].get<double>(), 100 + 50 * std::cos(to), 1e-9);
        EXPECT_NEAR(coordinates.back()[1].get<double>(), 200 + 50 * std::sin(to), 1e-9);
        // The second point lies on the side the sweep turns to.
        const double second = std::atan2(coordinates[1][1].get<double>() - 200,
                                         coordinates[1][0].get<double>() - 100);
        // The sine makes the wrap of atan2 harmless: from 350 degrees, a second point at 352 reads
        // as -8, and the sine of -358 is still positive. Multiplying by the sweep makes the
        // product positive for either direction.
        EXPECT_GT(std::sin(second - from) * c.sweep, 0) << c.start << " " << c.sweep;
    }
}

// Each kind's geometry, 2D and 3D, and what degenerate objects reduce to.
TEST(GeoJsonFeatures, GeometryByKind)
{
    struct Case {
        const char* what;
        DrawingObject object;
        bool threeD;
        // A null here means that the feature has no geometry; it is still a feature.
        json geometry;
    };
    DrawingObject text;
    text.kind = ObjectKind::text;
    text.origin = {5, 6, 7};
    text.text = "T";
    // The radii stay at their defaults. An ellipse without size still has a place, so it becomes a
    // Point at its centre.
    DrawingObject dot;
    dot.kind = ObjectKind::ellipse;
    dot.centre = {1, 2, 0};
    // Unlike the ellipse of no size, an arc that has a radius but no sweep gives null geometry.
    DrawingObject noSweep;
    noSweep.kind = ObjectKind::arc;
    noSweep.radius = 3;
    const double nan = std::nan("");
    // A polygon's repeated last point is dropped before its points are counted and put back when
    // the ring is closed. The clockwise ring thus becomes (0,0), (4,3), (4,0), is reversed to
    // (4,0), (4,3), (0,0), and closes on (4,0). In the expected values nlohmann makes an object of
    // a brace list only when each item is a pair led by a string, so coordinate lists stay arrays.
    const std::vector<Case> cases = {
        {"line", withPoints(ObjectKind::line, {{0, 0, 1}, {10, 5, 2}}), false,
         {{"type", "LineString"}, {"coordinates", {{0, 0}, {10, 5}}}}},
        {"3D line", withPoints(ObjectKind::line, {{0, 0, 1}, {10, 5, 2}}), true,
         {{"type", "LineString"}, {"coordinates", {{0, 0, 1}, {10, 5, 2}}}}},
        {"polyline of one point", withPoints(ObjectKind::polyline, {{3, 4, 0}}), false,
         {{"type", "Point"}, {"coordinates", {3, 4}}}},
        {"counter-clockwise polygon closed", withPoints(ObjectKind::polygon, {{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}),
         false, {{"type", "Polygon"}, {"coordinates", {{{0, 0}, {4, 0}, {4, 3}, {0, 0}}}}}},
        {"clockwise polygon turned", withPoints(ObjectKind::polygon, {{0, 0, 0}, {4, 3, 0}, {4, 0, 0}, {0, 0, 0}}),
         false, {{"type", "Polygon"}, {"coordinates", {{{4, 0}, {4, 3}, {0, 0}, {4, 0}}}}}},
        {"polygon of two points", withPoints(ObjectKind::polygon, {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}}), false,
         {{"type", "LineString"}, {"coordinates", {{0, 0}, {4, 0}}}}},
        {"not finite", withPoints(ObjectKind::polyline, {{0, 0, 0}, {nan, 0, 0}}), false, nullptr},
        {"no points", withPoints(ObjectKind::polyline, {}), false, nullptr},
        {"3D text", text, true, {{"type", "Point"}, {"coordinates", {5, 6, 7}}}},
        {"ellipse of no size", dot, false, {{"type", "Point"}, {"coordinates", {1, 2}}}},
        {"arc of no sweep", noSweep, false, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(featureOf(c.object, nullptr, c.threeD)["geometry"], c.geometry) << c.what;
}

// A turned ellipse is a closed counter-clockwise ring through the ends of its turned axes.
TEST(GeoJsonFeatures, ATurnedEllipseIsAPolygonThroughItsAxes)
{
    DrawingObject ellipse;
    ellipse.kind = ObjectKind::ellipse;
    ellipse.centre = {100, 100, 0};
    ellipse.radii = {20, 10};
    ellipse.angle = 90;
    const json geometry = featureOf(ellipse)["geometry"];
    ASSERT_EQ(geometry["type"], "Polygon");
    const json ring = geometry["coordinates"][0];
    ASSERT_GT(ring.size(), 16u);
    EXPECT_EQ(ring.front(), ring.back());
    // The extremes start far outside the ellipse, so the first point replaces them.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, area = 0;
    // The last point repeats the first, so stopping one short visits each edge once, the closing
    // one included.
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
        const double x = ring[i][0], y = ring[i][1];
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        // The shoelace sum is twice the signed area, positive for a counter-clockwise ring: (0,0),
        // (4,0), (4,3) gives 12, an area of 6.
        area += x * ring[i + 1][1].get<double>() - ring[i + 1][0].get<double>() * y;
    }
    // The primary axis now runs along y.
    EXPECT_NEAR(minY, 80, 1e-6);
    // Chords lie inside the curve, so extents this exact need vertices at the ends of the axes,
    // not merely near them.
    EXPECT_NEAR(maxY, 120, 1e-6);
    EXPECT_NEAR(minX, 90, 1e-6);
    EXPECT_NEAR(maxX, 110, 1e-6);
    EXPECT_GT(area, 0) << "counter-clockwise";
    // A ring inscribed in the ellipse has slightly less than its area, hence the slack of 0.1
    // percent of about 628.3.
    EXPECT_NEAR(area / 2, std::numbers::pi * 20 * 10, std::numbers::pi * 200 * 1e-3);
}

// Properties: what the element tells, what the drawing keeps, texts as UTF-8 whatever their
// bytes, and the level only where the layer is a level's.
TEST(GeoJsonFeatures, PropertiesFromTheElementAndTheDrawing)
{
    DrawingObject shape = withPoints(ObjectKind::polygon, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    shape.layer = "level 12";
    shape.level = 12;
    // Colours hold red in the low byte, so 0x0000FF is written as #ff0000.
    shape.pen = {VK_PEN_DASH, 2, 0x0000FF};
    shape.brush = Brush{VK_BRUSH_SOLID, 0x00FF00};
    // The literal is split because \xC9E would be read as one hex escape. The lone byte C9 is not
    // UTF-8 and comes out as U+00C9.
    const ElementFacts facts{6, 3, 8, 2, "TR\xC9" "E"};
    const json placed = featureOf(shape, &facts)["properties"];
    EXPECT_EQ(placed, (json{{"Layer", "level 12"}, {"level", 12}, {"kind", "polygon"}, {"type", 6},
                            {"colour", 3}, {"weight", 8}, {"style", 2}, {"rgb", "#ff0000"},
                            {"fill", "#00ff00"}, {"cell", "TR\u00C9E"},
                            {"OGR_STYLE", "BRUSH(fc:#00ff00);PEN(c:#ff0000,w:2px,id:\"ogr-pen-2\")"}}));
    // In the documented order, which readers that keep the first feature's order show.
    std::vector<std::string> keys;
    // The feature is kept in a variable because items() only refers to it; a temporary could be
    // gone before the loop ran. This result is used directly, since parsing it into json would
    // sort the keys.
    const Json ordered = featureJson(shape, &facts, false);
    for (const auto& item : ordered["properties"].items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Layer", "level", "kind", "type", "colour", "weight", "style",
                                              "rgb", "fill", "cell", "OGR_STYLE"}));

    // Unfilled, of no level's layer, its element unknown: those properties are left out or null.
    shape.layer = "0";
    // With no level, both Layer and level are left out. Without facts, so are type, colour,
    // weight, style and cell. A hollow brush still gives a fill, but a null one, and adds no BRUSH
    // to the style.
    shape.level.reset();
    shape.brush = Brush{VK_BRUSH_HOLLOW, 0};
    const json plain = featureOf(shape)["properties"];
    EXPECT_EQ(plain, (json{{"kind", "polygon"}, {"rgb", "#ff0000"}, {"fill", nullptr},
                           {"OGR_STYLE", "PEN(c:#ff0000,w:2px,id:\"ogr-pen-2\")"}}));

    DrawingObject text;
    text.kind = ObjectKind::text;
    text.layer = "level 0";
    // Level 0 is a real level and must not be mistaken for none.
    text.level = 0;
    // Six bytes: 80 and FF, which are not UTF-8 here, become the characters of the same number,
    // and the quote, backslash and control byte test the escaping.
    text.text = std::string("A\x80\xFF\"\\\x01", 6);
    text.height = 0.15;
    text.width = 0.3;
    text.angle = 30;
    text.alignment = VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE;
    text.pen.colour = 0x00FFFF;
    const ElementFacts textFacts{17, 4, 0, 0, ""};
    const json properties = featureOf(text, &textFacts)["properties"];
    EXPECT_EQ(properties["text"], "A\u0080\u00FF\"\\\u0001");
    EXPECT_EQ(properties["level"], 0);
    EXPECT_EQ(properties["height"], 0.15);
    EXPECT_EQ(properties["width"], 0.3);
    EXPECT_EQ(properties["angle"], 30);
    EXPECT_FALSE(properties.contains("cell"));
    // A text has no fill key at all, where the unfilled polygon above has a null one.
    EXPECT_FALSE(properties.contains("fill"));
    // The label's w is width over height in percent, 0.3 / 0.15 giving 200. Quotes and backslashes
    // inside t are escaped with a backslash.
    EXPECT_EQ(properties["OGR_STYLE"],
              "LABEL(f:\"Arial\",t:\"A\u0080\u00FF\\\"\\\\\u0001\",s:0.15g,w:200,a:30,c:#ffff00,p:5)");
}

// Pens by style and width, and labels anchored as the painter places texts.
TEST(GeoJsonFeatures, StylesInGdalsSyntax)
{
    struct PenCase {
        int32_t style, width;
        const char* expected;
    };
    // A width of 0 is written as 1px, and a solid pen carries no id. The colour 0x030201 has three
    // different bytes, so a wrong byte order would show.
    for (const PenCase c : {PenCase{VK_PEN_SOLID, 0, "PEN(c:#010203,w:1px)"},
                            PenCase{VK_PEN_SOLID, 5, "PEN(c:#010203,w:5px)"},
                            PenCase{VK_PEN_DOT, 1, "PEN(c:#010203,w:1px,id:\"ogr-pen-5\")"},
                            PenCase{VK_PEN_DASHDOT, 1, "PEN(c:#010203,w:1px,id:\"ogr-pen-6\")"},
                            PenCase{VK_PEN_DASHDOTDOT, 1, "PEN(c:#010203,w:1px,id:\"ogr-pen-7\")"},
                            PenCase{VK_PEN_NULL, 1, "PEN(c:#010203,w:1px,id:\"ogr-pen-1\")"}}) {
        DrawingObject line = withPoints(ObjectKind::line, {{0, 0, 0}, {1, 1, 0}});
        line.pen = {c.style, c.width, 0x030201};
        EXPECT_EQ(ogrStyle(line), c.expected);
    }
    struct LabelCase {
        std::optional<int32_t> alignment;
        int anchor;
    };
    // An alignment that is missing or not recognised, such as 99, gets the same anchor as left and
    // bottom.
    for (const LabelCase c : {LabelCase{std::nullopt, 10}, LabelCase{VK_ALIGN_LEFT | VK_ALIGN_BOTTOM, 10},
                              LabelCase{VK_ALIGN_RIGHT | VK_ALIGN_BOTTOM, 12},
                              LabelCase{VK_ALIGN_LEFT | VK_ALIGN_TOP, 7},
                              LabelCase{VK_ALIGN_RIGHT | VK_ALIGN_MIDDLE, 6}, LabelCase{99, 10}}) {
        DrawingObject text;
        text.kind = ObjectKind::text;
        text.text = "x";
        // Width and angle are left unset, and the label then has no w or a part.
        text.height = 2;
        text.alignment = c.alignment;
        EXPECT_EQ(ogrStyle(text), "LABEL(f:\"Arial\",t:\"x\",s:2g,c:#000000,p:" + std::to_string(c.anchor) + ")");
    }
}

// Codes in the short form are widened to URNs in either letter case, a URN is kept as given, and
// two words choose no CRS or the design plane. Anything malformed yields an empty optional.
TEST(GeoJsonCollection, CrsFromTheOption)
{
    EXPECT_EQ(parseCrs("EPSG:2263")->name, "urn:ogc:def:crs:EPSG::2263");
    EXPECT_EQ(parseCrs("epsg:4326")->name, "urn:ogc:def:crs:EPSG::4326");
    EXPECT_EQ(parseCrs("urn:ogc:def:crs:EPSG::3857")->name, "urn:ogc:def:crs:EPSG::3857");
    EXPECT_EQ(parseCrs("none")->kind, GeoJsonCrs::Kind::none);
    EXPECT_EQ(parseCrs("design")->kind, GeoJsonCrs::Kind::designPlane);
    for (const char* bad : {"", "  ", "EPSG:", "EPSG:12a", "EPSG:-5", "EPSG:1234567890"})
        EXPECT_FALSE(parseCrs(bad)) << bad;

    // A default GeoJsonCrs stands for the design plane, named after the frame's label, so the
    // unit's name reaches the CRS text.
    const CoordinateFrame feet(8000, {0, 0, 0}, "'");
    EXPECT_EQ(json::parse(crsJson({}, feet).dump()),
              (json{{"type", "name"},
                    {"properties", {{"name", "LOCAL_CS[\"design plane, master units (')\",UNIT[\"unknown\",1]]"}}}}));
    EXPECT_EQ(crsJson({}, CoordinateFrame{})["properties"]["name"],
              "LOCAL_CS[\"design plane, design units\",UNIT[\"unknown\",1]]");
    // The null tells the writer to leave the crs member out, as the empty collection below shows.
    EXPECT_TRUE(crsJson({GeoJsonCrs::Kind::none, ""}, feet).is_null());
}

namespace {

// What a writer writes for `objects` into a temporary file.
std::string collectionText(const std::vector<DrawingObject>& objects, const CoordinateFrame& frame,
                           const GeoJsonCrs& crs)
{
    // The test opens and closes the file itself, and reads it back through the same handle.
    std::FILE* file = std::tmpfile();
    CheckedWrite out(file, "plan.geojson");
    GeoJsonWriter writer(out, "plan", frame, false, crs);
    for (const DrawingObject& object : objects)
        EXPECT_EQ(writer.add(object, nullptr), std::nullopt);
    // finish() must come before the length is taken, since it completes the document and writes
    // out what the writer still holds.
    EXPECT_EQ(writer.finish(), std::nullopt);
    EXPECT_EQ(writer.features(), static_cast<int64_t>(objects.size()));
    std::string text(static_cast<std::size_t>(std::ftell(file)), '\0');
    // C requires repositioning between writing and reading on one stream; it also brings the
    // reading back to the start.
    std::rewind(file);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    EXPECT_EQ(writer.bytes(), static_cast<int64_t>(text.size()));
    return text;
}

}  // namespace

// The collection in pieces reads as one document: every feature, in order, converted into the
// frame's units; an empty drawing is an empty collection.
TEST(GeoJsonCollection, StreamedPiecesMakeOneDocument)
{
    // With 1000 design units to the unit and the origin at x 5000, line i starts at (5000 + 1000i
    // - 5000) / 1000 = i, and its end (6000, 2000) becomes (1, 2).
    const CoordinateFrame frame(1000, {5000, 0, 0}, "M");
    std::vector<DrawingObject> objects;
    for (int i = 0; i < 3000; ++i)  // several pieces of 64 KiB
        objects.push_back(withPoints(ObjectKind::line, {{5000.0 + i * 1000, 0, 0}, {6000, 2000, 0}}));
    const json collection = json::parse(collectionText(objects, frame, {}));
    EXPECT_EQ(collection["type"], "FeatureCollection");
    EXPECT_EQ(collection["name"], "plan");
    EXPECT_EQ(collection["crs"]["properties"]["name"],
              "LOCAL_CS[\"design plane, master units (M)\",UNIT[\"unknown\",1]]");
    ASSERT_EQ(collection["features"].size(), objects.size());
    // The index appears in the first coordinate, so a lost, repeated or misplaced feature would
    // show here.
    for (int i : {0, 1, 2999})
        EXPECT_EQ(collection["features"][i]["geometry"]["coordinates"], (json{{i, 0}, {1, 2}}));

    const json empty = json::parse(collectionText({}, frame, {GeoJsonCrs::Kind::none, ""}));
    EXPECT_EQ(empty, (json{{"type", "FeatureCollection"}, {"name", "plan"}, {"features", json::array()}}));
}

// A write that fails is told, never taken for a whole collection.
TEST(GeoJsonCollection, AFailedWriteIsTold)
{
    // On Linux this device opens normally but refuses writes with "No space left on device".
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    {
        CheckedWrite out(full, "plan.geojson");
        GeoJsonWriter writer(out, "plan", CoordinateFrame{}, false, {});
        std::optional<Failure> failure;
        // Output is gathered into pieces, so early calls may succeed before a write is attempted;
        // the loop stops at the first failure told.
        for (int i = 0; i < 5000 && !failure; ++i)
            failure = writer.add(withPoints(ObjectKind::line, {{0, 0, 0}, {1, 1, 0}}), nullptr);
        // If the adds all fitted in the buffer, finish() is the last chance to report the failure.
        if (!failure)
            failure = writer.finish();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code, kErrWriteOutput);
        EXPECT_EQ(failure->cause, "cannot write plan.geojson: No space left on device");
        // The CheckedWrite keeps the failure, so it can also be asked for after the call that
        // returned it.
        EXPECT_EQ(out.failure()->cause, failure->cause);
    }
    // Closed after the inner block, so the writer and CheckedWrite are gone before their file is.
    std::fclose(full);
}
