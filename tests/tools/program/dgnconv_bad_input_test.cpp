// Bad input said as it is, from files and from pipes alike: a source that does not begin with a
// design's signature is refused from its first bytes, however much more it would give, and a
// design whose framing breaks says where it is damaged.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/tools/pipe_writer.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs `dgnconv info` on a named pipe that a thread of the test fills with `bytes` (few enough
// for the pipe to hold them all, so that the writer never waits on a reader).
ProgramRun infoThroughPipe(const TempFolder& folder, const std::string& bytes)
{
    const auto pipe = folder / "pipe.dgn";
    fs::remove(pipe);
    if (mkfifo(pipe.c_str(), 0600) != 0)
        return {};
    std::thread writer = pipeWriter(pipe, bytes);
    ProgramRun run = dgnconv({"info", pipe, "--timeout", "20"});
    writer.join();
    return run;
}

TEST(DgnconvBadInput, AnEndlessDeviceThatIsNoDesignIsRefusedFromItsFirstBytes)
{
    // Read whole first, /dev/zero would give a gigabyte before it was looked at.
    const ProgramRun run = dgnconv({"info", "/dev/zero", "--timeout", "60"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "/dev/zero: not a DGN design file (-9)\n");
}

TEST(DgnconvBadInput, FilesAndPipesAreToldAlike)
{
    std::mt19937 random(22);
    std::string noise(4096, '\0');
    for (char& byte : noise)
        byte = static_cast<char>(random());
    // A 3D signature whose header claims 65,538 bytes, then noise: no design of 4,100 bytes.
    const std::string damaged = std::string("\xC8\x09\xFF\x7F", 4) + noise;
    std::string version8("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    version8.resize(512, '\0');
    const struct {
        const char* name;
        std::string bytes;
        std::string cause;
    } cases[] = {
        {"noise after a 3D signature", damaged,
         "damaged at byte 0: an element of 65538 bytes begins there, but the file ends at byte 4100 (-7)"},
        {"a version 8 design", version8, "a DGN version 8 file, which this filter does not read (-9)"},
        {"words", "a page of notes\n", "not a DGN design file (-9)"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.write("file.dgn", c.bytes);
        const ProgramRun fromFile = dgnconv({"info", file});
        EXPECT_EQ(fromFile.status, 1);
        EXPECT_EQ(fromFile.err, file.string() + ": " + c.cause + "\n");
        const ProgramRun fromPipe = infoThroughPipe(folder, c.bytes);
        EXPECT_EQ(fromPipe.status, 1);
        EXPECT_EQ(fromPipe.err, (folder / "pipe.dgn").string() + ": " + c.cause + "\n");
    }
}

}  // namespace
