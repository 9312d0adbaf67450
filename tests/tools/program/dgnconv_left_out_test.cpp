// What a conversion leaves out reaches every place a person or a script looks: the file's line,
// --report and info --json; such a file still converts. A damaged design gives what came before
// the damage, marked partial in the same places, and the batch is not all converted (exit 1).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/builder/dgn_builder.h"
#include "tests/tools/designs.h"
#include "tests/tools/png_reader.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Two lines, a chain of placements nested deeper than the module draws (one placement left
// out) and a colour table of no colours (256 left at their defaults).
dgnbuild::Bytes leavesOut()
{
    dgnbuild::Builder file;
    // The colour table comes ahead of the drawn elements, and its warning is expected first in the
    // list of warnings below.
    file.signature().element(dgnbuild::kColourTable, {0, 0});
    file.line({0, 0}, {1000, 1000}).line({0, 1000}, {1000, 0});
    dgnbuild::Builder base;
    base.line({0, 0}, {10, 0});
    file.sharedCellDefinition({.name = "C0"}, base);
    // Each definition holds nothing but a placement of the one before: C1 places C0, C2 places C1,
    // and so on to C10. A definition is written before the one that places it.
    for (int k = 1; k <= 10; ++k) {
        dgnbuild::Builder link;
        link.sharedCell({.name = "C" + std::to_string(k - 1)});
        file.sharedCellDefinition({.name = "C" + std::to_string(k)}, link);
    }
    // A single placement starts the chain. Following it from C10 down to the line in C0 would pass
    // through eleven cells, more than the limit of 8, so one placement is reported as not drawn.
    file.sharedCell({.name = "C10"}).endOfDesign();
    return file.bytes();
}

// Reads output that holds one JSON value a line, keeping the order of the lines. json::parse
// throws on a line that is not JSON, which fails the test that called it.
std::vector<json> jsonLines(const std::string& text)
{
    std::vector<json> lines;
    for (const std::string& line : linesOf(text))
        lines.push_back(json::parse(line));
    return lines;
}

}  // namespace

TEST(DgnconvLeftOut, WarningsOnTheLineInTheReportAndInInfoJson)
{
    TempFolder folder;
    const auto design = folder.write("left-out.dgn", leavesOut());
    // This text stops before the byte offset, which depends on how the builder lays out the cells,
    // while the colour warning is matched to its end.
    const std::string deep = design.string() + ": warning: placements nested more than 8 deep, not drawn: 1 (at byte ";
    const std::string colours = design.string() + ": warning: colours missing from the colour table, drawn in their default colours: 256 (first at byte 36)\n";

    const ProgramRun info = dgnconv({"info", "--json", design, "--report", folder / "info.jsonl"});
    EXPECT_EQ(info.status, 0) << "content left out is no failure: " << info.err;
    EXPECT_NE(info.err.find(colours), std::string::npos) << info.err;
    EXPECT_NE(info.err.find(deep), std::string::npos) << info.err;
    const json facts = json::parse(info.out);
    EXPECT_EQ(facts["result"], 1);
    // facts is const, and [] on a const json needs a key that exists, so partial has to be written
    // as null for a whole design and not left out.
    EXPECT_TRUE(facts["partial"].is_null());
    ASSERT_EQ(facts["warnings"].size(), 2u) << facts;
    // The JSON carries the same words, count and offset as the line on standard error, so the two
    // have to be changed together.
    EXPECT_EQ(facts["warnings"][0], (json{{"kind", "colour-table-short"}, {"count", 256}, {"offset", 36},
                                         {"words", "colours missing from the colour table, drawn in their default colours"}}));
    EXPECT_EQ(facts["warnings"][1]["kind"], "placements-too-deep");
    EXPECT_EQ(facts["warnings"][1]["count"], 1);

    const ProgramRun render = dgnconv({"render", design, "-o", folder / "left-out.png", "--report",
                                       folder / "render.jsonl"});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.err.find(colours), std::string::npos) << render.err;
    // Both commands write one record for the one design. Comparing its warnings with those of info
    // --json ties the report to that output, offsets included.
    for (const char* report : {"info.jsonl", "render.jsonl"}) {
        const auto records = jsonLines(readWhole(folder / report));
        ASSERT_EQ(records.size(), 1u) << report;
        EXPECT_EQ(records[0]["outcome"], "ok") << report;
        EXPECT_EQ(records[0]["warnings"], facts["warnings"]) << report;
    }
}

TEST(DgnconvLeftOut, ADamagedDesignIsPartialEverywhere)
{
    TempFolder folder;
    const auto cut = folder.write("cut.dgn", designs::cutOff());
    const auto whole = folder.write("whole.dgn", designs::blocks());
    const auto start = folder.write("start.dgn", designs::cutAtItsStart());
    const std::string line = cut.string() + ": " + designs::cutOffPartial() + "\n";

    // The records are read by position further down: cut, whole, start. They have to come in the
    // order of the arguments, and -j 1 is part of that.
    const ProgramRun render = dgnconv({"render", cut, whole, start, "-o", folder / "out", "--report",
                                       folder / "render.jsonl", "-j", "1"});
    EXPECT_EQ(render.status, 1) << "a damaged design is not all converted";
    EXPECT_NE(render.err.find(line), std::string::npos) << render.err;
    EXPECT_NE(render.err.find("3 files: 1 converted, 1 partial (damaged), 1 failed, in "),
              std::string::npos) << render.err;
    // With several inputs -o names a folder, and each picture takes the name of its design, so
    // cut.dgn becomes out/cut.png.
    const auto picture = readPng(folder / "out/cut.png");
    ASSERT_TRUE(picture) << "the picture of what came before the damage";
    EXPECT_FALSE(fs::exists(folder / "out/start.png")) << "damaged before any object: no picture";
    const auto records = jsonLines(readWhole(folder / "render.jsonl"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["outcome"], "partial");
    EXPECT_EQ(records[0]["code"], -7);
    // The report's words leave out the "partial: " that the line on standard error begins with, as
    // the outcome already says it; it is put back here for the comparison.
    EXPECT_EQ("partial: " + records[0]["words"].get<std::string>(), designs::cutOffPartial());
    EXPECT_EQ(records[0]["objects"], designs::kCutOffObjects);
    EXPECT_GT(records[0]["bytes"].get<int64_t>(), 0);
    // The damaged files on either side of it do not change the outcome of the whole one.
    EXPECT_EQ(records[1]["outcome"], "ok");
    EXPECT_EQ(records[2]["outcome"], "failed");

    const ProgramRun info = dgnconv({"info", "--json", cut});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.err, line);
    const json facts = json::parse(info.out);
    EXPECT_EQ(facts["result"], -7);
    EXPECT_EQ(facts["partial"]["objectsBefore"], designs::kCutOffObjects);
    // substr(16) drops the words in front of the offset, and stoll reads digits up to the first
    // other character. If the wording of the cause changes in length, the 16 has to change too.
    EXPECT_EQ(facts["partial"]["damagedAt"], std::stoll(designs::cutOffCause().substr(16)));
    // The objects counted by kind must add up to the number read before the damage, so nothing is
    // counted twice or lost between the two.
    EXPECT_EQ(facts["objects"]["polygon"].get<int>() + facts["objects"]["polyline"].get<int>() +
                  facts["objects"]["line"].get<int>(),
              designs::kCutOffObjects);
    EXPECT_GT(facts["width"].get<int>(), 0);
}

// What a design asks for past the bounds is left out and told: placements that would multiply
// points without end are cut (info), and a text too large to paint is left out of the picture
// that it would have ended, the rest painted (render).
TEST(DgnconvLeftOut, WhatPassesABoundIsToldAndTheRestConverts)
{
    TempFolder folder;
    const fs::path crashers = fs::path(DGN_SOURCE_DIR) / "tests" / "crashers";

    const fs::path nested = crashers / "nested-curves.dgn";
    const ProgramRun info = dgnconv({"info", "--json", nested});
    // Reaching a bound is not damage: the exit status stays 0 and the design is not called
    // partial.
    EXPECT_EQ(info.status, 0) << info.err;
    const json facts = json::parse(info.out);
    ASSERT_EQ(facts["warnings"].size(), 1u) << facts;
    EXPECT_EQ(facts["warnings"][0]["kind"], "placements-cut-short");
    // The match ends before the count, so the test does not depend on how many placements were
    // cut.
    EXPECT_NE(info.err.find(nested.string() + ": warning: placements drawn short: the run's bound on "
                            "the elements or points drawn through placements was reached: "),
              std::string::npos) << info.err;

    const fs::path tall = crashers / "tall-text-then-line.dgn";
    const fs::path picture = folder / "tall.png";
    // The size is fixed with --exact because whether a text is too large depends on the scale of
    // the picture.
    const ProgramRun render = dgnconv({"render", tall, "--size", "1024x64", "--exact", "-o", picture,
                                       "--report", folder / "render.jsonl"});
    EXPECT_EQ(render.status, 0) << render.err;
    EXPECT_NE(render.err.find(tall.string() + ": warning: texts too large to paint at the picture's "
                              "scale, left out: 1\n"),
              std::string::npos) << render.err;
    const auto records = jsonLines(readWhole(folder / "render.jsonl"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["outcome"], "ok");
    // This warning arises while painting and names no place in the file, so its offset is null and
    // the line on standard error ends after the count.
    EXPECT_EQ(records[0]["warnings"],
              (json::array({{{"kind", "texts-too-large"}, {"count", 1}, {"offset", nullptr},
                             {"words", "texts too large to paint at the picture's scale, left out"}}})));
    const auto pixels = readPng(picture);
    ASSERT_TRUE(pixels);
    // Counts the pixels that are clearly red. The limits are loose because the picture is
    // anti-aliased, and the edges of the line may be darker than full red.
    size_t lit = 0;
    for (const Rgb& pixel : pixels->pixels)
        lit += pixel.red > 64 && pixel.green < 32 && pixel.blue < 32;
    // One full row of the picture is 1024 pixels, so more than 1000 means that the line is there
    // along its length and not as a few stray dots.
    EXPECT_GT(lit, 1000u) << "the red line after the text is painted";
}
