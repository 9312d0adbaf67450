// The crasher corpus: inputs that once crashed the module or gave a wrong result, replayed
// through the loaded module. tests/crashers/expected.txt gives, for each file, the result of
// fltInfo and that of a vector fltLoad of the file without a cache; a raster load from the
// cache of a successful fltInfo must succeed and deliver every row, and the drawing must not
// depend on what the heap held before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/host_runs.h"
#include "tests/inputs/sweep_designs.h"

namespace fs = std::filesystem;

namespace {

const fs::path kCrashers = fs::path(__FILE__).parent_path().parent_path() / "crashers";

struct Crasher {
    std::string file;
    int32_t info;
    int32_t vectorLoad;
};

std::vector<Crasher> readTable()
{
    std::vector<Crasher> crashers;
    std::ifstream table(kCrashers / "expected.txt");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Crasher crasher;
        if (fields >> crasher.file >> crasher.info >> crasher.vectorLoad)
            crashers.push_back(crasher);
        else
            ADD_FAILURE() << "unreadable line in expected.txt: " << line;
    }
    return crashers;
}

TEST(Crashers, EachGivesItsResultsThroughTheModule)
{
    const std::vector<Crasher> crashers = readTable();
    ASSERT_FALSE(crashers.empty()) << "no crashers listed in " << kCrashers / "expected.txt";
    for (const Crasher& crasher : crashers) {
        SCOPED_TRACE(crasher.file);
        const fs::path path = kCrashers / crasher.file;
        ASSERT_TRUE(fs::exists(path));
        const hostruns::Bytes bytes = sweeps::readFile(path);
        const auto [run, again] = hostruns::examineOverTwoHeaps(bytes);
        EXPECT_EQ(run.info, crasher.info) << "fltInfo";
        if (run.info == FLT_SUCCESS) {
            EXPECT_EQ(run.raster, FLT_SUCCESS) << "raster load from the cache";
            EXPECT_EQ(run.rows.delivered, 48);
            EXPECT_TRUE(run.rows.inOrder);
        }
        EXPECT_EQ(again.drawing, run.drawing) << "the drawing depends on the heap's contents";
        EXPECT_EQ(again.rows.checksum, run.rows.checksum) << "the pixels depend on the heap's contents";
        EXPECT_EQ(hostruns::vectorLoad(path), crasher.vectorLoad) << "vector fltLoad";
    }
}

// Every file in the folder is listed, so that none is kept without being replayed.
TEST(Crashers, EveryFileIsListed)
{
    const std::vector<Crasher> crashers = readTable();
    for (const auto& entry : fs::directory_iterator(kCrashers)) {
        const std::string name = entry.path().filename().string();
        if (name == "expected.txt")
            continue;
        EXPECT_TRUE(std::any_of(crashers.begin(), crashers.end(),
                                [&](const Crasher& c) { return c.file == name; }))
            << name << " is not listed in expected.txt";
    }
}

}  // namespace
