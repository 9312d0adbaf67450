// `dgnconv render` run as a person runs it: PNG pictures read back with libpng, SVG and PDF
// pages checked by their own tools, batches with bad files among good ones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/tools/designs.h"
#include "tests/tools/png_reader.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The tests compare these with picked pixels by exact equality, so the points they pick lie inside
// a filled block or in plain background, away from edges that antialiasing may blend.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The shell's `command -v` ends with 0 only when it finds the tool, so a machine without it skips
// the checks that need it and the rest of the test still counts. The name goes into the shell
// command unquoted: pass a plain word.
bool toolAvailable(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::size_t distinctColours(const PngImage& image)
{
    std::set<uint32_t> colours;
    // Packs the three channels into one number so that a set can hold it: red 255, green 0, blue 0
    // becomes 0xFF0000. Equal colours fall together and the set's size is the answer.
    for (const Rgb& pixel : image.pixels)
        colours.insert(pixel.red << 16 | pixel.green << 8 | pixel.blue);
    return colours.size();
}

// The value of a "Name:   value" line of a tool's report.
std::string field(const std::string& report, const std::string& name)
{
    // The name must stand at the very start of the line with its colon right after it, so asking
    // for "Pages" does not pick up the "Page size" line.
    for (const std::string& line : linesOf(report))
        if (line.rfind(name + ":", 0) == 0) {
            // The search starts just past the colon: for "Pages:   1" that is index 6, and the
            // value is "1". A line with nothing but spaces there gives an empty string.
            const std::size_t value = line.find_first_not_of(' ', name.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    // A missing line gives an empty string too, so a caller's comparison fails and shows the
    // report instead of the test stopping here.
    return "";
}

// An SVG page with cairo's surface numbers taken out: cairo numbers the surfaces of a process
// one after another, so a page's numbers tell how many pages its worker made before it.
std::string withoutSurfaceNumbers(std::string page)
{
    // "surface12" becomes "surface". The search goes on from behind the word it has just handled,
    // so the loop moves forward even where no digit follows and nothing is erased.
    for (std::size_t at = 0; (at = page.find("surface", at)) != std::string::npos;) {
        at += 7;
        std::size_t end = at;
        // The cast is needed because isdigit is undefined for negative values, and a plain char
        // can be negative; the bytes of PNG files pass through here as well.
        while (end < page.size() && std::isdigit(static_cast<unsigned char>(page[end])))
            ++end;
        page.erase(at, end - at);
    }
    return page;
}

}  // namespace

// The design measures 1000 x 500, so a box of 200 x 200 allows a scale of min(200/1000, 200/500) =
// 0.2 and the picture is 200 x 100, not the size asked for.
TEST(DgnconvRender, APngOfTheFittedSizeWithTheDrawingWhereItBelongs)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const auto png = folder / "pictures" / "blocks.png";  // the folder is made
    const ProgramRun run = dgnconv({"render", blocks, "-o", png, "--size", "200x200"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, blocks.string() + " -> " + png.string() + " (200 x 100)\n");
    EXPECT_EQ(run.err, "") << "no progress bar when standard error is no terminal";

    const auto image = readPng(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 200u);
    EXPECT_EQ(image->height, 100u);
    // Red over blue on the left, green on the right: the top row came first.
    EXPECT_EQ(image->at(50, 25), kRed);
    // The sample points are the middles of the blocks: columns 50 and 150 halve the two 100-pixel
    // sides, rows 25 and 75 halve the upper and lower 50 rows. Outlines and rounding at the edges
    // cannot reach them.
    EXPECT_EQ(image->at(50, 75), kBlue);
    EXPECT_EQ(image->at(150, 25), kGreen);
    EXPECT_EQ(image->at(150, 75), kGreen);
    // Beside the input there is only the folder made for the picture, so no temporary output was
    // left at this level.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"blocks.dgn", "pictures"}));
}

TEST(DgnconvRender, AnExactSizeShowsTheBackgroundAroundTheDrawing)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    // The first case gives no option at all and so pins the default background, black.
    const struct {
        std::vector<std::string> options;
        Rgb around;
    } cases[] = {
        {{}, kBlack},
        {{"--background", "white"}, kWhite},
        {{"--background", "#123456"}, Rgb{0x12, 0x34, 0x56}},
    };
    for (const auto& c : cases) {
        const auto png = folder / "exact.png";
        // --exact is what keeps the picture at 200 x 200 here; without it the same box gives 200 x
        // 100. The case's own options are appended after it.
        std::vector<std::string> arguments{"render", blocks, "-o", png, "--size", "200x200", "--exact"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProgramRun run = dgnconv(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto image = readPng(png);
        ASSERT_TRUE(image);
        // The size is asserted, not just expected, because the points below are worked out for 200
        // x 200.
        ASSERT_EQ(image->width, 200u);
        ASSERT_EQ(image->height, 200u);
        // The 2:1 drawing is centred: rows 50 to 149 hold it, the rest is background.
        EXPECT_EQ(image->at(100, 10), c.around);
        EXPECT_EQ(image->at(100, 190), c.around);
        // The drawing starts at row 50, so row 75 is its row 25 (red) and row 125 its row 75
        // (blue), the same points as in the fitted picture.
        EXPECT_EQ(image->at(50, 75), kRed);
        EXPECT_EQ(image->at(50, 125), kBlue);
        EXPECT_EQ(image->at(150, 100), kGreen);
    }
}

TEST(DgnconvRender, WithoutAntialiasingOnlyTheDrawingsOwnColoursAppear)
{
    TempFolder folder;
    const auto plan = folder.write("site-plan.dgn", dgnbuild::sitePlan());
    const auto smooth = folder / "smooth.png";
    const auto sharp = folder / "sharp.png";
    // The two runs differ in --no-antialias alone, so a difference in the number of colours comes
    // from that option.
    ASSERT_EQ(dgnconv({"render", plan, "-o", smooth, "--size", "400x400"}).status, 0);
    ASSERT_EQ(dgnconv({"render", plan, "-o", sharp, "--size", "400x400", "--no-antialias"}).status, 0);
    const auto smoothImage = readPng(smooth);
    const auto sharpImage = readPng(sharp);
    ASSERT_TRUE(smoothImage && sharpImage);
    // Eight colours of the plan's palette and the black fill; anti-aliased edges blend them.
    EXPECT_LE(distinctColours(*sharpImage), 10u);
    // This is the counterpart of the limit above: if smoothing were never on, the sharp picture
    // would pass its limit without the option having done anything.
    EXPECT_GT(distinctColours(*smoothImage), 20u);
}

TEST(DgnconvRender, TheSamplesAndTheExampleRenderToPictures)
{
    REQUIRE_SAMPLES();
    TempFolder folder;
    // With several inputs -o names a folder, and a picture takes its design's name with the ending
    // changed: out.dgn becomes out/out.png.
    const auto out = folder / "out";
    const ProgramRun run = dgnconv({"render", designs::sample("out.dgn"), designs::sample("e4.dgn"),
                                    DGN_EXAMPLE_FILE, "-o", out, "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "quiet";
    for (const char* name : {"out.png", "e4.png", "site-plan.png"}) {
        const auto image = readPng(out / name);
        ASSERT_TRUE(image) << name;
        // No --size is given, so this pins the default box of 1024 x 1024: a fitted picture
        // reaches it in at least one direction.
        EXPECT_TRUE(image->width == 1024 || image->height == 1024) << name;
        EXPECT_GT(distinctColours(*image), 1u) << name << " is not blank";
    }
    // Every object of out.dgn is red.
    const auto image = readPng(out / "out.png");
    // Counts pixels with some red and no green or blue. Red blended into the black background at
    // an antialiased edge, such as (128, 0, 0), still counts.
    std::size_t red = 0;
    for (const Rgb& pixel : image->pixels)
        red += pixel.red > 0 && pixel.green == 0 && pixel.blue == 0;
    EXPECT_GT(red, 100u);
}

TEST(DgnconvRender, SvgAndPdfPagesOfTheFittedSize)
{
    TempFolder folder;
    const auto plan = folder.write("site-plan.dgn", dgnbuild::sitePlan());
    const auto svg = folder / "plan.svg";
    // The ending alone chooses the format, and its capitals must not matter.
    const auto pdf = folder / "plan.PDF";
    ASSERT_EQ(dgnconv({"render", plan, "-o", svg, "--size", "600x600"}).status, 0);
    ASSERT_EQ(dgnconv({"render", plan, "-o", pdf, "--size", "600x600", "--background", "white"}).status, 0);
    // The expected size comes from info, asked with the same --size, so the test also holds the
    // two commands to one answer and needs no numbers of its own.
    const nlohmann::json info =
        nlohmann::json::parse(dgnconv({"info", "--json", "--size", "600x600", plan}).out);
    const int width = info["width"];
    const int height = info["height"];

    const std::string page = readWhole(svg);
    ASSERT_EQ(page.rfind("<?xml", 0), 0u) << page.substr(0, 80);
    EXPECT_NE(page.find("<svg"), std::string::npos);
    // One pixel of the fitted size is one point on the page, so a width of 600 is written as
    // width="600pt".
    EXPECT_NE(page.find("width=\"" + std::to_string(width) + "pt\""), std::string::npos);
    EXPECT_NE(page.find("height=\"" + std::to_string(height) + "pt\""), std::string::npos);
    // xmllint checks that the page is well-formed XML, which the searches above cannot tell. `env`
    // finds the tool on the PATH.
    if (toolAvailable("xmllint")) {
        const ProgramRun lint = runProgram("/usr/bin/env", {"xmllint", "--noout", svg});
        EXPECT_EQ(lint.status, 0) << lint.err;
    }

    const std::string document = readWhole(pdf);
    ASSERT_EQ(document.rfind("%PDF-", 0), 0u);
    EXPECT_NE(document.find("startxref"), std::string::npos);
    // The search begins 8 bytes before the end, so the marker has to be the last thing in the
    // document, with room for a line end. A document cut short fails here.
    EXPECT_NE(document.find("%%EOF", document.size() - 8), std::string::npos);
    if (toolAvailable("pdfinfo")) {
        const ProgramRun pages = runProgram("/usr/bin/env", {"pdfinfo", pdf});
        ASSERT_EQ(pages.status, 0) << pages.err;
        EXPECT_EQ(field(pages.out, "Pages"), "1") << pages.out;
        // The whole rest of the line is compared, so the page must measure whole points, the same
        // numbers as info gave.
        EXPECT_EQ(field(pages.out, "Page size"),
                  std::to_string(width) + " x " + std::to_string(height) + " pts")
            << pages.out;
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"plan.PDF", "plan.svg", "site-plan.dgn"}));
}

// Six inputs, of which three give a picture: the two good designs and the damaged one. The
// messages must come in the order of the command line, with one job as with four.
TEST(DgnconvRender, ABadFileIsNamedAndTheOthersAreStillConverted)
{
    TempFolder folder;
    const auto first = folder.write("first.dgn", designs::blocks());
    const auto notes = folder.write("notes.dgn", std::string("a page of notes\n"));
    const auto cut = folder.write("cut.dgn", designs::cutOff());
    const auto plan = folder.write("plan.dgn", designs::version8());
    const auto last = folder.write("last.dgn", dgnbuild::sitePlan());
    const auto missing = folder / "missing.dgn";
    const auto out = folder / "out";
    for (const char* jobs : {"1", "4"}) {
        // Without this the pictures of the first round would still lie there and could pass for
        // those of the second.
        fs::remove_all(out);
        const ProgramRun run = dgnconv({"render", first, notes, cut, missing, plan, last, "-o", out, "-j", jobs});
        // One failed input is enough for status 1, although the other designs are converted.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(withoutSummary(run.err), notes.string() + ": not a DGN design file (-9)\n" +
                               cut.string() + ": " + designs::cutOffPartial() + "\n" +
                               missing.string() + ": cannot be opened: No such file or directory (-14)\n" +
                               plan.string() + ": a DGN version 8 file, which this filter does not read (-9)\n")
            << jobs << " jobs";
        // A result line is printed for first.dgn, cut.dgn and last.dgn: the damaged design is
        // reported on both streams, as a picture made and as an error.
        EXPECT_EQ(linesOf(run.out).size(), 3u) << run.out;
        // Only the good files and the damaged one (what came before its damage) have
        // pictures, and no half-written file is left.
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(out))
            written.push_back(entry.path().filename().string());
        // A directory iterator gives names in no particular order, so they are sorted before the
        // comparison.
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"cut.png", "first.png", "last.png"}));
        EXPECT_TRUE(readPng(out / "cut.png"));
        EXPECT_TRUE(readPng(out / "first.png"));
        EXPECT_TRUE(readPng(out / "last.png"));
    }
}

TEST(DgnconvRender, ManyJobsGiveTheSameOutputsAsOne)
{
    TempFolder folder;
    std::vector<std::string> files;
    // Design i holds i + 1 lines, so the designs differ and pictures swapped between jobs would
    // show. For i = 2 the lines end at (1200, 500), (1200, 450) and (1200, 400), in colours 1 to
    // 3.
    for (int i = 0; i < 8; ++i) {
        dgnbuild::Builder design;
        design.signature();
        for (int j = 0; j <= i; ++j)
            design.line({0, j * 100}, {1000 + i * 100, 500 - j * 50}, {.symbology = {.colour = j + 1}});
        design.endOfDesign();
        files.push_back(folder.write("design-" + std::to_string(i) + ".dgn", design.bytes()));
    }
    files.push_back(folder.write("site-plan.dgn", dgnbuild::sitePlan()));
    // The damaged design makes the runs end with status 1 and a message, so errors are compared
    // between the job counts too.
    files.push_back(folder.write("broken.dgn", designs::cutOff()));

    auto renderWith = [&](const std::string& jobs, const std::string& format) {
        std::vector<std::string> arguments{"render"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        // A folder for each pair of format and job count keeps a run from overwriting or
        // inheriting the outputs of another.
        const auto out = folder / (format + "-" + jobs);
        arguments.insert(arguments.end(), {"-o", out, "--format", format, "--size", "300x300", "-j", jobs});
        ProgramRun run = dgnconv(arguments);
        run.err = withoutSummary(run.err);
        // Keyed by file name, so the order in which the folder is listed, or in which the jobs
        // finish, plays no part in the comparison.
        std::map<std::string, std::string> outputs;
        for (const auto& entry : fs::directory_iterator(out))
            outputs[entry.path().filename().string()] = withoutSurfaceNumbers(readWhole(entry.path()));
        // The messages name the folder, which differs between the runs.
        for (std::string* text : {&run.out, &run.err})
            for (std::size_t at; (at = text->find(out.string())) != std::string::npos;)
                text->replace(at, out.string().size(), "OUT");
        // Everything a caller can see of a run goes into one tuple, so a single comparison covers
        // the status, both streams and the bytes of the outputs.
        return std::make_tuple(run.status, run.out, run.err, outputs);
    };
    for (const char* format : {"png", "svg"}) {
        const auto one = renderWith("1", format);
        const auto four = renderWith("4", format);
        // Status and number of files are checked on their own because equality alone would also
        // hold for two runs that failed in the same way.
        EXPECT_EQ(std::get<0>(one), 1);
        EXPECT_EQ(std::get<3>(one).size(), 10u)
            << "eight designs, the plan and what the damaged design holds";
        EXPECT_EQ(one, four) << format;
    }
}

TEST(DgnconvRender, ToStandardOutputInTheFormatAsked)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    // "-" sends the picture itself to standard output. With no file ending to go by and no
    // --format, it is a PNG.
    const ProgramRun png = dgnconv({"render", blocks, "-o", "-", "--size", "200x200"});
    ASSERT_EQ(png.status, 0) << png.err;
    EXPECT_EQ(png.err, "");
    // The captured bytes are put into a file because the reader takes a path.
    const auto file = folder.write("from-stdout.png", png.out);
    const auto image = readPng(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 200u);
    EXPECT_EQ(image->height, 100u);
    EXPECT_EQ(image->at(150, 25), kGreen);
    // The lambda renders the same design into a file and hands back its path. Equal bytes also
    // prove that no result line such as "a -> b" was mixed into the picture on standard output.
    EXPECT_EQ(readWhole(file), readWhole([&] {
                  dgnconv({"render", blocks, "-o", folder / "file.png", "--size", "200x200"});
                  return folder / "file.png";
              }()))
        << "the same picture as into a file";

    const ProgramRun svg = dgnconv({"render", blocks, "-o", "-", "--format", "svg"});
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_EQ(svg.out.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.out.find("</svg>"), std::string::npos);
    // No file named "-" and no temporary output may appear.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"blocks.dgn", "file.png", "from-stdout.png"}));
}

TEST(DgnconvRender, AWindowShowsThatPartOnlyFittedToTheSize)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    // The right half of the 1000 x 500 design is the green block alone: a square.
    const auto png = folder / "window.png";
    // The window is given as two opposite corners in design units, here 500 x 500. The box 200 x
    // 300 allows min(200/500, 300/500) = 0.4, hence a picture of 200 x 200.
    const ProgramRun run = dgnconv({"render", blocks, "-o", png, "--size", "200x300", "--window", "500,0,1000,500"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = readPng(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 200u);
    EXPECT_EQ(image->height, 200u);
    // Inside the edge pixels, where the blocks' shared outline at x = 500 is drawn.
    for (uint32_t y = 1; y + 1 < image->height; ++y)
        for (uint32_t x = 1; x + 1 < image->width; ++x)
            ASSERT_EQ(image->at(x, y), kGreen) << x << "," << y << ": nothing of the red and blue blocks";

    // A window larger than the design: the design in its lower-left quarter, nothing beyond.
    const auto wide = folder / "wide.png";
    // The window of 2000 x 1000 is drawn at a tenth of its size, 200 x 100. The design then covers
    // columns 0 to 99 and rows 50 to 99, since y grows upwards in the design and downwards in the
    // picture.
    ASSERT_EQ(dgnconv({"render", blocks, "-o", wide, "--size", "200x200", "--window", "0,0,2000,1000"}).status, 0);
    const auto wideImage = readPng(wide);
    ASSERT_TRUE(wideImage);
    EXPECT_EQ(wideImage->height, 100u);
    // Row 60 lies in the upper half of the design's rows 50 to 99, which is red on the left;
    // column 150 below is beyond the design and shows the background.
    EXPECT_EQ(wideImage->at(25, 60), kRed);
    EXPECT_EQ(wideImage->at(75, 90), kGreen);
    EXPECT_EQ(wideImage->at(150, 25), kBlack);

    // info tells the same picture.
    const nlohmann::json info = nlohmann::json::parse(
        dgnconv({"info", "--json", blocks, "--size", "200x300", "--window", "500,0,1000,500"}).out);
    EXPECT_EQ(info["width"], 200);
    EXPECT_EQ(info["height"], 200);
}

TEST(DgnconvRender, AMarginKeepsTheDrawingOffTheEdges)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const auto png = folder / "margin.png";
    // 220 x 220 less 10 pixels each side fits the 2:1 design at 200 x 100, then the margin.
    const ProgramRun run = dgnconv({"render", blocks, "-o", png, "--size", "220x220", "--margin", "10",
                                    "--background", "white"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The margin is added back after fitting: 200 + 2 * 10 by 100 + 2 * 10.
    EXPECT_EQ(run.out, blocks.string() + " -> " + png.string() + " (220 x 120)\n");
    const auto image = readPng(png);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 220u);
    ASSERT_EQ(image->height, 120u);
    // Rows 0 and 9 are the first and last of the upper margin, 110 and 119 those of the lower one,
    // so a margin one pixel too narrow is caught. The columns below are chosen the same way.
    for (uint32_t x = 0; x < 220; ++x)
        for (uint32_t y : {0u, 9u, 110u, 119u})
            ASSERT_EQ(image->at(x, y), kWhite) << x << "," << y;
    for (uint32_t y = 0; y < 120; ++y)
        for (uint32_t x : {0u, 9u, 210u, 219u})
            ASSERT_EQ(image->at(x, y), kWhite) << x << "," << y;
    // The drawing fills columns 10 to 209 and rows 10 to 109. The first and last points sit one
    // pixel inside two opposite corners, clear of the outline but close enough to show a shifted
    // drawing.
    EXPECT_EQ(image->at(11, 11), kRed);
    EXPECT_EQ(image->at(60, 85), kBlue);
    EXPECT_EQ(image->at(208, 108), kGreen);

    const nlohmann::json info = nlohmann::json::parse(
        dgnconv({"info", "--json", blocks, "--size", "220x220", "--margin", "10"}).out);
    // info counts the margin in the size it reports.
    EXPECT_EQ(info["width"], 220);
    EXPECT_EQ(info["height"], 120);

    // No margin is today's picture, byte for byte.
    const auto none = folder / "none.png";
    const auto plain = folder / "plain.png";
    ASSERT_EQ(dgnconv({"render", blocks, "-o", none, "--margin", "0"}).status, 0);
    ASSERT_EQ(dgnconv({"render", blocks, "-o", plain}).status, 0);
    EXPECT_EQ(readWhole(none), readWhole(plain));
}

TEST(DgnconvRender, APngLevelTradesTheFilesSizeForTimeAndKeepsThePixels)
{
    TempFolder folder;
    const auto plan = folder.write("site-plan.dgn", dgnbuild::sitePlan());
    std::vector<std::optional<PngImage>> images;
    std::vector<std::uintmax_t> sizes;
    // The two ends of the range, so the difference in size is as large as it gets.
    for (const char* level : {"0", "9"}) {
        const auto out = folder / (std::string("level-") + level + ".png");
        ASSERT_EQ(dgnconv({"render", plan, "-o", out, "--png-level", level}).status, 0);
        images.push_back(readPng(out));
        sizes.push_back(fs::file_size(out));
    }
    ASSERT_TRUE(images[0] && images[1]);
    EXPECT_EQ(images[0]->pixels, images[1]->pixels);
    // Demands that the compressed file be less than a tenth of the stored one; plain fills and
    // background repeat enough for that.
    EXPECT_LT(sizes[1] * 10, sizes[0]) << "level 9 compresses, level 0 stores";
    // 10 is just past the range. Status 2 means the command line was refused, unlike status 1 for
    // a conversion that failed.
    EXPECT_EQ(dgnconv({"render", plan, "-o", folder / "x.png", "--png-level", "10"}).status, 2);
}

TEST(DgnconvRender, NoBackgroundGivesATransparentPngAndBarePages)
{
    TempFolder folder;
    const auto plan = folder.write("site-plan.dgn", dgnbuild::sitePlan());
    const auto clear = folder / "clear.png";
    const auto onBlack = folder / "black.png";
    const auto onWhite = folder / "white.png";
    ASSERT_EQ(dgnconv({"render", plan, "-o", clear, "--size", "400x400", "--background", "none"}).status, 0);
    ASSERT_EQ(dgnconv({"render", plan, "-o", onBlack, "--size", "400x400"}).status, 0);
    ASSERT_EQ(dgnconv({"render", plan, "-o", onWhite, "--size", "400x400", "--background", "white"}).status, 0);
    // Read with its alpha channel, which the comparison below needs; the two opaque pictures are
    // read as plain colours.
    const auto alpha = readPngRgba(clear);
    const auto black = readPng(onBlack);
    const auto white = readPng(onWhite);
    ASSERT_TRUE(alpha && black && white);
    EXPECT_TRUE(alpha->hasAlpha);
    // The same density as every other picture (96 pixels an inch).
    EXPECT_EQ(pngPixelsPerMetre(clear), std::optional<uint32_t>(3780));
    // 96 pixels an inch is 96 / 0.0254 = 3779.5 pixels a metre, rounded to 3780.
    EXPECT_EQ(pngPixelsPerMetre(onBlack), std::optional<uint32_t>(3780));
    // The loop below uses one pair of coordinates for all the pictures, so differing sizes have to
    // stop the test here.
    ASSERT_EQ(alpha->width, black->width);
    ASSERT_EQ(alpha->height, black->height);

    // Laid over black or over white, the transparent picture is the picture painted on it.
    int worst = 0;
    std::size_t clearPixels = 0;
    std::size_t solidPixels = 0;
    for (uint32_t y = 0; y < alpha->height; ++y)
        for (uint32_t x = 0; x < alpha->width; ++x) {
            // Four bytes a pixel and rows without padding: pixel (x, y) starts at 4 * (y * width +
            // x). The multiplication is done in size_t so that it cannot wrap at 32 bits.
            const uint8_t* p = &alpha->bytes[4 * (std::size_t(y) * alpha->width + x)];
            const int a = p[3];
            clearPixels += a == 0;
            solidPixels += a == 255;
            const Rgb b = black->at(x, y);
            const Rgb w = white->at(x, y);
            const uint8_t bs[3] = {b.red, b.green, b.blue};
            const uint8_t ws[3] = {w.red, w.green, w.blue};
            for (int c = 0; c < 3; ++c) {
                // The colours are not premultiplied, so they are weighted by alpha here, and 127
                // is added to round to the nearest. A value of 200 with alpha 128 gives 25727 /
                // 255 = 100 over black, and over white 58112 / 255 = 227.
                const int overBlack = (p[c] * a + 127) / 255;
                const int overWhite = (p[c] * a + 255 * (255 - a) + 127) / 255;
                // Keeps the largest difference over all pixels and channels, so one wrong pixel
                // cannot be hidden by many right ones.
                worst = std::max({worst, std::abs(overBlack - bs[c]), std::abs(overWhite - ws[c])});
            }
        }
    EXPECT_LE(worst, 2) << "off by rounding at most";
    // bytes.size() / 4 is the number of pixels, so more than a tenth must be fully clear and,
    // below, more than a tenth fully solid. A picture that is all one or the other fails.
    EXPECT_GT(clearPixels, alpha->bytes.size() / 4 / 10) << "the background is clear";
    EXPECT_GT(solidPixels, alpha->bytes.size() / 4 / 10) << "the filled shapes are not";

    // Pages: no page-wide black rectangle under the drawing.
    const auto bare = folder / "bare.svg";
    // The page with the default background is the control: it shows that the rectangle is written
    // in just this form, without which its absence from the bare page would prove nothing.
    const auto dark = folder / "dark.svg";
    ASSERT_EQ(dgnconv({"render", plan, "-o", bare, "--size", "400x400", "--background", "none"}).status, 0);
    ASSERT_EQ(dgnconv({"render", plan, "-o", dark, "--size", "400x400"}).status, 0);
    const std::string pageRect = "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(alpha->width) +
                                 "\" height=\"" + std::to_string(alpha->height) + "\"";
    EXPECT_NE(readWhole(dark).find(pageRect), std::string::npos);
    EXPECT_EQ(readWhole(bare).find(pageRect), std::string::npos);
    if (toolAvailable("pdftoppm")) {
        const auto pdf = folder / "bare.pdf";
        ASSERT_EQ(dgnconv({"render", plan, "-o", pdf, "--size", "400x400", "--background", "none"}).status, 0);
        // With -singlefile pdftoppm adds no page number and writes paper.png; it appends the
        // ending itself.
        ASSERT_EQ(runProgram("/usr/bin/env", {"pdftoppm", "-png", "-singlefile", pdf, folder / "paper"}).status, 0);
        const auto paper = readPng(folder / "paper.png");
        ASSERT_TRUE(paper);
        EXPECT_EQ(paper->at(0, 0), (Rgb{255, 255, 255})) << "the paper shows through the corner";
    }
}
