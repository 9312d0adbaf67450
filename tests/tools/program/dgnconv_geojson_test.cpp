// `dgnconv dump --geojson` run as a person runs it: positions in the design's frame, what
// each feature tells of its element, where the collections go, and what is refused.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>

#include <nlohmann/json.hpp>

#include "tests/builder/dgn_builder.h"
#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

using nlohmann::json;

namespace {

using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Header;

// A 3D design of 1000 design units per master unit "M" (10 sub units of 100), its global
// origin at (500, 0, 100): a line, a text and a filled shape on levels of their own.
dgnbuild::Bytes threeDPlan()
{
    Header line;
    line.level = 4;
    line.symbology = {.style = 3, .weight = 9, .colour = 3};
    Header text;
    text.level = 9;
    text.symbology = {.colour = 1};
    Builder file(Dimension::Three);
    file.signature(1300)
        .line({1500, 2000, 1100}, {2500, 2000, 1100}, line)
        .text({.lengthMultiplier = 250000, .heightMultiplier = 500000, .origin = {500, 0, 100},
               .characters = "TREE"},
              text)
        .endOfDesign();
    dgnbuild::Bytes bytes = file.bytes();
    const auto put32 = [&](std::size_t at, int32_t value) {
        const auto word = dgnbuild::int32Bytes(value);
        std::copy(word.begin(), word.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put32(1112, 10);
    put32(1116, 100);
    std::memcpy(&bytes[1120], "M\0MM", 4);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const auto value = dgnbuild::dfloatBytes(std::array<double, 3>{500, 0, 100}[axis]);
        std::copy(value.begin(), value.end(), bytes.begin() + 1240 + 8 * static_cast<std::ptrdiff_t>(axis));
    }
    return bytes;
}

json collection(const ProgramRun& run)
{
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0 ? json::parse(run.out) : json::object();
}

}  // namespace

TEST(DgnconvGeoJson, PositionsInTheDesignsFrameWithWhatTheElementSays)
{
    TempFolder folder;
    const auto design = folder.write("site.dgn", threeDPlan());
    const json master = collection(dgnconv({"dump", "--geojson", design.string()}));
    EXPECT_EQ(master["name"], "site");
    EXPECT_EQ(master["crs"]["properties"]["name"], "LOCAL_CS[\"design plane, master units (M)\",UNIT[\"unknown\",1]]");
    ASSERT_EQ(master["features"].size(), 2u);
    const json& line = master["features"][0];
    EXPECT_EQ(line["geometry"], (json{{"type", "LineString"}, {"coordinates", {{1, 2, 1}, {2, 2, 1}}}}));
    EXPECT_EQ(line["properties"], (json{{"Layer", "level 4"}, {"level", 4}, {"kind", "line"}, {"type", 3},
                                        {"colour", 3}, {"weight", 9}, {"style", 3}, {"rgb", "#ff0000"},
                                        {"OGR_STYLE", "PEN(c:#ff0000,w:3px,id:\"ogr-pen-2\")"}}));
    const json& text = master["features"][1];
    EXPECT_EQ(text["geometry"]["coordinates"], (json{0, 0, 0}));
    EXPECT_EQ(text["properties"]["text"], "TREE");
    EXPECT_EQ(text["properties"]["level"], 9);
    // Sizes in master units, in the label too, as GDAL's ground units: 3000 design units high.
    const double height = text["properties"]["height"];
    EXPECT_EQ(height, 3.0);
    EXPECT_EQ(text["properties"]["width"], 1.5);
    EXPECT_EQ(text["properties"]["OGR_STYLE"], "LABEL(f:\"Arial\",t:\"TREE\",s:3g,w:50,c:#0000ff,p:10)");

    const json stored = collection(dgnconv({"dump", "--geojson", "--units", "design", design.string()}));
    EXPECT_EQ(stored["features"][0]["geometry"]["coordinates"], (json{{1500, 2000, 1100}, {2500, 2000, 1100}}));
    EXPECT_EQ(stored["features"][1]["properties"]["height"], height * 1000);
    EXPECT_EQ(stored["crs"]["properties"]["name"], "LOCAL_CS[\"design plane, design units\",UNIT[\"unknown\",1]]");

    const json epsg = collection(dgnconv({"dump", "--geojson", "--crs", "EPSG:2263", design.string()}));
    EXPECT_EQ(epsg["crs"], (json{{"type", "name"}, {"properties", {{"name", "urn:ogc:def:crs:EPSG::2263"}}}}));
    const json plain = collection(dgnconv({"dump", "--geojson", "--crs", "none", design.string()}));
    EXPECT_FALSE(plain.contains("crs"));
    EXPECT_EQ(plain["features"], master["features"]);
}

// Where collections go, as render's pictures do: standard output, a named file, a folder that
// keeps the names (each collection named by its path there).
TEST(DgnconvGeoJson, CollectionsGoWhereRendersPicturesGo)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    std::filesystem::create_directories(folder / "more");
    const auto site = folder.write("more/site.dgn", threeDPlan());

    const ProgramRun named = dgnconv({"dump", "--geojson", blocks.string(), "-o", (folder / "b.geojson").string()});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, blocks.string() + " -> " + (folder / "b.geojson").string() + " (3 features)\n");
    const json one = json::parse(readWhole(folder / "b.geojson"));
    EXPECT_EQ(one["name"], "blocks");
    EXPECT_EQ(one["features"].size(), 3u);

    const ProgramRun batch = dgnconv({"dump", "--geojson", "-r", folder.path().string(), "-o",
                                      (folder / "out").string(), "-q", "-j", "2"});
    ASSERT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.out, "");
    EXPECT_EQ(json::parse(readWhole(folder / "out/blocks.geojson"))["name"], "blocks");
    const json nested = json::parse(readWhole(folder / "out/more/site.geojson"));
    EXPECT_EQ(nested["name"], "more/site");
    EXPECT_EQ(nested["features"].size(), 2u);

    // Kept when up to date, as render keeps pictures.
    const ProgramRun again = dgnconv({"dump", "--geojson", "-r", folder.path().string(), "-o",
                                      (folder / "out").string(), "--skip-existing"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("2 skipped"), std::string::npos) << again.err;
    (void)site;
}

// A design that cannot be read at all writes no collection, says why, and the batch goes on;
// a damaged one gives the collection of what came before the damage, marked partial; what the
// command line gets wrong is refused before any work.
TEST(DgnconvGeoJson, FailuresAndMistakes)
{
    TempFolder folder;
    const auto cut = folder.write("cut.dgn", designs::cutOff());
    const auto start = folder.write("start.dgn", designs::cutAtItsStart());
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const ProgramRun run = dgnconv({"dump", "--geojson", cut.string(), start.string(), blocks.string(),
                                    "-o", (folder / "out").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(cut.string() + ": " + designs::cutOffPartial() + "\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(start.string() + ": damaged at byte 36: "), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder / "out/blocks.geojson"));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"blocks.geojson", "cut.geojson"}))
        << "no collection of the unreadable design, no temporary";
    EXPECT_NE(readWhole(folder / "out/cut.geojson").find("\"features\""), std::string::npos);

    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } mistakes[] = {
        {{"dump", "--geojson", blocks.string(), cut.string()}, "give one file"},
        {{"dump", "--geojson", blocks.string(), "-o", (folder / "b.png").string()}, "must end in .geojson"},
        {{"dump", blocks.string(), "-o", (folder / "b.geojson").string()}, "requires --geojson"},
        {{"dump", "--geojson", "--json", blocks.string()}, "excludes"},
        {{"dump", "--geojson", "--crs", "EPSG:x", blocks.string()}, "expected EPSG:n"},
        {{"render", blocks.string(), "-o", (folder / "b.geojson").string()}, "must end in .png, .svg or .pdf"},
    };
    for (const auto& mistake : mistakes) {
        const ProgramRun refused = dgnconv(mistake.arguments);
        EXPECT_EQ(refused.status, 2) << mistake.said;
        EXPECT_NE(refused.err.find(mistake.said), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "b.geojson"));
}
