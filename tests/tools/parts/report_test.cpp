// What info and dump print, for people and as JSON.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "interface/results.h"
#include "kernels/vector_objects.h"
#include "tools/dgnconv/design/report.h"

using namespace dgnconv;
using nlohmann::json;

namespace {

// Checks how drawing objects and whole-file reports are turned into JSON and into text for people.
// The tests fill a DrawingObject or a FileReport by hand, pass it to the report functions and
// compare the result with literals, usually in both forms. Objects start from the helper here,
// which sets a kind, layer "0" and a red dashed pen, so a test adds only the geometry its kind
// needs. The long InfoReport test changes one report in stages, so its later checks depend on the
// state left by the earlier ones.
DrawingObject object(ObjectKind kind)
{
    DrawingObject made;
    made.kind = kind;
    made.layer = "0";
    // Red sits in the lowest byte of a kernel colour, so 0x0000FF is printed as "#ff0000".
    made.pen = {VK_PEN_DASH, 2, 0x0000FF};
    return made;
}

}  // namespace

TEST(ObjectReport, AnObjectOnALevelsLayerGivesTheLevelInPlaceOfTheLayer)
{
    DrawingObject line = object(ObjectKind::line);
    // Both the layer name and the level are set, so the checks show that the level wins and the
    // layer is dropped rather than printed beside it.
    line.layer = "level 7";
    line.level = 7;
    line.points = {{1, 2, 0}, {3, 4, 0}};
    EXPECT_EQ(objectLine(line), "line level=7 pen=#ff0000,dash,2 points=(1,2,0) (3,4,0)");
    const json out = objectJson(line);
    EXPECT_EQ(out["level"], 7);
    EXPECT_FALSE(out.contains("layer"));
    EXPECT_EQ(out.begin().key(), "kind");
    EXPECT_EQ(std::next(out.begin()).key(), "level");
}

TEST(InfoReport, TheLevelsLineAndTheirJson)
{
    const LevelCounts levels{{2, 58}, {14, 480}, {63, 1}};
    // The leading 3 is the number of levels, not of objects, which would be 539 here.
    EXPECT_EQ(levelCountsText(levels), "3: 2 (58), 14 (480), 63 (1)");
    EXPECT_EQ(levelCountsText({}), "none (no objects)");
    EXPECT_EQ(levelsJson(levels), (json{{{"level", 2}, {"objects", 58}},
                                        {{"level", 14}, {"objects", 480}},
                                        {{"level", 63}, {"objects", 1}}}));
    // Levels that were not counted become a JSON null, which a reader can tell from an empty
    // array.
    EXPECT_EQ(levelsJson(std::nullopt), nullptr);
}

TEST(ObjectReport, EachKindCarriesItsOwnFields)
{
    DrawingObject line = object(ObjectKind::line);
    line.points = {{1, 2, 0}, {3.5, -4, 0}};

    DrawingObject polygon = object(ObjectKind::polygon);
    polygon.points = {{0, 0, 0}, {10, 0, 0}, {10, 5, 1}};
    polygon.brush = Brush{VK_BRUSH_SOLID, 0x00FF00};

    DrawingObject ellipse = object(ObjectKind::ellipse);
    ellipse.centre = {5, 6, 7};
    ellipse.radii = {4, 2};
    // A hollow brush is still reported, with its style and its colour, not treated as no brush.
    ellipse.brush = Brush{VK_BRUSH_HOLLOW, 0};

    DrawingObject arc = object(ObjectKind::arc);
    arc.centre = {1, 1, 0};
    arc.radius = 3;
    arc.start = 45;
    arc.sweep = -90;

    DrawingObject text = object(ObjectKind::text);
    text.origin = {100, 200, 0};
    // In the JSON and in the line this one byte must come out as UTF-8, C2 B0. The JSON library's
    // dump() throws by default on bytes that are not valid UTF-8, so the text has to be converted
    // before it is dumped.
    text.text = "North \xB0";  // a degree sign in the file's 8-bit characters
    text.height = 2.5;
    text.width = 1.25;
    // The two flags combine to the single number 10 in the JSON, while the line names them as
    // "centre-middle".
    text.alignment = VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE;
    text.angle = 30;
    text.brush = Brush{VK_BRUSH_SOLID, 0x0000FF};

    const json pen = {{"style", 1}, {"width", 2}, {"colour", "#ff0000"}};
    const struct {
        DrawingObject object;
        json expected;
        std::string line;
    } cases[] = {
        {line,
         {{"kind", "line"}, {"layer", "0"}, {"pen", pen}, {"points", {{1.0, 2.0, 0.0}, {3.5, -4.0, 0.0}}}},
         "line layer=0 pen=#ff0000,dash,2 points=(1,2,0) (3.5,-4,0)"},
        {polygon,
         {{"kind", "polygon"}, {"layer", "0"}, {"pen", pen},
          {"points", {{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}, {10.0, 5.0, 1.0}}},
          {"brush", {{"style", 0}, {"colour", "#00ff00"}}}},
         "polygon layer=0 pen=#ff0000,dash,2 brush=#00ff00,solid points=(0,0,0) (10,0,0) (10,5,1)"},
        {ellipse,
         {{"kind", "ellipse"}, {"layer", "0"}, {"pen", pen}, {"centre", {5.0, 6.0, 7.0}},
          {"radii", {4.0, 2.0}}, {"brush", {{"style", 1}, {"colour", "#000000"}}}},
         "ellipse layer=0 pen=#ff0000,dash,2 brush=#000000,hollow centre=(5,6,7) radii=4,2"},
        {arc,
         {{"kind", "arc"}, {"layer", "0"}, {"pen", pen}, {"centre", {1.0, 1.0, 0.0}},
          {"radius", 3.0}, {"start", 45.0}, {"sweep", -90.0}},
         "arc layer=0 pen=#ff0000,dash,2 centre=(1,1,0) radius=3 start=45 sweep=-90"},
        {text,
         {{"kind", "text"}, {"layer", "0"}, {"pen", pen}, {"origin", {100.0, 200.0, 0.0}},
          {"text", "North \u00b0"}, {"height", 2.5}, {"width", 1.25}, {"alignment", 10},
          {"angle", 30.0}, {"brush", {{"style", 0}, {"colour", "#ff0000"}}}},
         "text layer=0 pen=#ff0000,dash,2 brush=#ff0000,solid origin=(100,200,0) height=2.5 "
         "width=1.25 alignment=centre-middle angle=30 text=\"North \u00b0\""},
    };
    for (const auto& c : cases) {
        // Going through the printed text checks what a reader of the output would get. It also
        // gives a plain json, whose comparison does not depend on the order of the keys.
        const json made = json::parse(objectJson(c.object).dump());
        EXPECT_EQ(made, c.expected) << made.dump();
        EXPECT_EQ(objectLine(c.object), c.line);
        // Numbers stay doubles, even where they are whole.
        if (made.contains("points")) {
            // The comparison above cannot show this, because the library holds 1 and 1.0 to be
            // equal. Only the line and the polygon have points to look at.
            EXPECT_TRUE(made["points"][0][0].is_number_float());
        }
    }
}

TEST(ObjectReport, AnAlignmentNeverSetIsLeftOut)
{
    DrawingObject text = object(ObjectKind::text);
    text.text = "A";
    EXPECT_FALSE(objectJson(text).contains("alignment"));
    EXPECT_EQ(objectLine(text).find("alignment"), std::string::npos);
    // Left and top together make 0, so 0 is a real alignment and cannot stand for "not set". The
    // field has to be left out by some other sign than its value.
    text.alignment = VK_ALIGN_LEFT | VK_ALIGN_TOP;
    EXPECT_EQ(objectJson(text)["alignment"], 0);
    EXPECT_NE(objectLine(text).find(" alignment=left-top "), std::string::npos);
}

TEST(InfoReport, JsonHoldsTheFileInfoTheCountsAndTheExtents)
{
    FileReport report;
    report.file = "samples/out.dgn";
    report.info.format = FLT_FORMAT_DGN;
    report.info.width = 1024;
    report.info.height = 512;
    report.info.bitsPerPixel = 24;
    // 1024 x 512 pixels of 3 bytes each make 1572864.
    report.info.imageSize = 1572864;
    report.counts[VK_OBJECT_LINE] = 1;
    report.counts[VK_OBJECT_POLYLINE] = 5;
    report.counts[VK_OBJECT_ELLIPSE] = 1;
    report.counts[VK_OBJECT_ARC] = 1;
    report.counts[VK_OBJECT_TEXT] = 3;
    // The two corners follow the flag: (-1.5, 0) and (2000, 1000.25). A default-made value, used
    // at the end of this test, counts as no extents.
    report.extents = {false, -1.5, 0, 2000, 1000.25};

    // With no frame set, "extents" and "designExtents" are the same. Kinds with no objects keep
    // their key with a 0, and there is no "error" key unless the design is damaged.
    const json expected = {
        {"file", "samples/out.dgn"}, {"result", 1}, {"format", 123}, {"width", 1024},
        {"height", 512}, {"bitsPerPixel", 24}, {"imageSize", 1572864},
        {"objects", {{"line", 1}, {"polyline", 5}, {"polygon", 0}, {"ellipse", 1}, {"arc", 1}, {"text", 3}}},
        {"extents", {{-1.5, 0.0}, {2000.0, 1000.25}}},
        {"extentsIn", "design"},
        {"designExtents", {{-1.5, 0.0}, {2000.0, 1000.25}}},
        {"warnings", json::array()},
        {"partial", nullptr},
    };
    EXPECT_EQ(json::parse(infoJson(report).dump()), expected);
    // Asked of the returned value itself: a plain json sorts its keys by name and would put
    // "bitsPerPixel" first, so infoJson must return a type that keeps the order of insertion.
    EXPECT_EQ(infoJson(report).begin().key(), "file");
    // Unlike the JSON, the text leaves out the kinds with no objects, here polygons, and it uses
    // the plural for counts above one. The 11 is the sum of the counts.
    const std::string text = "samples/out.dgn\n"
                             "  format      123 (DGN design file)\n"
                             "  picture     1024 x 512 pixels, 24 bits per pixel, 1572864 bytes\n"
                             "  objects     11: 1 line, 5 polylines, 1 ellipse, 1 arc, 3 texts\n"
                             "  extents     (-1.5, 0) to (2000, 1000.25) design units\n";
    EXPECT_EQ(infoText(report), text);

    // What was left out, and a damaged design: its code, where, and what came before.
    FileReport damaged = report;
    // An offset of -1 means that no place is known: the JSON then gives null and the text drops
    // its "first at byte" part.
    damaged.warnings = {{"placements-too-deep", 3, 5120, "placements nested more than 8 deep, not drawn"},
                        {"colour-table-short", 1, -1, "colour missing"}};
    damaged.damage = Damage{35048, 11, "an element of 62 bytes begins there"};
    json withDamage = expected;
    // Damage changes the result from 1 to -7, yet the rest of the report stays, since the objects
    // before the damage were drawn.
    withDamage["result"] = -7;
    withDamage["warnings"] = json::array(
        {{{"kind", "placements-too-deep"}, {"count", 3}, {"offset", 5120},
          {"words", "placements nested more than 8 deep, not drawn"}},
         {{"kind", "colour-table-short"}, {"count", 1}, {"offset", nullptr}, {"words", "colour missing"}}});
    withDamage["partial"] = {{"damagedAt", 35048}, {"objectsBefore", 11}};
    withDamage["error"] =
        "damaged at byte 35048: drew 11 objects before it (an element of 62 bytes begins there)";
    EXPECT_EQ(json::parse(infoJson(damaged).dump()), withDamage);
    // The damaged report is the whole text from above with lines added at its end, the partial
    // line before those for what was left out.
    EXPECT_EQ(infoText(damaged),
              text +
                  "  partial     damaged at byte 35048: drew 11 objects before it (an element of "
                  "62 bytes begins there)\n"
                  "  left out    placements nested more than 8 deep, not drawn: 3 (first at byte 5120)\n"
                  "  left out    colour missing: 1\n");

    // In master units of 1000 design units about an origin at (-500, 1000): the extents in
    // both, the text in master units.
    report.frame = CoordinateFrame(1000, {-500, 1000, 0}, "M");
    const json framed = infoJson(report);
    // Each value is (design - origin) / 1000: (-1.5 + 500) / 1000 = 0.4985, (0 - 1000) / 1000 =
    // -1, (2000 + 500) / 1000 = 2.5 and (1000.25 - 1000) / 1000 = 0.00025.
    EXPECT_EQ(framed["extents"], (json{{0.4985, -1.0}, {2.5, 0.00025}}));
    EXPECT_EQ(framed["extentsIn"], "master");
    EXPECT_EQ(framed["designExtents"], expected["designExtents"]);
    EXPECT_NE(infoText(report).find("  extents     (0.4985, -1) to (2.5, 0.00025) master units (M)\n"),
              std::string::npos)
        << infoText(report);

    // The frame is still set here, so having no extents must take precedence over converting them
    // to master units.
    report.counts = {};
    report.extents = {};
    EXPECT_TRUE(infoJson(report)["extents"].is_null());
    EXPECT_TRUE(infoJson(report)["designExtents"].is_null());
    EXPECT_NE(infoText(report).find("  objects     0\n  extents     none (no objects)\n"), std::string::npos);
}

TEST(InfoReport, AFailureIsOneObjectWithItsCodeAndCause)
{
    const json failure = json::parse(failureJson("x.dgn", {FLT_ERR_INVALID_FORMAT, "not a DGN design file"}).dump());
    EXPECT_EQ(failure, (json{{"file", "x.dgn"}, {"result", -9}, {"error", "not a DGN design file"}}));
}

// Numbers are printed with as many digits as it takes to read back the same double, hence the 17
// digits for 0.1 + 0.2. Exponents appear for 1e300 but not for 1e-7 or 8e6. In the last check the
// stray byte E9 becomes the lone surrogate DC00 + E9 = DCE9.
TEST(ReportText, NumbersAndCharacters)
{
    EXPECT_EQ(numberText(2), "2");
    EXPECT_EQ(numberText(0.5), "0.5");
    EXPECT_EQ(numberText(-9.8e9), "-9800000000");
    EXPECT_EQ(numberText(8e6), "8000000");
    EXPECT_EQ(numberText(1e-7), "0.0000001");
    EXPECT_EQ(numberText(1e300), "1e+300");
    EXPECT_EQ(numberText(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(latin1ToUtf8("a\xE9z"), "a\xC3\xA9z");
    // A name that is not UTF-8 still gives one line of JSON, its stray byte escaped.
    EXPECT_EQ(jsonLine(Json{{"file", "caf\xE9.dgn"}}), "{\"file\":\"caf\\udce9.dgn\"}\n");
}
