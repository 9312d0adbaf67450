// `dgnconv info` and `dgnconv dump` run as a person runs them, on real design files and on
// files made for the test.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

using nlohmann::json;

namespace {

// The six kinds in the order info reports them.
const char* const kKinds[] = {"line", "polyline", "polygon", "ellipse", "arc", "text"};

// Bytes in an uncompressed 24-bit picture whose rows are padded to whole 4-byte words. Adding 31
// bits before the shift and clearing the low two bits rounds each row up: a width of 1 gives 24 +
// 31 = 55 bits, 6 bytes after the shift, then 4, enough for the 3 bytes of its pixel. The
// arithmetic is unsigned 32-bit, ample for the sizes passed here.
uint32_t imageSize(int width, int height)
{
    return (((24u * width + 31) >> 3) & ~3u) * height;
}

}  // namespace

TEST(DgnconvInfo, ReportsTheSamplesFileInfoObjectsAndExtents)
{
    REQUIRE_SAMPLES();
    // Two files in one run give one JSON line each, in the order of the arguments, so lines[0]
    // below is out.dgn and lines[1] is x.dgn.
    const ProgramRun run = dgnconv({"info", "--json", designs::sample("out.dgn"), designs::sample("x.dgn")});
    ASSERT_EQ(run.status, 0) << run.err;
    // A run over several files ends its standard error with a summary; with that taken off,
    // nothing may be left, neither a warning nor a failure.
    EXPECT_EQ(withoutSummary(run.err), "");
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;

    const json out = json::parse(lines[0]);
    EXPECT_EQ(out["file"], designs::sample("out.dgn").string());
    EXPECT_EQ(out["result"], 1);
    EXPECT_EQ(out["format"], 123);
    EXPECT_EQ(out["bitsPerPixel"], 24);
    // Its arc's axes differ: a polyline through the elliptical arc; its complex shape of two
    // line strings is one polygon.
    EXPECT_EQ(out["objects"], (json{{"line", 1}, {"polyline", 4}, {"polygon", 1},
                                     {"ellipse", 1}, {"arc", 0}, {"text", 3}}));
    // Fitted inside the default 1024 x 1024 to the drawing's aspect ratio.
    const int width = out["width"];
    const int height = out["height"];
    // One side has to fill the box and the other may only be smaller, so these three checks hold
    // for whatever aspect ratio the sample has, without naming it.
    EXPECT_TRUE(width == 1024 || height == 1024) << width << " x " << height;
    EXPECT_LE(width, 1024);
    EXPECT_LE(height, 1024);
    EXPECT_EQ(out["imageSize"], imageSize(width, height));
    const json extents = out["extents"];
    ASSERT_EQ(extents.size(), 2u);
    EXPECT_LT(extents[0][0].get<double>(), extents[1][0].get<double>());
    EXPECT_LT(extents[0][1].get<double>(), extents[1][1].get<double>());
    // The line runs from (0, 0) to (10000, 4000) master units, (8e8, 3.2e8) as stored: the
    // extents hold it in both.
    EXPECT_EQ(out["extentsIn"], "master");
    EXPECT_LE(extents[0][0].get<double>(), 0.0);
    EXPECT_GE(extents[1][0].get<double>(), 10000.0);
    // The upper limit catches extents left as stored: at 80000 stored units to the master unit the
    // line's end would read 8e8 here, not something near 10000.
    EXPECT_LT(extents[1][0].get<double>(), 20000.0);
    EXPECT_LE(out["designExtents"][0][0].get<double>(), 0.0);
    EXPECT_GE(out["designExtents"][1][0].get<double>(), 8e8);

    const json x = json::parse(lines[1]);
    EXPECT_EQ(x["objects"]["line"], 1);
    EXPECT_EQ(x["objects"]["polyline"], 0) << "the deleted elements are not converted";
}

TEST(DgnconvInfo, TheRequestedSizeAndTheExactSizeReachTheModule)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    // The drawing is 1000 x 500, so a box is filled at 2:1 by whichever side runs out first:
    // 200x200 is bound by its width and gives 200 x 100, 300x60 by its height and gives 120 x 60.
    // Only with --exact does the picture keep a shape that is not the drawing's.
    const struct {
        std::vector<std::string> options;
        int width;
        int height;
    } cases[] = {
        {{}, 1024, 512},
        {{"--size", "200x200"}, 200, 100},
        {{"--size", "300x60"}, 120, 60},
        {{"--size", "101x10", "--exact"}, 101, 10},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"info", "--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(blocks);
        const ProgramRun run = dgnconv(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const json info = json::parse(run.out);
        EXPECT_EQ(info["width"], c.width);
        EXPECT_EQ(info["height"], c.height);
        EXPECT_EQ(info["imageSize"], imageSize(c.width, c.height));
        // The objects and the extents belong to the design, so they must come out the same at each
        // picture size.
        EXPECT_EQ(info["objects"]["polygon"], 3);
        EXPECT_EQ(info["extents"], (json{{0.0, 0.0}, {1000.0, 500.0}}));
    }
    // 101 x 10 kept as given is 304 bytes a line.
    EXPECT_EQ(imageSize(101, 10), 3040u);
}

TEST(DgnconvInfo, TextForPeopleAndFailuresOnStandardError)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const auto bad = folder.write("notes.dgn", std::string("not a design"));
    const ProgramRun run = dgnconv({"info", blocks, bad});
    // One unreadable file is enough for exit status 1, yet the report on the good file before it
    // is still printed in full.
    EXPECT_EQ(run.status, 1);
    // The whole text is compared, so a change in spacing or wording shows up here. The byte count
    // is 1024 x 3 x 512 = 1572864, with no padding because 3072 is already a multiple of 4.
    EXPECT_EQ(run.out, blocks.string() + "\n"
                       "  format      DGN version 7, 2D (123)\n"
                       "  picture     1024 x 512 pixels, 24 bits per pixel, 1572864 bytes\n"
                       "  objects     3: 3 polygons\n"
                       "  levels      1: 1 (3)\n"
                       "  extents     (0, 0) to (1000, 500) design units\n");
    EXPECT_EQ(withoutSummary(run.err), bad.string() + ": not a DGN design file (-9)\n");

    // With --json a failure is also a record on standard output, so a script finds it without
    // reading standard error. This variable hides the type of the same name, which is why the
    // braced value below is written nlohmann::json.
    const ProgramRun json = dgnconv({"info", "--json", bad});
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(nlohmann::json::parse(json.out),
              (nlohmann::json{{"file", bad.string()}, {"result", -9}, {"error", "not a DGN design file"}}));
}

TEST(DgnconvDump, ListsTheSampleObjectsInOrderWithEveryField)
{
    REQUIRE_SAMPLES();
    const ProgramRun run = dgnconv({"dump", "--json", designs::sample("out.dgn")});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = linesOf(run.out);
    // Has to stop the test on a mismatch, because the loop below indexes the ten expected kinds by
    // line number.
    ASSERT_EQ(lines.size(), 10u);
    const std::vector<std::string> order{"line", "polyline", "polyline", "ellipse", "text", "text",
                                         "text", "polygon", "polyline", "polyline"};
    std::map<std::string, int> counts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json object = json::parse(lines[i]);
        const std::string kind = object["kind"];
        EXPECT_EQ(kind, order[i]) << "object " << i;
        ++counts[kind];
        // The sample's elements are on levels 15, 9 and 10, as GDAL's Level field gives them.
        EXPECT_FALSE(object.contains("layer")) << lines[i];
        EXPECT_TRUE(object["level"] == 15 || object["level"] == 9 || object["level"] == 10) << lines[i];
        EXPECT_EQ(object["pen"]["colour"], "#ff0000");
        EXPECT_TRUE(object["pen"]["style"].is_number_integer());
        EXPECT_TRUE(object["pen"]["width"].is_number_integer());
        // Only kinds that can be filled carry a brush, and text counts among them; for lines and
        // polylines the key must be absent, not null.
        const bool closed = kind == "polygon" || kind == "ellipse" || kind == "text";
        EXPECT_EQ(object.contains("brush"), closed) << lines[i];
        if (kind == "polygon")
            EXPECT_EQ(object["brush"]["colour"], "#00ffff") << "the complex shape's fill, colour 7";
        if (kind == "line" || kind == "polyline" || kind == "polygon") {
            ASSERT_GE(object["points"].size(), 2u);
            for (const json& point : object["points"]) {
                ASSERT_EQ(point.size(), 3u);
                // The parser makes a floating-point number only of text with a fraction or an
                // exponent, so a whole coordinate has to be written as 0.0 and not as 0.
                EXPECT_TRUE(point[0].is_number_float());
            }
        }
        if (kind == "ellipse") {
            EXPECT_EQ(object["brush"]["style"], 1) << "hollow: no shape-fill linkage";
            EXPECT_EQ(object["centre"].size(), 3u);
            EXPECT_EQ(object["radii"].size(), 2u);
        }
        if (kind == "arc") {
            EXPECT_TRUE(object["radius"].is_number_float());
            EXPECT_TRUE(object.contains("start") && object.contains("sweep"));
        }
        if (kind == "text") {
            EXPECT_EQ(object["origin"].size(), 3u);
            EXPECT_TRUE(object["height"].is_number_float());
            EXPECT_TRUE(object["width"].is_number_float());
            EXPECT_TRUE(object["angle"].is_number_float());
            EXPECT_FALSE(object["text"].get<std::string>().empty());
        }
    }
    // Master units, as GDAL reads the file: LINESTRING Z (0 0 100,10000 4000 110); as stored
    // with --units design.
    EXPECT_EQ(json::parse(lines[0])["points"], (json{{0.0, 0.0, 100.0}, {10000.0, 4000.0, 110.0}}));
    // The same line without the conversion, at 80000 stored units to the master unit: 100 becomes
    // 8e6, 10000 becomes 8e8, 4000 becomes 3.2e8 and 110 becomes 8.8e6.
    const ProgramRun stored = dgnconv({"dump", "--json", "--units", "design", designs::sample("out.dgn")});
    EXPECT_EQ(json::parse(linesOf(stored.out).at(0))["points"], (json{{0.0, 0.0, 8e6}, {8e8, 3.2e8, 8.8e6}}));
    EXPECT_EQ(json::parse(lines[4])["text"], "This is a test string");
    // The arc of axes 2000 and 1000 about (2000, 3000, 500), from 0 through 270 degrees, as
    // GDAL strokes it: from (4000, 3000) round to (2000, 2000).
    const json arc = json::parse(lines[2])["points"];
    // Must be checked before front() and back() are used; it also shows that the curve is stroked
    // finely and not given by a few corners.
    ASSERT_GT(arc.size(), 50u);
    EXPECT_EQ(arc.front(), (json{4000.0, 3000.0, 500.0}));
    // The end at 270 degrees is (2000 + 0, 3000 - 1000). It comes out of trigonometry that may
    // leave a rounding error, hence the tolerance, while the start is compared exactly.
    EXPECT_NEAR(arc.back()[0].get<double>(), 2000.0, 1e-6);
    EXPECT_NEAR(arc.back()[1].get<double>(), 2000.0, 1e-6);

    // The listing and info agree on what the drawing holds.
    const json info = json::parse(dgnconv({"info", "--json", designs::sample("out.dgn")}).out);
    // The sample has no arc, so counts holds no such key; operator[] then adds it with the value
    // 0, which is what info reports for a kind that does not occur.
    for (const char* kind : kKinds)
        EXPECT_EQ(info["objects"][kind], counts[kind]) << kind;
}

TEST(DgnconvDump, TextLinesAndWhatACutOffFileStillHolds)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const ProgramRun run = dgnconv({"dump", blocks});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each polygon is listed with its first point repeated at the end, so four corners make five
    // points. The order is that of the design file.
    EXPECT_EQ(run.out,
              "polygon level=1 pen=#ff0000,solid,0 brush=#ff0000,solid points=(0,250,0) (500,250,0) (500,500,0) (0,500,0) (0,250,0)\n"
              "polygon level=1 pen=#0000ff,solid,0 brush=#0000ff,solid points=(0,0,0) (500,0,0) (500,250,0) (0,250,0) (0,0,0)\n"
              "polygon level=1 pen=#00ff00,solid,0 brush=#00ff00,solid points=(500,0,0) (1000,0,0) (1000,500,0) (500,500,0) (500,0,0)\n");

    // The objects read before the cut are listed, then the cut is told: the file is partial.
    const auto cut = folder.write("cut.dgn", designs::cutOff());
    const ProgramRun partial = dgnconv({"dump", "--json", cut});
    // A partial listing still exits with 1, so a script cannot take it for a whole one. A run over
    // a single file prints no summary, which lets the next line compare standard error in full.
    EXPECT_EQ(partial.status, 1);
    EXPECT_EQ(partial.err, cut.string() + ": " + designs::cutOffPartial() + "\n");
    const auto lines = linesOf(partial.out);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(designs::kCutOffObjects));
    EXPECT_EQ(json::parse(lines.front())["kind"], "polygon");
}

TEST(DgnconvDump, ManyFilesEachLineNamingItsFile)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const auto cut = folder.write("cut.dgn", designs::cutOff());
    const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
    const ProgramRun text = dgnconv({"dump", blocks, cut, plan});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(withoutSummary(text.err), cut.string() + ": " + designs::cutOffPartial() + "\n");
    // blocks and plan count as listed and cut as partial. The match stops inside the elapsed time,
    // whose last digits differ from run to run.
    EXPECT_NE(text.err.find("3 files: 2 listed, 1 partial (damaged), 0 failed, in 0:0"),
              std::string::npos) << text.err;
    const std::string single = dgnconv({"dump", blocks}).out;
    std::map<std::string, std::size_t> linesOfFile;
    std::string lastFile;
    for (const std::string& line : linesOf(text.out)) {
        // The file name ends where ".dgn: " is found; adding 4 keeps the extension and drops the
        // colon and the space.
        const std::size_t colon = line.find(".dgn: ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string file = line.substr(0, colon + 4);
        // When the name changes, the new one must not have been counted yet. A file that came back
        // after another had started would already be in the map, so mixed output fails here.
        // count() is used because it does not insert.
        if (file != lastFile) {
            EXPECT_EQ(linesOfFile.count(file), 0u) << "each file's lines together";
        }
        lastFile = file;
        ++linesOfFile[file];
    }
    EXPECT_EQ(linesOfFile[blocks.string()], 3u);
    EXPECT_GE(linesOfFile[cut.string()], 1u);
    EXPECT_EQ(linesOfFile[plan.string()], 19u);
    // Apart from the file name in front, a line is the same as in a run over that file alone,
    // which prints no name.
    EXPECT_EQ(linesOf(text.out)[0], blocks.string() + ": " + linesOf(single)[0]);

    // JSON: a {"file"} line, then that file's objects.
    const ProgramRun json = dgnconv({"dump", "--json", blocks, plan});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto lines = linesOf(json.out);
    ASSERT_EQ(lines.size(), 2u + 3u + 19u);
    EXPECT_EQ(json::parse(lines[0]), (json::object({{"file", blocks.string()}})));
    EXPECT_EQ(json::parse(lines[1])["kind"], "polygon");
    EXPECT_EQ(json::parse(lines[4]), (json::object({{"file", plan.string()}})));
}

TEST(DgnconvInfo, TheFormatAndTheDesignsUnits)
{
    REQUIRE_SAMPLES();
    const ProgramRun text = dgnconv({"info", designs::sample("e4.dgn")});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("  format      DGN version 7, 3D (123)\n"), std::string::npos) << text.out;
    // By the units line a master unit is 1000 x 80 = 80000 design units, so the extents of 0.05
    // and 0.1 stand for 4000 and 8000 as stored.
    EXPECT_NE(text.out.find("  extents     (0, -0.05) to (0.1, 0.05) master units (M)\n"
                            "  units       1 M = 1000 MM, 1 MM = 80 design units, global origin (0, 0, 0)\n"),
              std::string::npos)
        << text.out;

    const json seed = json::parse(dgnconv({"info", "--json", designs::sample("seed_2d.dgn")}).out);
    EXPECT_EQ(seed["design"], "DGN version 7, 2D");
    // Here 10 x 12 = 120 design units make one master unit. The origin has three numbers in JSON
    // even for a 2D design, the third being 0.
    EXPECT_EQ(seed["units"], (json{{"master", "ft"}, {"sub", "tf"}, {"subPerMaster", 10}, {"designPerSub", 12},
                                   {"origin", {-249879416.0, -669487710.0, 0.0}}}));
}

TEST(DgnconvInfo, APictureTooLargeForRenderIsTooLargeForInfo)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const std::string said = blocks.string() + ": the picture would need more than 2 GiB (-101)\n";
    // At 3 bytes a pixel the sizes come to 3221225472 and 2700000000 bytes, both above the
    // 2147483648 of 2 GiB. Both commands must refuse them with the same words and code, so that
    // info foretells what render will do.
    for (const char* size : {"32768x32768", "30000x30000"}) {
        const ProgramRun info = dgnconv({"info", blocks, "--size", size, "--exact"});
        const ProgramRun render = dgnconv({"render", blocks, "-o", folder / "big.png", "--size", size, "--exact"});
        EXPECT_EQ(info.status, 1) << size;
        EXPECT_EQ(info.err, said) << size;
        EXPECT_EQ(render.status, 1) << size;
        EXPECT_EQ(render.err, said) << size;
    }
    // Fitted to the drawing's 2:1, the same box fits.
    EXPECT_EQ(dgnconv({"info", blocks, "--size", "30000x30000"}).status, 0);
}

TEST(DgnconvUnits, TheSheetInMasterUnitsAsGdalReadsItAndItsWindowInEither)
{
    REQUIRE_DESIGNS();
    TempFolder folder;
    const auto sheet = designs::real("samp27.dgn");
    // GDAL: LINESTRING (10002.625 10015.0099999998,10023.6090000002 10015.0099999998).
    const ProgramRun dump = dgnconv({"dump", "--json", sheet});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Master units are counted from the global origin, -2137483648, at 1000 stored units each:
    // (-2127481023 + 2137483648) / 1000 = 10002.625, and for y (-2127468638 + 2137483648) / 1000 =
    // 10015.01.
    EXPECT_EQ(json::parse(linesOf(dump.out).at(0))["points"],
              (json{{10002.625, 10015.01, 0.0}, {10023.609, 10015.01, 0.0}}));
    const ProgramRun stored = dgnconv({"dump", "--units", "design", sheet});
    EXPECT_EQ(linesOf(stored.out).at(0),
              "line level=3 pen=#ff0000,solid,0 points=(-2127481023,-2127468638,0) (-2127460039,-2127468638,0)");

    const ProgramRun info = dgnconv({"info", sheet});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find(") master units (')\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(", global origin (-2137483648, -2137483648)\n"), std::string::npos) << info.out;

    // One window, named in master units or as stored: the same picture.
    const auto master = folder / "master.png";
    const auto design = folder / "design.png";
    // Both windows are one box, given as two opposite corners: 10002 x 1000 - 2137483648 =
    // -2127481648, and the other three numbers follow in the same way. A change to one window has
    // to be carried over to the other.
    const ProgramRun inMaster = dgnconv({"render", sheet, "-o", master, "--size", "300x300",
                                         "--window", "10002,10010,10024,10016"});
    const ProgramRun inDesign = dgnconv({"render", sheet, "-o", design, "--size", "300x300", "--units", "design",
                                         "--window", "-2127481648,-2127473648,-2127459648,-2127467648"});
    ASSERT_EQ(inMaster.status, 0) << inMaster.err;
    ASSERT_EQ(inDesign.status, 0) << inDesign.err;
    EXPECT_EQ(inMaster.err, "");
    EXPECT_EQ(readWhole(master), readWhole(design));
    const auto whole = folder / "whole.png";
    ASSERT_EQ(dgnconv({"render", sheet, "-o", whole, "--size", "300x300"}).status, 0);
    // Without this the comparison above would also pass if --window were ignored in both runs.
    EXPECT_NE(readWhole(master), readWhole(whole)) << "the window shows a part of the sheet";

    // Raw numbers taken for master units lie far outside the sheet: a blank picture, and a word.
    const ProgramRun outside = dgnconv({"render", sheet, "-o", folder / "blank.png",
                                        "--window", "-2127481648,-2127473648,-2127459648,-2127467648"});
    // A window that misses the drawing is only warned of: the run still succeeds. The warning
    // gives the extents in master units, the units the window was taken in.
    EXPECT_EQ(outside.status, 0) << outside.err;
    EXPECT_NE(outside.err.find(sheet.string() + ": warning: --window shows nothing of the drawing, which lies "
                                                "within (9999.926, 9999.933) to (10027.004, 10016.40"),
              std::string::npos)
        << outside.err;
    // info gives the same warning. In design units the sheet lies near -2127000000, so a box from
    // 0 to 10 misses it by far.
    const ProgramRun infoOutside = dgnconv({"info", sheet, "--units", "design", "--window", "0,0,10,10"});
    EXPECT_NE(infoOutside.err.find("warning: --window shows nothing of the drawing"), std::string::npos);
}
