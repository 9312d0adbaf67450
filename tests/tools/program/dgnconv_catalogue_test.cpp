// `dgnconv catalogue` run as a person runs it: the site it writes, a second run that keeps what
// did not change, failures that leave the rest whole, hostile names, and the site opened in
// headless Chromium.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/tools/designs.h"
#include "tests/tools/png_reader.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Builds small designs in a temporary folder, runs dgnconv on them as a separate program and
// judges it by exit status, standard output, standard error and the files it leaves. The helpers
// read the site's scripts back as JSON. A card, found by the design's file name, gives an id, and
// that id leads to the design's folder under designs/ and to its entry in texts.js. Tests that run
// the program again on the same site depend on the order of the runs, since a later run is
// compared with what an earlier one left.
constexpr const char* kHostileName = "<img src=x onerror=alert(1)>.dgn";
constexpr const char* kHostileText = "<img src=x onerror=alert(2)>";
// Given to a file that is no design, so markup also reaches a failed design's card. The alert
// numbers differ among the three strings, so a dialog that opened would tell which string had been
// taken as markup.
constexpr const char* kHostileFailedName = "<img src=y onerror=alert(3)>.dgn";

// A small sheet with texts to search, one of them markup, and a frame of lines.
dgnbuild::Bytes labelled(const std::string& label)
{
    dgnbuild::Builder file;
    file.signature();
    file.shape({{0, 0}, {20000, 0}, {20000, 10000}, {0, 10000}, {0, 0}}, {.symbology = {.colour = 3}});
    file.line({1000, 1000}, {19000, 9000}, {.symbology = {.colour = 1}});
    // The order of the three texts matters: tests find the label at index 0, the sheet number at 1
    // and the markup at 2. Labels of equal length give files of equal size, which the test of an
    // edit in place needs.
    file.text({.justification = 2, .lengthMultiplier = 12000, .heightMultiplier = 12000,
               .origin = {2000, 8000}, .characters = label});
    file.text({.justification = 2, .lengthMultiplier = 8000, .heightMultiplier = 8000,
               .origin = {15000, 1500}, .characters = "SHEET 1 OF 1"});
    file.text({.justification = 2, .lengthMultiplier = 8000, .heightMultiplier = 8000,
               .origin = {2000, 1500}, .characters = kHostileText});
    file.endOfDesign();
    return file.bytes();
}

// A script of the site read back as JSON: "window.NAME = VALUE;".
json siteData(const fs::path& file)
{
    const std::string text = readWhole(file);
    // The first " = " and the last semicolon are taken because the value may hold both. In
    // window.A = {"t":"x = 1;"}; the match is at 8 and the JSON starts at 11. The three matched
    // characters hold no semicolon, so the length passed to substr cannot wrap below zero.
    const std::size_t start = text.find(" = ");
    const std::size_t end = text.rfind(';');
    // A script without the assignment gives a null value here, while a broken value after it makes
    // json::parse throw.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return {};
    return json::parse(text.substr(start + 3, end - start - 3));
}

json cardsOf(const fs::path& site)
{
    // Looking up a key in a null value that is not const turns it into an object with a null
    // member, so a script without an assignment gives no cards and does not throw.
    return siteData(site / "catalogue.js")["designs"];
}

json cardNamed(const fs::path& site, const std::string& name)
{
    // Matches the file name and not the path, so designs within one test need different names. The
    // catalogue is read again at every call, which shows the site as the latest run left it. No
    // match gives null, which tests use to prove that a card is gone.
    for (const json& card : cardsOf(site))
        if (card["name"] == name)
            return card;
    return {};
}

// Every file under `folder` with its modification time.
std::map<std::string, int64_t> filesUnder(const fs::path& folder)
{
    std::map<std::string, int64_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            struct stat about{};
            stat(entry.path().c_str(), &about);
            // Keys are relative to the folder, so under designs/ they begin with a design's id.
            // Times are whole nanoseconds: 5 s and 7 ns become 5000000007, widened to 64 bits
            // before the multiplication. Comparing two such maps shows files added, removed or
            // written again.
            files[fs::relative(entry.path(), folder).string()] =
                int64_t{about.st_mtim.tv_sec} * 1000000000 + about.st_mtim.tv_nsec;
        }
    return files;
}

}  // namespace

TEST(DgnconvCatalogue, WritesTheSiteWithACardForEveryDesign)
{
    TempFolder folder;
    fs::create_directories(folder / "plans" / "old");
    folder.write("plans/north.dgn", labelled("NORTH GATE"));
    folder.write("plans/old/south.dgn", labelled("SOUTH GATE"));
    folder.write("plans/old/cut.dgn", designs::cutOff());
    folder.write("plans/old/start.dgn", designs::cutAtItsStart());
    folder.write("plans/notes.txt", std::string("not a design"));
    const fs::path site = folder / "site";
    // Two jobs work on a folder tree with two good designs, one damaged partway, one damaged near
    // its start and one file that is no design by its extension.
    const ProgramRun run = dgnconv({"catalogue", "-r", folder / "plans", "-o", site, "-j", "2"});
    EXPECT_EQ(run.status, 1) << "a design failed: " << run.err;
    EXPECT_NE(run.err.find("cut.dgn: " + designs::cutOffPartial() + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("start.dgn: damaged at byte 36: "), std::string::npos) << run.err;
    // A partial design counts as made and is counted once more as partial: north, south and cut
    // are the 3 made, start is the 1 failed.
    EXPECT_NE(run.err.find("4 designs: 3 made, 0 unchanged, 1 failed, 1 partial (damaged), "),
              std::string::npos) << run.err;

    for (const char* shipped : {"index.html", "catalogue.js", "texts.js", "assets/catalogue.css",
                                "assets/index-page.js", "assets/design-page.js", "assets/common.js",
                                "assets/openseadragon/openseadragon.min.js",
                                "assets/openseadragon/LICENSE.txt"})
        EXPECT_TRUE(fs::is_regular_file(site / shipped)) << shipped;
    EXPECT_NE(readWhole(site / "index.html").find("Content-Security-Policy"), std::string::npos);
    EXPECT_FALSE(fs::exists(site / ".work")) << "no work left behind";

    const json cards = cardsOf(site);
    ASSERT_EQ(cards.size(), 4u) << "the folder searched, only *.dgn taken";
    std::vector<std::string> paths;
    for (const json& card : cards)
        paths.push_back(card["path"]);
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));

    const json north = cardNamed(site, "north.dgn");
    EXPECT_EQ(north["ok"], true);
    EXPECT_EQ(north["folder"], (folder / "plans").string());
    EXPECT_EQ(north["dimensions"], 2);
    EXPECT_EQ(north["objects"]["text"], 3);
    EXPECT_EQ(north["texts"], 3);
    // A list of pairs of level and object count. The five are the shape, the line and the three
    // texts of labelled().
    EXPECT_EQ(north["designLevels"], (json{{1, 5}})) << "its five objects on level 1";
    // The extents hold the low corner, then the high one. The outer shape runs from x 0 to 20000
    // and so sets both values.
    EXPECT_EQ(north["extents"][0][0], 0);
    EXPECT_EQ(north["extents"][1][0], 20000);
    const fs::path designFolder = site / "designs" / north["id"].get<std::string>();
    // Tiles are named level/column_row, so this is the single tile of level 0. It doubles as the
    // card's thumbnail, and its real size must match the size the card gives.
    const auto thumbnail = readPng(designFolder / "tiles/0/0_0.png");
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->width, north["thumbnail"][0]);
    EXPECT_EQ(thumbnail->height, north["thumbnail"][1]);
    EXPECT_GT(north["levels"], 1) << "the texts call for deeper levels";
    EXPECT_EQ(readWhole(designFolder / "index.html"), readWhole(site / "designs" /
              cardNamed(site, "south.dgn")["id"].get<std::string>() / "index.html"))
        << "a design's page holds nothing of the design: its data is in data.js";

    EXPECT_TRUE(north["partial"].is_null());
    EXPECT_EQ(north["leftOut"], json::array());

    // A damaged design's card shows what came before the damage, and says where it is.
    const json cut = cardNamed(site, "cut.dgn");
    EXPECT_EQ(cut["ok"], true);
    // The card keeps the reason without the leading word that standard error prints, so the word
    // is put back before the comparison.
    EXPECT_EQ("partial: " + cut["partial"].get<std::string>(), designs::cutOffPartial());
    EXPECT_EQ(cut["objectCount"], designs::kCutOffObjects);
    EXPECT_TRUE(readPng(site / "designs" / cut["id"].get<std::string>() / "tiles/0/0_0.png"));

    // One damaged before any object of it was read (in its colour table) fails.
    const json start = cardNamed(site, "start.dgn");
    EXPECT_EQ(start["ok"], false);
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // message begins.
    EXPECT_EQ(start["error"].get<std::string>().rfind("damaged at byte 36: ", 0), 0u) << start;
    // A failed design still has a card and an id, but no folder of tiles.
    EXPECT_FALSE(fs::exists(site / "designs" / start["id"].get<std::string>()));

    const json texts = siteData(site / "texts.js");
    EXPECT_EQ(texts[north["id"].get<std::string>()],
              json::array({"NORTH GATE", "SHEET 1 OF 1", kHostileText}));
}

TEST(DgnconvCatalogue, EachTileIsExactlyItsPartOfTheDesign)
{
    TempFolder folder;
    const fs::path design = folder.write("site-plan.dgn", dgnbuild::sitePlan());
    const fs::path site = folder / "site";
    // Small tiles and a large picture give a pyramid of several levels with many tiles, including
    // cut ones at the right and bottom edges.
    ASSERT_EQ(dgnconv({"catalogue", design, "-o", site, "-q", "--tile-size", "64", "--largest-side", "4096"})
                  .status,
              0);
    const json card = cardNamed(site, "site-plan.dgn");
    const fs::path tiles = site / "designs" / card["id"].get<std::string>();
    const json pyramid = siteData(tiles / "data.js")["pyramid"];
    const int levels = pyramid["levels"];
    ASSERT_GE(levels, 3);

    // The level below the deepest, its tiles set side by side, against one picture of the
    // level's whole frame painted by render.
    const int level = levels - 2;
    const int width = pyramid["width"].get<int>() >> 1;
    const int height = pyramid["height"].get<int>() >> 1;
    const double scale = pyramid["scale"].get<double>() / 2;
    const double x0 = pyramid["originX"];
    const double y1 = pyramid["originY"];
    // The toolkit fits a window's edges onto the centres of the outer pixels: the level's
    // frame less half a pixel each side.
    const double half = 0.5 / scale;
    char window[200];
    // The origin is the top left corner and y grows upwards, so the lower edge is found by
    // subtracting the height. The order is low x, low y, high x, high y. Seventeen significant
    // digits carry a double through text unchanged; fewer could shift the window and with it the
    // edges.
    std::snprintf(window, sizeof window, "%.17g,%.17g,%.17g,%.17g", x0 + half,
                  y1 - height / scale + half, x0 + width / scale - half, y1 - half);
    const fs::path whole = folder / "whole.png";
    const ProgramRun render = dgnconv({"render", design, "-o", whole, "--exact", "-q", "--size",
                                       std::to_string(width) + "x" + std::to_string(height),
                                       "--window", window});
    ASSERT_EQ(render.status, 0) << render.err;
    const auto picture = readPng(whole);
    ASSERT_TRUE(picture);

    // Tiles left out as empty, in row order.
    std::set<int> blank;
    // Stored as pairs of first tile and count, with tiles numbered along the rows. A list of 3, 2,
    // 10, 1 means tiles 3, 4 and 10.
    const json runs = pyramid["blank"][level];
    for (std::size_t i = 0; i + 1 < runs.size(); i += 2)
        for (int k = 0; k < runs[i + 1].get<int>(); ++k)
            blank.insert(runs[i].get<int>() + k);
    // The shared blank tile must have the default colour, because the loop below uses that colour
    // for every tile that has no file.
    EXPECT_EQ(readPng(tiles / "tiles/blank.png")->at(0, 0), Rgb{});

    std::size_t differing = 0;
    std::size_t drawn = 0;
    int largest = 0;
    // Rounds up so that a cut last column counts: 130 pixels give 3 tiles, 128 give 2. The blank
    // numbers rest on this row length, and a wrong one would match them to the wrong tiles.
    const int across = (width + 63) / 64;
    for (int row = 0; row * 64 < height; ++row)
        for (int column = 0; column * 64 < width; ++column) {
            const fs::path file = tiles / "tiles" / std::to_string(level) /
                                  (std::to_string(column) + "_" + std::to_string(row) + ".png");
            const bool empty = blank.contains(row * across + column);
            // Holds both ways: a tile listed as blank must have no file, and a tile not listed
            // must have one.
            ASSERT_EQ(fs::exists(file), !empty) << file;
            const auto tile = empty ? std::nullopt : readPng(file);
            // Tiles at the right and bottom edges are cut to the frame and not padded. With a
            // width of 130, column 2 starts at pixel 128 and is 2 pixels wide.
            const uint32_t tileWidth = std::min(64, width - column * 64);
            const uint32_t tileHeight = std::min(64, height - row * 64);
            if (!empty) {
                ASSERT_TRUE(tile) << file;
                ASSERT_EQ(tile->width, tileWidth);
                ASSERT_EQ(tile->height, tileHeight);
            }
            for (uint32_t y = 0; y < tileHeight; ++y)
                for (uint32_t x = 0; x < tileWidth; ++x) {
                    const Rgb expected = picture->at(column * 64 + x, row * 64 + y);
                    // Counts pixels that differ from the background, so that two empty pictures
                    // cannot pass as equal.
                    drawn += expected == Rgb{} ? 0 : 1;
                    const Rgb got = empty ? Rgb{} : tile->at(x, y);
                    differing += got == expected ? 0 : 1;
                    largest = std::max({largest, std::abs(got.red - expected.red),
                                        std::abs(got.green - expected.green),
                                        std::abs(got.blue - expected.blue)});
                }
        }
    EXPECT_FALSE(blank.empty()) << "the site plan has empty corners";
    EXPECT_GT(drawn, std::size_t(width) * height / 20) << "the level shows the design";
    // The same pixels but for the rounding of a few anti-aliased edges: a tile off by half a
    // pixel differs along every edge, by up to the whole colour.
    EXPECT_LE(largest, 4);
    // Two limits work together: no channel may be off by more than 4, and fewer than one pixel in
    // a thousand may differ. For 2048 by 1024 pixels that means fewer than 2097.
    EXPECT_LT(differing, std::size_t(width) * height / 1000)
        << differing << " of " << width * height << " pixels differ";
}

TEST(DgnconvCatalogue, ASecondRunRemakesOnlyWhatChangedAndDropsWhatWasRemoved)
{
    TempFolder folder;
    const fs::path a = folder.write("a.dgn", labelled("ALPHA"));
    const fs::path b = folder.write("b.dgn", labelled("BRAVO"));
    const fs::path c = folder.write("c.dgn", designs::blocks());
    const fs::path bad = folder.write("bad.dgn", designs::version8());
    const fs::path site = folder / "site";
    // The status is 1 from the start because bad.dgn is refused, and it goes through the runs
    // below to show that a failure does not disturb the designs beside it.
    ASSERT_EQ(dgnconv({"catalogue", a, b, c, bad, "-o", site}).status, 1);
    const auto before = filesUnder(site / "designs");

    const ProgramRun same = dgnconv({"catalogue", a, b, c, bad, "-o", site});
    EXPECT_EQ(same.status, 1) << "the failed design still fails";
    EXPECT_NE(same.err.find("4 designs: 0 made, 3 unchanged, 1 failed, 0 removed"), std::string::npos)
        << same.err;
    // Standard output names only designs that were made, so a run that makes none prints nothing
    // there.
    EXPECT_EQ(same.out, "");
    EXPECT_EQ(filesUnder(site / "designs"), before) << "nothing written again";

    // File systems may stamp times in coarse steps; the pause puts what is written next at a later
    // time than the first run's files.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    folder.write("b.dgn", labelled("BRAVO TWO"));
    // c.dgn is still on disk but is not named in this run. The site follows the designs given, so
    // its card and folder must go.
    const ProgramRun changed = dgnconv({"catalogue", a, b, bad, "-o", site});
    EXPECT_NE(changed.err.find("3 designs: 1 made, 1 unchanged, 1 failed, 1 removed"), std::string::npos)
        << changed.err;
    EXPECT_NE(changed.out.find(b.string() + " -> "), std::string::npos) << changed.out;
    const json cards = cardsOf(site);
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_TRUE(cardNamed(site, "c.dgn").is_null());
    const auto after = filesUnder(site / "designs");
    // These ids come from the second run but are matched against files of the first, so an id has
    // to stay the same when the design's content changes.
    const std::string aId = cardNamed(site, "a.dgn")["id"];
    const std::string bId = cardNamed(site, "b.dgn")["id"];
    // Three cases: files of a keep their exact times, files of b are passed over because it was
    // made again, and the remaining ones must be gone. A lost file of a makes at() throw, which
    // also fails the test.
    for (const auto& [file, time] : before) {
        if (file.rfind(aId, 0) == 0) {
            EXPECT_EQ(after.at(file), time) << file << " kept";
        } else if (file.rfind(bId, 0) != 0) {
            EXPECT_FALSE(after.contains(file)) << file << " removed with its design";
        }
    }
    EXPECT_EQ(siteData(site / "texts.js")[bId][0], "BRAVO TWO");

    // A design edited in place to the same size (an archivist's correction of one label) is
    // made again: its time tells, not its size alone.
    const auto sizeBefore = fs::file_size(a);
    folder.write("a.dgn", labelled("ALPHX"));
    ASSERT_EQ(fs::file_size(a), sizeBefore);
    // Moves the time on by two seconds, so the edit shows even if the file system's clock step is
    // a whole second.
    fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(2));
    const ProgramRun edited = dgnconv({"catalogue", a, b, bad, "-o", site});
    EXPECT_NE(edited.err.find("3 designs: 1 made, 1 unchanged, 1 failed, 0 removed"), std::string::npos)
        << edited.err;
    EXPECT_EQ(siteData(site / "texts.js")[aId][0], "ALPHX");

    // Other settings make every design again: each setting that changes the tiles, tried
    // alone after a run with the defaults.
    for (const std::vector<std::string>& setting :
         {std::vector<std::string>{"--tile-size", "128"}, {"--background", "white"}, {"--largest-side", "1024"}}) {
        std::vector<std::string> arguments{"catalogue", a, b, bad, "-o", site};
        // Brings the site back to the default settings first. Without this run the second pass
        // would differ from the site in two settings, and the test could not tell which of them
        // caused the remaking.
        dgnconv(arguments);
        arguments.insert(arguments.end(), setting.begin(), setting.end());
        const ProgramRun other = dgnconv(arguments);
        // The 2 made are a and b, whose files have not changed since the last run; only the
        // setting can be the cause.
        EXPECT_NE(other.err.find("3 designs: 2 made, 0 unchanged, 1 failed"), std::string::npos)
            << setting[0] << ": " << other.err;
    }
}

TEST(DgnconvCatalogue, AFailureOfOneDesignLeavesTheRestOfTheSiteWhole)
{
    TempFolder folder;
    const fs::path good = folder.write("good.dgn", designs::blocks());  // one tile: quick
    const fs::path slow = folder.write("slow.dgn", designs::slow(2000));
    const fs::path site = folder / "site";
    // missing.dgn is never written, so three outcomes meet in one run: a design made, one stopped
    // after 2 seconds and one that cannot be opened. The last two get cards with an error and do
    // not end the run.
    const ProgramRun run = dgnconv({"catalogue", good, slow, folder / "missing.dgn", "-o", site,
                                    "--timeout", "2", "-j", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(cardNamed(site, "good.dgn")["ok"], true) << run.err;
    EXPECT_EQ(cardNamed(site, "slow.dgn")["error"], "took longer than --timeout 2 and was stopped");
    EXPECT_EQ(cardNamed(site, "missing.dgn")["ok"], false);
    EXPECT_FALSE(fs::exists(site / ".work"));
    std::size_t folders = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(site / "designs"))
        ++folders;
    EXPECT_EQ(folders, 1u) << "only the good design has a folder";
    // A stopped design is tried again by the next run; one refused for what it holds is not.
    const ProgramRun again = dgnconv({"catalogue", good, slow, folder / "missing.dgn", "-o", site,
                                      "--timeout", "2"});
    EXPECT_NE(again.err.find("took longer than --timeout 2"), std::string::npos) << again.err;
}

TEST(DgnconvCatalogue, NamesAndTextsFromFilesStayTextAndNothingIsWrittenOutsideTheSite)
{
    TempFolder folder;
    fs::create_directories(folder / "in" / "deep");
    const fs::path hostile = folder.write(std::string("in/") + kHostileName, labelled("HOSTILE"));
    // Without its extension this name is a single dot, which as a folder name would mean the
    // designs folder itself.
    folder.write("in/deep/..dgn", labelled("DOTS"));
    const fs::path site = folder / "out" / "site";
    const auto outside = filesUnder(folder / "in");
    // The second argument spells a file that the recursive search also finds, by a detour through
    // its parent folder. Comparing paths as plain text would give a third card.
    const ProgramRun run = dgnconv({"catalogue", "-r", folder / "in", folder / "in/deep/../deep/..dgn",
                                    "-o", site, "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(filesUnder(folder / "in"), outside);
    std::set<std::string> top;
    for (const auto& entry : fs::directory_iterator(folder / "out"))
        top.insert(entry.path().filename().string());
    // The parent of the site is checked too: a name that climbed one folder up would leave an
    // extra entry here.
    EXPECT_EQ(top, std::set<std::string>{"site"});
    for (const auto& entry : fs::recursive_directory_iterator(site)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find('<'), std::string::npos) << "a file named after a design: " << name;
    }
    EXPECT_EQ(cardsOf(site).size(), 2u) << "the same file given twice is one design";

    for (const char* data : {"catalogue.js", "texts.js", "catalogue-state.json"}) {
        const std::string text = readWhole(site / data);
        EXPECT_EQ(text.find("<img"), std::string::npos) << data;
    }
    // The name is found whole once the JSON is parsed, so the markup is kept as data although no
    // raw tag stands in the script.
    const json card = cardNamed(site, kHostileName);
    ASSERT_FALSE(card.is_null());
    const std::string text = readWhole(site / "designs" / card["id"].get<std::string>() / "data.js");
    EXPECT_EQ(text.find('<'), std::string::npos);
    // Index 2 is the third text of labelled() and 0 is the first field of its entry. The absence
    // of any raw "<" above and this equality together show that the character is escaped and not
    // dropped.
    EXPECT_EQ(siteData(site / "designs" / card["id"].get<std::string>() / "data.js")["texts"][2][0],
              kHostileText);
}

TEST(DgnconvCatalogue, RefusesASiteFolderItWouldSpoil)
{
    TempFolder folder;
    const fs::path design = folder.write("a.dgn", labelled("A"));
    fs::create_directories(folder / "papers");
    folder.write("papers/index.html", std::string("someone's page"));
    // The folder holds an index.html, a name the site itself uses, so writing there would replace
    // the person's page. Status 2 marks a refused command, unlike status 1 for a design that
    // failed.
    const ProgramRun full = dgnconv({"catalogue", design, "-o", folder / "papers"});
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("holds files and no catalogue"), std::string::npos) << full.err;
    EXPECT_EQ(readWhole(folder / "papers/index.html"), "someone's page");

    // A site whose designs folder leads elsewhere is not written through.
    const fs::path site = folder / "site";
    // A good site is made first, so that the link put in place of its designs folder is the only
    // reason left for the refusal.
    ASSERT_EQ(dgnconv({"catalogue", design, "-o", site, "-q"}).status, 0);
    fs::remove_all(site / "designs");
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", site / "designs");
    const ProgramRun linked = dgnconv({"catalogue", design, "-o", site, "-q"});
    EXPECT_EQ(linked.status, 2);
    EXPECT_NE(linked.err.find("is a symbolic link"), std::string::npos) << linked.err;
    EXPECT_TRUE(fs::is_empty(folder / "elsewhere"));

    EXPECT_EQ(dgnconv({"catalogue", "-r", folder / "papers", "-o", folder / "new"}).status, 2)
        << "a folder without designs";
    // A tile of 512 pixels is larger than the largest side of 256 allowed for the whole picture,
    // so the two settings contradict each other.
    EXPECT_EQ(dgnconv({"catalogue", design, "-o", folder / "new2", "--tile-size", "512",
                       "--largest-side", "256"}).status, 2);
}

// The site in a real browser: tests/browser/check_site.mjs drives headless Chromium through
// playwright-core (web/node_modules, installed by scripts/setup).
TEST(DgnconvCatalogue, WorksInHeadlessChromium)
{
    // The shell's own lookup gives a non-zero status when node is not on the path; the test is
    // then skipped and not failed.
    if (std::system("command -v node >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no node: the browser test needs Node.js (scripts/setup installs it)";
    if (!fs::exists(fs::path(DGN_SOURCE_DIR) / "web/node_modules/playwright-core"))
        GTEST_SKIP() << "no playwright-core in web/node_modules: run scripts/setup";
    TempFolder folder;
    fs::create_directories(folder / "archive" / "roads");
    folder.write("archive/roads/north.dgn", labelled("DECELERATION LANE"));
    folder.write("archive/roads/south.dgn", labelled("ACCELERATION LANE"));
    folder.write(std::string("archive/") + kHostileName, labelled("NOTHING TO SEE"));
    folder.write(std::string("archive/") + kHostileFailedName, dgnbuild::Bytes(8, 'x'));
    folder.write("archive/plan.dgn", dgnbuild::sitePlan());
    folder.write("archive/blocks.dgn", designs::blocks());
    folder.write("archive/broken.dgn", designs::cutOff());
    // A valid design with nothing between its signature and its end, so the browser also meets a
    // design without any objects.
    folder.write("archive/empty.dgn", [] {
        dgnbuild::Builder file;
        file.signature().endOfDesign();
        return file.bytes();
    }());
    const fs::path site = folder / "site";
    const ProgramRun made = dgnconv({"catalogue", "-r", folder / "archive", "-o", site, "-q"});
    // Status 1 is expected, since the eight bytes under kHostileFailedName are no design. The site
    // must still be whole enough to open.
    ASSERT_EQ(made.status, 1) << made.err;

    // The word queries cover order, letter case, a doubled space and words spread over several
    // texts of a sheet. All words must be found: "lane sheet" leaves out the sheet labelled
    // "NOTHING TO SEE", which has only the second word, and "zebra" empties the result. An empty
    // list is written as json::array() because bare braces would give null.
    const json expectations = {
        {"filter", "roads"}, {"filtered", {"north.dgn", "south.dgn"}},
        {"search", "DECELERATION"}, {"searched", {"north.dgn"}},
        // Each sheet draws its label ("DECELERATION LANE") above "SHEET 1 OF 1".
        {"words", json::array({
            {{"query", "lane deceleration"}, {"searched", {"north.dgn"}}},
            {{"query", "sheet  DECELERATION"}, {"searched", {"north.dgn"}}},
            {{"query", "of acceleration 1"}, {"searched", {"south.dgn"}}},
            {{"query", "lane sheet"}, {"searched", {"north.dgn", "south.dgn"}}},
            {{"query", "deceleration zebra"}, {"searched", json::array()}},
        })},
        {"hostile", kHostileName}, {"hostileText", kHostileText},
        {"hostileFailed", kHostileFailedName},
        {"zoomable", "north.dgn"}};
    folder.write("expect.json", expectations.dump());
    // An optional folder for screenshots. When the variable is not set getenv gives null, and the
    // script is then called without its last argument.
    const char* shots = std::getenv("DGN_CATALOGUE_SCREENSHOTS");
    std::vector<std::string> arguments{std::string(DGN_SOURCE_DIR) + "/tests/browser/check_site.mjs",
                                       site.string(), (folder / "expect.json").string()};
    if (shots != nullptr)
        arguments.push_back(shots);
    // env looks up node on the path, so the test needs no fixed place for it; the program's name
    // therefore goes in front of the script and its arguments.
    const ProgramRun browser = runProgram("/usr/bin/env", [&] {
        std::vector<std::string> all{"node"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return all;
    }());
    // Status 77 is the script's way to say that it could not run the checks here, so it becomes a
    // skip with the script's own reason. It must be tested before the comparison with 0.
    if (browser.status == 77)
        GTEST_SKIP() << browser.out;
    EXPECT_EQ(browser.status, 0) << browser.out << browser.err;
    // The printed report is read as well, so a check reported as failed counts even if the script
    // ends with status 0.
    EXPECT_EQ(browser.out.find("FAIL"), std::string::npos) << browser.out;
}
