// `dgnconv render` onto a disk that cannot take the whole picture: every format (and the PNG
// with transparency, which is painted twice), one file and a batch. The failure says why, in the system's words, exits 1 and leaves no file, not even a
// temporary one; in a batch the pictures that fit are still written. A catalogue whose site
// the disk cannot take says which file, and no summary calls the site made.
#include <gtest/gtest.h>

#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Output {
    std::string format;
    std::vector<std::string> options;
    // Larger than the three blocks' picture, smaller than the site plan's.
    rlim_t fileBytes;
};
const Output kOutputs[] = {{"png", {}, 4096},
                           {"png", {"--background", "none"}, 8192},
                           {"svg", {}, 4096},
                           {"pdf", {}, 4096}};

std::vector<std::string> operator+(std::vector<std::string> arguments, const std::vector<std::string>& more)
{
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(DgnconvFullDisk, APictureTheDiskCannotTakeFailsWithItsCauseAndLeavesNothing)
{
    for (const auto& [format, options, kFileBytes] : kOutputs) {
        SCOPED_TRACE(format + " " + testing::PrintToString(options));
        TempFolder folder;
        const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
        const auto out = folder / ("plan." + format);
        const ProgramRun run =
            dgnconvWithFilesUpTo(kFileBytes, std::vector<std::string>{"render", plan, "-o", out} + options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, plan.string() + ": cannot write " + out.string() + ": File too large (-300)\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"plan.dgn"});
    }
}

TEST(DgnconvFullDisk, ABatchWritesThePicturesThatFitAndNamesTheOthersWithTheirCause)
{
    for (const auto& [format, options, kFileBytes] : kOutputs) {
        SCOPED_TRACE(format + " " + testing::PrintToString(options));
        TempFolder folder;
        const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
        const auto blocks = folder.write("blocks.dgn", designs::blocks());
        const auto out = folder / "out";
        for (const char* jobs : {"1", "2"}) {
            fs::remove_all(out);
            const ProgramRun run = dgnconvWithFilesUpTo(
                kFileBytes, std::vector<std::string>{"render", plan, blocks, "-o", out, "--format",
                                                     format, "-j", jobs, "-q"} + options);
            EXPECT_EQ(run.status, 1) << jobs << " jobs";
            EXPECT_EQ(withoutSummary(run.err), plan.string() + ": cannot write " +
                                                   (out / ("plan." + format)).string() +
                                                   ": File too large (-300)\n")
                << jobs << " jobs";
            std::vector<std::string> written;
            for (const auto& entry : fs::directory_iterator(out))
                written.push_back(entry.path().filename().string());
            EXPECT_EQ(written, std::vector<std::string>{"blocks." + format}) << jobs << " jobs";
        }
    }
}

// Standard output that cannot take the picture fails the same way.
TEST(DgnconvFullDisk, StandardOutputThatCannotTakeThePictureFails)
{
    for (const auto& [format, options, kFileBytes] : kOutputs) {
        SCOPED_TRACE(format + " " + testing::PrintToString(options));
        TempFolder folder;
        const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
        const ProgramRun run = dgnconvWithFilesUpTo(
            kFileBytes, std::vector<std::string>{"render", plan, "-o", "-", "--format", format} + options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, plan.string() + ": cannot write -: File too large (-300)\n");
        EXPECT_EQ(run.out.size(), kFileBytes);
    }
}

// The site's own files (the viewer's script is the largest) come after the designs: the
// first that does not fit ends the run with its cause.
TEST(DgnconvFullDisk, ACatalogueTheDiskCannotTakeNamesTheFileAndClaimsNoSite)
{
    TempFolder folder;
    const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
    const auto site = folder / "site";
    const ProgramRun run = dgnconvWithFilesUpTo(64 * 1024, {"catalogue", plan, "-o", site});
    EXPECT_EQ(run.status, 1);
    const std::string told = "dgnconv: cannot write " + (site / "assets").string() + "/";
    ASSERT_NE(run.err.find(told), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with(": File too large\n")) << run.err;
    EXPECT_EQ(run.err.find("The catalogue:"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(site / "catalogue.js"));
}

}  // namespace
