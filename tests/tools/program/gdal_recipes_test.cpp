// The README's recipes from `dgnconv dump --geojson` into GDAL's formats, run as a person runs
// them (a shell, the built dgnconv on its PATH, GDAL's ogr2ogr), each output read back with
// GDAL and held to what `dgnconv dump --json` lists: the objects, their levels, colours, texts
// and placed cells. Skipped, saying so, where GDAL's tools are not installed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kernels/vector_kernel.h"
#include "tests/builder/dgn_builder.h"
#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

using nlohmann::json;

namespace {

using dgnbuild::Builder;
using dgnbuild::Header;

Header on(int level, int colour, int weight = 0, int style = 0)
{
    Header header;
    header.level = level;
    header.symbology = {.style = style, .weight = weight, .colour = colour};
    return header;
}

// A plan of every kind of object on levels of their own, in the default colours (which DXF's
// colour indices hold exactly), a text of an 8-bit character and one of quotes, and two
// placements of a shared cell whose parts are stored on level 63.
dgnbuild::Bytes plan()
{
    Builder tree;
    tree.line({0, 0}, {300, 0}, on(63, 2)).ellipse({.primary = 150, .secondary = 150}, on(63, 2));
    Header filled = on(12, 4);
    filled.linkage = dgnbuild::shapeFill(4);
    Builder file;
    file.signature()
        .line({0, 0}, {10000, 0}, on(3, 3))
        .lineString({{0, 0}, {5000, 5000}, {10000, 0}}, on(10, 1, 8, 2))
        .shape({{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}, {0, 0}}, on(10, 2))
        .shape({{5000, 0}, {9000, 0}, {9000, 3000}, {5000, 0}}, filled)
        .ellipse({.primary = 1000, .secondary = 500, .centre = {20000, 20000}}, on(5, 5))
        .arc({.start = 0, .sweep = 9000000, .primary = 800, .secondary = 800, .centre = {25000, 20000}},
             on(5, 7))
        .text({.lengthMultiplier = 60000, .heightMultiplier = 60000, .origin = {1000, 8000},
               .characters = "Plan \xE9t\xE9"},
              on(7, 3))
        .text({.lengthMultiplier = 60000, .heightMultiplier = 60000, .origin = {1000, 9000},
               .characters = "SEE \"A\", 2"},
              on(7, 1))
        .sharedCellDefinition({.name = "TREE"}, tree)
        .sharedCell({.name = "TREE", .origin = {30000, 30000}}, on(20, 0))
        .sharedCell({.name = "TREE", .origin = {35000, 30000}}, on(21, 0))
        .endOfDesign();
    return file.bytes();
}

// Levels of plan()'s objects in order: a placement's parts are on its level.
const std::vector<int> kPlanLevels = {3, 10, 10, 12, 5, 5, 7, 7, 20, 20, 21, 21};

bool haveGdal()
{
    return runProgram("/bin/sh", {"-c", "command -v ogr2ogr && command -v ogrinfo"}).status == 0;
}

#define REQUIRE_GDAL()                                                                        \
    if (!haveGdal())                                                                          \
    GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed (gdal-bin; scripts/setup "  \
                    "test installs it): the GIS recipes are not run"

// Runs `script` with bash in `folder`, dgnconv on the PATH, stopping at the first failure of
// any command of a pipe.
ProgramRun shell(const TempFolder& folder, const std::string& script)
{
    const std::string bin = std::filesystem::path(DGNCONV_PROGRAM).parent_path().string();
    return runProgram("/bin/bash", {"-c", "set -euo pipefail; cd '" + folder.path().string() +
                                              "'; export PATH='" + bin + "':\"$PATH\"; " + script});
}

// A layer of a GDAL data set as GeoJSON, read by GDAL itself (`sql` chooses the fields).
json readBack(const TempFolder& folder, const std::string& dataset, const std::string& sql = "")
{
    const ProgramRun run = shell(folder, "ogr2ogr -f GeoJSON /vsistdout/ '" + dataset + "'" +
                                             (sql.empty() ? "" : " -sql \"" + sql + "\""));
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? json::parse(run.out) : json::object({{"features", json::array()}});
}

// What dump --json lists of a design: one object a line.
std::vector<json> dumped(const std::filesystem::path& design)
{
    const ProgramRun run = dgnconv({"dump", "--json", design.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<json> objects;
    for (const std::string& line : linesOf(run.out))
        objects.push_back(json::parse(line));
    return objects;
}

// The colour a GDAL style string gives: a pen's, a brush's fill or a label's.
std::string styleColour(const std::string& style)
{
    for (const char* key : {"fc:", "c:"}) {
        const std::size_t at = style.find(key);
        if (at != std::string::npos)
            return style.substr(at + std::string(key).size(), 7);
    }
    return "";
}

class GdalRecipes : public ::testing::Test {
protected:
    TempFolder folder;
    std::filesystem::path design;
    std::vector<json> objects;

    void SetUp() override
    {
        design = folder.write("plan.dgn", plan());
        objects = dumped(design);
        ASSERT_EQ(objects.size(), kPlanLevels.size());
    }

    // Each feature read back holds its object's level, colour, text and cell.
    void expectTheObjects(const json& features, const std::vector<std::size_t>& which)
    {
        ASSERT_EQ(features.size(), which.size());
        for (std::size_t k = 0; k < which.size(); ++k) {
            const std::size_t i = which[k];
            SCOPED_TRACE("object " + std::to_string(i) + " " + objects[i].dump());
            const json& properties = features[k]["properties"];
            EXPECT_EQ(properties["level"], objects[i]["level"]);
            EXPECT_EQ(properties["level"], kPlanLevels[i]);
            EXPECT_EQ(properties["Layer"], "level " + std::to_string(kPlanLevels[i]));
            EXPECT_EQ(properties["rgb"], objects[i]["pen"]["colour"]);
            EXPECT_EQ(properties["kind"], objects[i]["kind"]);
            if (objects[i]["kind"] == "text")
                EXPECT_EQ(properties["text"], objects[i]["text"]);
            EXPECT_EQ(properties.value("cell", json()), i >= 8 ? json("TREE") : json());
        }
    }
};

TEST_F(GdalRecipes, IntoAGeoPackage)
{
    REQUIRE_GDAL();
    const ProgramRun run = shell(folder, "dgnconv dump --geojson plan.dgn | ogr2ogr -f GPKG plan.gpkg /vsistdin/");
    ASSERT_EQ(run.status, 0) << run.err;
    const json back = readBack(folder, "plan.gpkg");
    std::vector<std::size_t> all(objects.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    expectTheObjects(back["features"], all);
    EXPECT_EQ(back["name"], "plan");
    // Texts keep their 8-bit characters, and the GeoPackage holds no longitudes and latitudes:
    // the design's plane, a local system.
    EXPECT_EQ(back["features"][6]["properties"]["text"], "Plan \u00E9t\u00E9");
    const ProgramRun about = shell(folder, "ogrinfo -so plan.gpkg plan");
    EXPECT_NE(about.out.find("ENGCRS[\"design plane, design units\""), std::string::npos) << about.out;
    EXPECT_EQ(about.out.find("WGS 84"), std::string::npos) << about.out;
}

// A shapefile holds one kind of geometry: one pipe each.
TEST_F(GdalRecipes, IntoShapefilesOneForEachGeometry)
{
    REQUIRE_GDAL();
    const ProgramRun run = shell(folder,
                                 "for g in POINT LINESTRING POLYGON; do\n"
                                 "  dgnconv dump --geojson plan.dgn |\n"
                                 "    ogr2ogr -f 'ESRI Shapefile' plan-$g.shp /vsistdin/ -where \"OGR_GEOMETRY='$g'\"\n"
                                 "done");
    ASSERT_EQ(run.status, 0) << run.err;
    // Texts; lines, line strings, the arc and the placed lines; shapes and ellipses.
    expectTheObjects(readBack(folder, "plan-POINT.shp")["features"], {6, 7});
    expectTheObjects(readBack(folder, "plan-LINESTRING.shp")["features"], {0, 1, 5, 8, 10});
    const json areas = readBack(folder, "plan-POLYGON.shp")["features"];
    expectTheObjects(areas, {2, 3, 4, 9, 11});
    EXPECT_EQ(areas[1]["properties"]["fill"], objects[3]["brush"]["colour"]);
    EXPECT_EQ(objects[3]["brush"]["style"], VK_BRUSH_SOLID);
    EXPECT_EQ(areas[0]["properties"]["fill"], nullptr);
}

// DXF: levels become layers by the Layer property; hollow shapes and ellipses go as their
// outlines (GDAL's DXF writer would fill every polygon), filled ones as hatches.
TEST_F(GdalRecipes, IntoDxfWithLevelsAsLayers)
{
    REQUIRE_GDAL();
    const ProgramRun run = shell(
        folder,
        "dgnconv dump --geojson plan.dgn | ogr2ogr -f DXF plan.dxf /vsistdin/ -dialect SQLite -sql \\\n"
        "  \"SELECT CASE WHEN fill IS NULL AND GeometryType(geometry) LIKE 'POLYGON%'\n"
        "   THEN ST_Boundary(geometry) ELSE geometry END AS geometry, Layer, OGR_STYLE FROM plan\"");
    ASSERT_EQ(run.status, 0) << run.err;
    const json features = readBack(folder, "plan.dxf", "SELECT Layer, Text, OGR_STYLE FROM entities")["features"];
    ASSERT_EQ(features.size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i) + " " + objects[i].dump());
        const json& properties = features[i]["properties"];
        EXPECT_EQ(properties["Layer"], "level " + objects[i]["level"].dump());
        EXPECT_EQ(objects[i]["level"], kPlanLevels[i]);
        const std::string style = properties["OGR_STYLE"];
        EXPECT_EQ(styleColour(style), objects[i]["pen"]["colour"]) << style;
        if (objects[i]["kind"] == "text")
            EXPECT_EQ(properties["Text"], objects[i]["text"]);
        const bool hatch = i == 3;
        EXPECT_EQ(features[i]["geometry"]["type"], hatch ? "Polygon" : objects[i]["kind"] == "text" ? "Point" : "LineString");
    }
}

// A batch over a folder, then every collection into one GeoPackage: a layer per design, named
// by its path below the output folder.
TEST_F(GdalRecipes, ABatchIntoOneGeoPackage)
{
    REQUIRE_GDAL();
    std::filesystem::create_directories(folder / "plans/2020");
    std::filesystem::rename(design, folder / "plans/plan.dgn");
    folder.write("plans/2020/blocks.dgn", designs::blocks());
    const ProgramRun run = shell(folder,
                                 "dgnconv dump --geojson -r plans -o collections -q\n"
                                 "find collections -name '*.geojson' -exec ogr2ogr -f GPKG -update -overwrite all.gpkg {} \\;");
    ASSERT_EQ(run.status, 0) << run.err;
    const ProgramRun layers = shell(folder, "ogrinfo -q all.gpkg");
    EXPECT_NE(layers.out.find("2020/blocks"), std::string::npos) << layers.out;
    const json back = readBack(folder, "all.gpkg", "SELECT * FROM plan");
    std::vector<std::size_t> all(objects.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    expectTheObjects(back["features"], all);
    const json blocks = readBack(folder, "all.gpkg", "SELECT rgb, fill FROM \\\"2020/blocks\\\"")["features"];
    const std::vector<json> blockObjects = dumped(folder / "plans/2020/blocks.dgn");
    ASSERT_EQ(blocks.size(), blockObjects.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(blocks[i]["properties"]["fill"], blockObjects[i]["brush"]["colour"]);
}

}  // namespace
