// The crasher corpus: inputs that once crashed the module or gave a wrong result, replayed
// through the loaded module. tests/crashers/expected.txt gives, for each file, the result of
// fltInfo and that of a vector fltLoad of the file without a cache, and any checks of its
// own; a raster load from the cache of a successful fltInfo must succeed and deliver every
// row, and the drawing must not depend on what the heap held before. The checks:
//   lit=WxH      a raster load of W x H pixels from the cache succeeds and lights some pixels
//   points<=N    the drawing fltInfo makes holds at most N points
//   warns=KIND@WxH  after fltInfo and a raster load of W x H pixels from its cache, the drawing
//                holds a warning of that kind (what was left out is told)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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
    std::vector<std::string> checks;
};

// The points of every object of the drawing fltInfo makes of the design.
int64_t pointsOf(const hostruns::Bytes& bytes)
{
    VectorHandle drawing;
    vkInitHandle(&drawing);
    EXPECT_EQ(hostruns::infoInto(bytes, &drawing), FLT_SUCCESS);
    int64_t points = 0;
    VkxDrawingInfo info{};
    if (vkxGetDrawingInfo(&drawing, &info) == VK_SUCCESS)
        for (int32_t i = 0; i < info.objectCount; ++i) {
            VkxObjectInfo object{};
            if (vkxGetObject(&drawing, i, &object) == VK_SUCCESS)
                points += object.pointCount;
        }
    vkFreeHandle(&drawing);
    return points;
}

void check(const Crasher& crasher, const std::string& what, const hostruns::Bytes& bytes)
{
    SCOPED_TRACE(what);
    int width = 0, height = 0;
    long long most = 0;
    if (std::sscanf(what.c_str(), "lit=%dx%d", &width, &height) == 2) {
        const hostruns::Examination run = hostruns::examine(bytes, width, height);
        ASSERT_EQ(run.info, FLT_SUCCESS);
        EXPECT_EQ(run.raster, FLT_SUCCESS);
        EXPECT_EQ(run.rows.delivered, height);
        EXPECT_GT(run.rows.lit, 0u) << "nothing painted";
    } else if (char kind[64]; std::sscanf(what.c_str(), "warns=%63[a-z-]@%dx%d", kind, &width, &height) == 3) {
        const hostruns::Examination run = hostruns::examine(bytes, width, height);
        ASSERT_EQ(run.info, FLT_SUCCESS);
        EXPECT_EQ(run.raster, FLT_SUCCESS);
        EXPECT_NE(std::find(run.warnings.begin(), run.warnings.end(), kind), run.warnings.end())
            << "not told";
    } else if (std::sscanf(what.c_str(), "points<=%lld", &most) == 1) {
        EXPECT_LE(pointsOf(bytes), most);
    } else {
        ADD_FAILURE() << "unknown check for " << crasher.file;
    }
}

std::vector<Crasher> readTable()
{
    std::vector<Crasher> crashers;
    std::ifstream table(kCrashers / "expected.txt");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Crasher crasher;
        if (fields >> crasher.file >> crasher.info >> crasher.vectorLoad) {
            // Checks have an '=' (or '<='); the words after them say what the file showed.
            for (std::string word; fields >> word && word.find('=') != std::string::npos;)
                crasher.checks.push_back(word);
            crashers.push_back(crasher);
        }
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
        for (const std::string& what : crasher.checks)
            check(crasher, what, bytes);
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
