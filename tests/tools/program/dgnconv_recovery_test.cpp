// Every run recovers from one that died: a worker ends with the batch that started it (and by
// its own time bound), taking its temporary output with it; a later run removes temporary
// outputs that killed conversions left; a catalogue site that a first run left half made is
// taken over and resumed, and a second run while one is live is refused in words that say so.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/running_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Waits up to `seconds` (generous: the machine may be busy) for `done`.
bool within(double seconds, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

// Whether the process runs still (a zombie, ended and not yet reaped, does not).
bool running(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<fs::path> partsIn(const fs::path& folder)
{
    std::vector<fs::path> parts;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.path().extension() == ".part")
            parts.push_back(entry.path());
    return parts;
}

// A render of a slow design started, its worker found once its temporary output exists.
struct SlowRender {
    RunningProgram run;
    pid_t worker = -1;

    SlowRender(const TempFolder& folder, const std::string& timeout)
        : run({"render", folder.write("slow.dgn", designs::slow(4000)).string(), "-o",
               (folder / "out/slow.png").string(), "--size", "4096x4096", "--timeout", timeout},
              folder / "errors.txt")
    {
        EXPECT_TRUE(within(60, [&] { return !partsIn(folder / "out").empty(); }))
            << "the picture's temporary output never appeared";
        const auto children = childrenOf(run.pid);
        EXPECT_EQ(children.size(), 1u) << "one worker";
        if (!children.empty())
            worker = children.front();
    }
};

}  // namespace

TEST(DgnconvRecovery, AWorkerEndsWithItsBatchAndTakesItsTemporaryOutput)
{
    TempFolder folder;
    SlowRender render(folder, "300");
    ASSERT_GT(render.worker, 0);
    kill(render.run.pid, SIGKILL);  // the batch alone, as the OOM killer ends it
    render.run.wait();
    EXPECT_TRUE(within(10, [&] { return !running(render.worker); }))
        << "the worker went on painting after its batch was killed";
    EXPECT_TRUE(within(10, [&] { return partsIn(folder / "out").empty(); }))
        << "the killed worker's temporary output was left";
}

TEST(DgnconvRecovery, AWorkerWhoseBatchCannotEndItEndsItselfPastItsTimeBound)
{
    TempFolder folder;
    SlowRender render(folder, "1");
    ASSERT_GT(render.worker, 0);
    kill(render.run.pid, SIGSTOP);  // the batch that would end it at its bound cannot
    const bool ended = within(1 + 5 + 20, [&] { return !running(render.worker); });
    const bool cleaned = partsIn(folder / "out").empty();
    kill(render.run.pid, SIGCONT);
    EXPECT_TRUE(ended) << "the worker ran on past --timeout";
    EXPECT_TRUE(cleaned) << "its temporary output was left";
    // The batch, going on, tells the file's time bound as it tells its own.
    render.run.wait();
    EXPECT_NE(readWhole(folder / "errors.txt").find("took longer than --timeout 1 and was stopped"),
              std::string::npos)
        << readWhole(folder / "errors.txt");
}

TEST(DgnconvRecovery, ALaterRunRemovesTheTemporaryOutputsThatKilledConversionsLeft)
{
    TempFolder folder;
    fs::create_directories(folder / "out");
    const fs::path stale = folder.write("out/.plan.png.Ab3dE9.part", std::string("half a picture"));
    const fs::path held = folder.write("out/.other.png.Zz9yX1.part", std::string("being written"));
    const fs::path recent = folder.write("out/.new.png.Qq1wE2.part", std::string("just made"));
    const fs::path notOurs = folder.write("out/.notes.part", std::string("someone else's"));
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const fs::path& file : {stale, held, notOurs})
        fs::last_write_time(file, old);
    // A live process (this one) holds one of them, as a running conversion holds its own.
    const int fd = open(held.c_str(), O_RDONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);

    const ProgramRun run = dgnconv({"render", folder.write("plan.dgn", designs::blocks()).string(), "-o",
                                    (folder / "out/plan.png").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(stale)) << "left by a killed conversion: removed";
    EXPECT_TRUE(fs::exists(held)) << "held by a live process: kept";
    EXPECT_TRUE(fs::exists(recent)) << "just made, perhaps about to be held: kept";
    EXPECT_TRUE(fs::exists(notOurs)) << "not of dgnconv's naming: kept";
    EXPECT_TRUE(fs::exists(folder / "out/plan.png"));
    close(fd);
}

// A first catalogue run killed before its first state: the next run takes the site over and
// keeps the designs it made; a second run while the first lives is refused, named.
TEST(DgnconvRecovery, ACatalogueSiteThatAKilledRunLeftIsTakenOverAndResumed)
{
    TempFolder folder;
    fs::create_directories(folder / "archive");
    for (const char* name : {"a.dgn", "b.dgn", "c.dgn"})
        folder.write(std::string("archive/") + name, designs::blocks());
    folder.write("archive/z-slow.dgn", designs::slow(4000));
    const fs::path site = folder / "site";
    const std::vector<std::string> arguments{"catalogue", "-r", (folder / "archive").string(),
                                             "-o", site.string(), "-j", "1"};
    auto madeFolders = [&] {
        std::size_t made = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(site / "designs", error))
            made += fs::exists(entry.path() / "made-from.json") ? 1 : 0;
        return made;
    };
    {
        RunningProgram first(arguments, folder / "first.txt");
        ASSERT_TRUE(within(120, [&] { return madeFolders() == 3; })) << readWhole(folder / "first.txt");
        const ProgramRun second = dgnconv(arguments);
        EXPECT_EQ(second.status, 2);
        EXPECT_NE(second.err.find(site.string() + " is being made by another dgnconv catalogue (process " +
                                  std::to_string(first.pid) + "), which is still running"),
                  std::string::npos)
            << second.err;
        const auto workers = childrenOf(first.pid);
        kill(first.pid, SIGKILL);
        first.wait();
        for (pid_t worker : workers)
            EXPECT_TRUE(within(10, [&] { return !running(worker); })) << "a worker outlived its run";
    }
    ASSERT_FALSE(fs::exists(site / "catalogue-state.json")) << "killed before its state";

    // The slow design is taken out of the archive, so that the run that resumes is quick.
    fs::remove(folder / "archive/z-slow.dgn");
    const ProgramRun resumed = dgnconv(arguments);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_NE(resumed.err.find(site.string() + ": a catalogue run that ended before it finished (process "),
              std::string::npos)
        << resumed.err;
    EXPECT_NE(resumed.err.find("3 designs: 0 made, 3 unchanged, 0 failed, 0 removed"), std::string::npos)
        << "the designs the killed run made are kept: " << resumed.err;
    EXPECT_TRUE(fs::exists(site / "catalogue-state.json"));
    EXPECT_TRUE(partsIn(site).empty());

    // A folder that holds other things than a site's is still refused, and left as it was.
    const fs::path other = folder / "other";
    fs::create_directories(other);
    folder.write("other/.lock", std::string(""));
    folder.write("other/notes.txt", std::string("mine"));
    const ProgramRun refused = dgnconv({"catalogue", "-r", (folder / "archive").string(), "-o", other.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("holds files and no catalogue"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(other / "designs"));
}

// A folder for the pictures that cannot be made is told with the system's reason, not as a
// missing folder; here a place where no folder can be made at all.
TEST(DgnconvWords, AnOutputFolderThatCannotBeMadeSaysWhy)
{
    TempFolder folder;
    const fs::path cannot = "/sys/dgnconv-test-" + std::to_string(getpid()) + "/sub";
    std::error_code error;
    if (fs::create_directories(cannot, error) || !error)
        GTEST_SKIP() << "a folder can be made in /sys here";
    const std::string reason = error.message();
    const ProgramRun run = dgnconv({"render", folder.write("a.dgn", designs::blocks()).string(),
                                    folder.write("b.dgn", designs::blocks()).string(), "-o", cannot.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot make the folder " + cannot.string() + ": " + reason), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("No such file or directory"), std::string::npos) << run.err;
}

// Standard output that cannot take what is written (a full disk; /dev/full) fails every
// command, however little it writes: a picture smaller than the output's buffer, a listing,
// the facts of a design.
TEST(DgnconvWords, AFullStandardOutputFailsEveryCommand)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempFolder folder;
    const std::string design = folder.write("plan.dgn", designs::blocks()).string();
    const std::vector<std::vector<std::string>> commands = {
        {"render", design, "-o", "-", "--size", "8x8"},
        {"render", design, "-o", "-", "--format", "svg", "--size", "8x8"},
        {"info", design},
        {"info", "--json", design},
        {"dump", design},
        {"dump", "--json", design},
    };
    for (const auto& arguments : commands) {
        const fs::path errors = folder / "errors.txt";
        RunningProgram run(arguments, errors, "/dev/full");
        run.wait();
        std::string said;
        for (const std::string& word : arguments)
            said += word + " ";
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << said << readWhole(errors);
        EXPECT_NE(readWhole(errors).find("No space left on device"), std::string::npos) << said << readWhole(errors);
    }
}

// One of a thing is said as one: "1 design", "1 level, 1 tile".
TEST(DgnconvWords, OneIsSingular)
{
    TempFolder folder;
    const ProgramRun run = dgnconv({"catalogue", folder.write("blocks.dgn", designs::blocks()).string(), "-o",
                                    (folder / "site").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1 design: 1 made, 0 unchanged, 0 failed, 0 removed"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(" (1 level, 1 tile)\n"), std::string::npos) << run.out;
}

// Huge numbers in a design are drawn as they are, not refused by the kernel in words that name
// no cause: an ellipse whose centre lies at 1e38.
TEST(DgnconvWords, AHugeCoordinateConverts)
{
    TempFolder folder;
    dgnbuild::Builder file;
    file.signature().line({0, 0}, {10, 10}).ellipse({.primary = 4, .secondary = 2, .centre = {1e38, 1e38}}).endOfDesign();
    const std::string design = folder.write("huge.dgn", file.bytes()).string();
    const ProgramRun info = dgnconv({"info", design});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("to (1e+38, 1e+38) design units"), std::string::npos) << info.out;
    const ProgramRun render = dgnconv({"render", design, "-o", (folder / "huge.png").string()});
    EXPECT_EQ(render.status, 0) << render.err;
}
