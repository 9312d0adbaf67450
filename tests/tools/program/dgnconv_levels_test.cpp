// A design's levels through dgnconv: listed by info, given for each object by dump, chosen or
// left out of a picture by render; and white drawn on a light page.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tests/tools/designs.h"
#include "tests/tools/png_reader.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

using nlohmann::json;

namespace {

// These are compared exactly, which works because the pictures here are made with --no-antialias;
// blended edges would match none of them. Black is also the background render uses when none is
// given.
constexpr Rgb kRedPixel{255, 0, 0};
constexpr Rgb kGreenPixel{0, 255, 0};
constexpr Rgb kWhitePixel{255, 255, 255};
constexpr Rgb kBlackPixel{0, 0, 0};

// In the default colour table (no colour-table element): 0 white, 2 green, 3 red. Two red
// objects on level 12, a green line on level 40, a white line on level 0; 2000 x 1000.
dgnbuild::Bytes threeLevels()
{
    dgnbuild::Builder design;
    design.signature()
        .line({0, 0}, {2000, 0}, {.level = 12, .symbology = {.weight = 3, .colour = 3}})
        .line({0, 1000}, {2000, 1000}, {.level = 40, .symbology = {.weight = 3, .colour = 2}})
        .lineString({{0, 500}, {1000, 600}, {2000, 500}},
                    {.level = 12, .symbology = {.weight = 3, .colour = 3}})
        .line({0, 250}, {2000, 250}, {.level = 0, .symbology = {.weight = 3, .colour = 0}})
        .endOfDesign();
    return design.bytes();
}

int count(const PngImage& image, Rgb colour)
{
    return static_cast<int>(std::count(image.pixels.begin(), image.pixels.end(), colour));
}

// Gives each test its own folder with the design in it, and a way to get a rendered picture back
// as pixels. The tests compare such pictures with each other, which works because all are made at
// the same size.
class DgnconvLevels : public testing::Test {
protected:

    // The PNG that render makes with these options, 200 x 100, without anti-aliasing.
    PngImage render(std::vector<std::string> options, std::string* err = nullptr)
    {
        // Each call writes to the same path. The pixels are read into memory before returning, so
        // a picture from an earlier call stays usable after the next one.
        const auto png = folder_ / "picture.png";
        std::vector<std::string> arguments{"render", design_.string(), "-o", png.string(),
                                           "--size", "200x200", "--no-antialias"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramRun run = dgnconv(arguments);
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(run.status, 0) << run.err;
        if (err != nullptr)
            *err = run.err;
        auto image = readPng(png);
        EXPECT_TRUE(image);
        // If the picture could not be read, the test goes on with an empty one, already marked as
        // failed by the check above.
        return image.value_or(PngImage{});
    }

    // Has to be declared before design_: members are initialised in the order of declaration, and
    // design_ is written into this folder.
    TempFolder folder_;
    std::filesystem::path design_ = folder_.write("levels.dgn", threeLevels());
};

TEST_F(DgnconvLevels, InfoListsTheLevelsInUseWithTheirObjects)
{
    const ProgramRun text = dgnconv({"info", design_.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    // Levels are listed in ascending order with the number of objects in brackets, and 1 + 2 + 1
    // makes the 4 objects of the line above.
    EXPECT_NE(text.out.find("\n  objects     4: 3 lines, 1 polyline\n"
                            "  levels      3: 0 (1), 12 (2), 40 (1)\n"),
              std::string::npos)
        << text.out;
    const ProgramRun asJson = dgnconv({"info", "--json", design_.string()});
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    EXPECT_EQ(json::parse(asJson.out)["levels"],
              (json{{{"level", 0}, {"objects", 1}}, {{"level", 12}, {"objects", 2}},
                    {{"level", 40}, {"objects", 1}}}));

    // A design without objects uses no level.
    dgnbuild::Builder empty;
    // The only line is marked deleted, so it counts neither as an object nor for level 7.
    empty.signature().line({0, 0}, {1, 1}, {.level = 7, .deleted = true}).endOfDesign();
    const auto none = folder_.write("empty.dgn", empty.bytes());
    EXPECT_NE(dgnconv({"info", none.string()}).out.find("  levels      none (no objects)\n"),
              std::string::npos);
    // The JSON keeps the key with an empty array, so a script can loop over it without a special
    // case.
    EXPECT_EQ(json::parse(dgnconv({"info", "--json", none.string()}).out)["levels"], json::array());
}

TEST_F(DgnconvLevels, DumpGivesEachObjectsLevel)
{
    const ProgramRun text = dgnconv({"dump", design_.string()});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto lines = linesOf(text.out);
    ASSERT_EQ(lines.size(), 4u);
    // rfind with position 0 can only match at the start of the line, so this checks the prefix and
    // leaves the rest of the line open.
    for (const auto& [line, level] : {std::pair{0, "line level=12 "}, std::pair{1, "line level=40 "},
                                      std::pair{2, "polyline level=12 "}, std::pair{3, "line level=0 "}})
        EXPECT_EQ(lines[line].rfind(level, 0), 0u) << lines[line];

    const ProgramRun asJson = dgnconv({"dump", "--json", design_.string()});
    ASSERT_EQ(asJson.status, 0) << asJson.err;
    std::vector<int> levels;
    for (const std::string& line : linesOf(asJson.out)) {
        const json object = json::parse(line);
        EXPECT_FALSE(object.contains("layer")) << line;
        levels.push_back(object["level"]);
    }
    // The levels come in the order of the objects in the design, not sorted as info lists them.
    EXPECT_EQ(levels, (std::vector<int>{12, 40, 12, 0}));
}

TEST_F(DgnconvLevels, RenderPaintsTheLevelsChosenWhereTheWholeDrawingPutsThem)
{
    const PngImage all = render({});
    // All three colours must be in the whole picture, or the checks for their absence further down
    // would pass without showing anything.
    ASSERT_GT(count(all, kRedPixel), 0);
    ASSERT_GT(count(all, kGreenPixel), 0);
    ASSERT_GT(count(all, kWhitePixel), 0);
    const auto onlyRed = [&](const PngImage& image) {
        // Every red pixel where it was in the whole picture, nothing of the other levels.
        EXPECT_EQ(count(image, kGreenPixel), 0);
        EXPECT_EQ(count(image, kWhitePixel), 0);
        // Position matters as well as number: the picture must stay fitted to the whole drawing.
        // Level 12 alone spans 2000 x 600, and fitted to that it would come out 200 x 60 with its
        // lines moved.
        for (std::size_t i = 0; i < all.pixels.size(); ++i)
            if (all.pixels[i] == kRedPixel)
                ASSERT_EQ(image.pixels[i], kRedPixel) << "pixel " << i;
        // Every red pixel is already known to be kept, so equal counts mean that no further red
        // has been added.
        EXPECT_EQ(count(image, kRedPixel), count(all, kRedPixel));
    };
    struct Case {
        std::vector<std::string> options;
    };
    // Five ways to leave level 12 alone among the levels in use, 0, 12 and 40. The last one gives
    // both options: 12 and 40 are chosen, then 40 is hidden, so hiding wins over choosing.
    for (const Case& c : {Case{{"--levels", "12"}}, Case{{"--levels", "10-20"}},
                          Case{{"--hide-levels", "0,40"}}, Case{{"--hide-levels", "0-11,13-63"}},
                          Case{{"--levels", "12,40", "--hide-levels", "40"}}}) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::string err;
        onlyRed(render(c.options, &err));
        // A choice that still shows something gives no warning.
        EXPECT_EQ(err, "");
    }

    // The same levels leave the same objects out of an SVG page.
    const auto svg = folder_ / "picture.svg";
    ASSERT_EQ(dgnconv({"render", design_.string(), "-o", svg.string(), "--levels", "40"}).status, 0);
    const std::string page = readWhole(svg);
    EXPECT_NE(page.find("rgb(0%,100%,0%)"), std::string::npos);
    EXPECT_EQ(page.find("rgb(100%,0%,0%)"), std::string::npos);
}

TEST_F(DgnconvLevels, LevelsThatHoldNothingWarnAsAWindowThatShowsNothingDoes)
{
    // None of these shows a level in use: 1-11,63 passes between 0, 12 and 40, and the last hides
    // the one level it chooses. The first list spells out its type because the loop takes the type
    // of its elements from there.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--levels", "1-11,63"}, {"--hide-levels", "0-63"},
          {"--levels", "40", "--hide-levels", "40"}}) {
        std::string err;
        const PngImage blank = render(options, &err);
        // The picture is still made and the run succeeds, but it is background from edge to edge.
        EXPECT_EQ(count(blank, kBlackPixel), static_cast<int>(blank.pixels.size()));
        EXPECT_EQ(err, design_.string() + ": warning: the levels shown (--levels, --hide-levels) "
                                          "hold nothing of the drawing, whose objects are on "
                                          "levels 0, 12, 40\n");
    }
}

TEST_F(DgnconvLevels, ALevelListThatIsNoneIsAMistakeOnTheCommandLine)
{
    // Among these are numbers outside 0 to 63, a range that runs backwards, ranges with an end
    // missing or one too many, a fraction, and a trailing space, which is not trimmed.
    for (const char* list : {"64", "-1", "3-1", "", "a", "1,,2", "1-", "2-3-4", "1.5", "12 "}) {
        for (const char* option : {"--levels", "--hide-levels"}) {
            const ProgramRun run = dgnconv({"render", design_.string(), "-o",
                                            (folder_ / "x.png").string(), option, list});
            // Status 2 marks a mistake in the command itself, apart from the 1 of a conversion
            // that failed.
            EXPECT_EQ(run.status, 2) << option << " " << list;
            EXPECT_NE(run.err.find("expected levels 0 to 63 and ranges of them"), std::string::npos)
                << option << " '" << list << "': " << run.err;
        }
    }
    // One check after all the runs is enough, as they share the output path and a picture written
    // by one of them would still be there.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "x.png"));
}

TEST_F(DgnconvLevels, WhiteIsDrawnBlackOnALightPageUnlessTheStoredColoursAreAsked)
{
    // The white line (level 0) alone: where it lies on white, and on black.
    const PngImage onWhite = render({"--levels", "0", "--background", "white"});
    const PngImage stored = render({"--levels", "0", "--background", "white", "--stored-colours"});
    const PngImage onBlack = render({"--levels", "0"});
    const PngImage onGrey = render({"--levels", "0", "--background", "#c8c8c8"});
    // The white line on black is the measure: on a white page the same number of pixels must turn
    // black.
    const int line = count(onBlack, kWhitePixel);
    ASSERT_GT(line, 0);
    EXPECT_EQ(count(onWhite, kBlackPixel), line);
    EXPECT_EQ(count(stored, kBlackPixel), 0);
    // With the stored colours white lies on white, so the whole picture is one colour and the line
    // cannot be seen.
    EXPECT_EQ(count(stored, kWhitePixel), static_cast<int>(stored.pixels.size()));
    EXPECT_EQ(count(onGrey, kWhitePixel), line) << "white stands out on a mid grey";

    // The other colours keep theirs on white.
    const PngImage all = render({"--background", "white"});
    // Only white is exchanged on a light page; red covers as many pixels as it does on black.
    EXPECT_EQ(count(all, kRedPixel), count(render({}), kRedPixel));
    EXPECT_GT(count(all, kGreenPixel), 0);

    // Pages alike; a page without background keeps white as it is.
    const auto svg = folder_ / "white.svg";
    ASSERT_EQ(dgnconv({"render", design_.string(), "-o", svg.string(), "--background", "white",
                       "--levels", "0"})
                  .status,
              0);
    EXPECT_NE(readWhole(svg).find("stroke:rgb(0%,0%,0%)"), std::string::npos);
    // Writes over the SVG of the step before, so the white stroke found next can only come from
    // this run.
    ASSERT_EQ(dgnconv({"render", design_.string(), "-o", svg.string(), "--background", "none",
                       "--levels", "0"})
                  .status,
              0);
    EXPECT_NE(readWhole(svg).find("stroke:rgb(100%,100%,100%)"), std::string::npos);
}

TEST(DgnconvLevelsReal, TheSheetsWhiteBorderAndArrowsShowOnPaper)
{
    REQUIRE_DESIGNS();
    TempFolder folder;
    const auto sheet = designs::real("samp27.dgn");
    const ProgramRun info = dgnconv({"info", "--json", sheet});
    ASSERT_EQ(info.status, 0) << info.err;
    // GDAL's Level field counts the sheet's elements alike.
    EXPECT_EQ(json::parse(info.out)["levels"],
              (json{{{"level", 2}, {"objects", 58}}, {{"level", 3}, {"objects", 248}},
                    {{"level", 14}, {"objects", 480}}, {{"level", 18}, {"objects", 5}},
                    {{"level", 60}, {"objects", 16}}, {{"level", 61}, {"objects", 2}},
                    {{"level", 63}, {"objects", 10}}}));

    const auto black = folder / "black.png";
    const auto white = folder / "white.png";
    // The two runs differ in nothing but the background, so the same index means the same place in
    // both pictures.
    for (const auto& [out, background] : {std::pair{black, "black"}, std::pair{white, "white"}})
        ASSERT_EQ(dgnconv({"render", sheet, "-o", out, "--size", "800x800", "--no-antialias",
                           "--background", background})
                      .status,
                  0);
    const auto onBlack = readPng(black);
    const auto onWhite = readPng(white);
    ASSERT_TRUE(onBlack && onWhite);
    // The sheet's white border and arrowheads are black on white, pixel for pixel.
    const int drawnWhite = count(*onBlack, kWhitePixel);
    // Also keeps the comparison at the end from passing on a sheet with hardly any white in it.
    EXPECT_GT(drawnWhite, 1000);
    int turnedBlack = 0;
    for (std::size_t i = 0; i < onBlack->pixels.size(); ++i)
        turnedBlack += onBlack->pixels[i] == kWhitePixel && onWhite->pixels[i] == kBlackPixel;
    // Nine tenths leaves room for a few pixels that differ. Multiplying first keeps the integer
    // division from losing more than a fraction: 1001 gives 9009 / 10 = 900.
    EXPECT_GT(turnedBlack, drawnWhite * 9 / 10);
}

}  // namespace
