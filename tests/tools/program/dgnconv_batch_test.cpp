// dgnconv on what real archives and hostile files bring: batches too large for one address
// space, designs that take too long, planted symbolic links, interruptions, pipes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/tools/designs.h"
#include "tests/tools/pipe_writer.h"
#include "tests/tools/run_program.h"
#include "tests/tools/running_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The width and height a PNG file's header gives, without decoding its pixels.
std::pair<uint32_t, uint32_t> pngSize(const fs::path& file)
{
    const std::string bytes = readWhole(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto at = [&](std::size_t i) {
        return uint32_t(uint8_t(bytes[i])) << 24 | uint32_t(uint8_t(bytes[i + 1])) << 16 |
               uint32_t(uint8_t(bytes[i + 2])) << 8 | uint32_t(uint8_t(bytes[i + 3]));
    };
    return {at(16), at(20)};
}

// The temporary outputs left in a folder.
std::vector<std::string> partsIn(const fs::path& folder)
{
    std::vector<std::string> parts;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part")
            parts.push_back(entry.path().string());
    return parts;
}

}  // namespace

TEST(DgnconvBatch, ABatchLargerThanOneAddressSpaceConvertsEveryFile)
{
    // Five pictures of 1 GiB of pixels each: more than a 32-bit process can hold at once, as
    // five threads of one process would have to.
    TempFolder folder;
    std::vector<std::string> arguments{"render"};
    for (int i = 0; i < 5; ++i)
        arguments.push_back(folder.write("blocks-" + std::to_string(i) + ".dgn", designs::blocks()));
    const auto out = folder / "out";
    arguments.insert(arguments.end(), {"-o", out, "-j", "5", "--size", "16000x16000", "--exact", "-q"});
    const ProgramRun run = dgnconv(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pngSize(out / ("blocks-" + std::to_string(i) + ".png")),
                  (std::pair<uint32_t, uint32_t>{16000, 16000}))
            << i;
}

TEST(DgnconvBatch, ADesignOverTheTimeBoundFailsWithItsOwnLineAndTheOthersGoOn)
{
    TempFolder folder;
    const auto first = folder.write("first.dgn", designs::blocks());
    const auto slow = folder.write("slow.dgn", designs::slow());
    const auto last = folder.write("last.dgn", designs::blocks());
    const auto out = folder / "out";
    for (const char* jobs : {"1", "3"}) {
        fs::remove_all(out);
        const ProgramRun run = dgnconv({"render", first, slow, last, "-o", out, "--size", "2048x2048",
                                        "--timeout", "1", "-j", jobs});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(withoutSummary(run.err), slow.string() + ": took longer than --timeout 1 and was stopped (-302)\n")
            << jobs << " jobs";
        EXPECT_EQ(linesOf(run.out).size(), 2u) << run.out;
        std::vector<std::string> written;
        for (const auto& entry : fs::directory_iterator(out))
            written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"first.png", "last.png"})) << "nothing of the slow one is left";
    }
}

TEST(DgnconvBatch, APlantedLinkIsNeverWrittenThrough)
{
    TempFolder folder;
    const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
    const auto victim = folder.write("victim.txt", std::string("keep me"));
    for (const char* name : {"out.png", "out.svg"}) {
        // Where a temporary output was once made: plan.png.part beside plan.png.
        const auto output = folder / name;
        fs::create_symlink(victim, folder / (std::string(name) + ".part"));
        const ProgramRun run = dgnconv({"render", plan, "-o", output});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(readWhole(victim), "keep me") << name;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output))) << name;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / (std::string(name) + ".part"))))
            << "left alone";
    }
    // A link at the output's own name is replaced, not written through.
    const auto link = folder / "link.png";
    fs::create_symlink(victim, link);
    EXPECT_EQ(dgnconv({"render", plan, "-o", link}).status, 0);
    EXPECT_EQ(readWhole(victim), "keep me");
    EXPECT_NE(pngSize(link).first, 0u);
}

TEST(DgnconvBatch, AnInterruptedRunLeavesNoTemporaryOutput)
{
    TempFolder folder;
    const auto slow = folder.write("slow.dgn", designs::slow());
    const auto slower = folder.write("slower.dgn", designs::slow());
    const struct {
        int signal;
        bool toTheGroup;  // as a terminal's Ctrl-C reaches every process of the job
    } cases[] = {{SIGTERM, false}, {SIGINT, true}, {SIGINT, false}};
    for (const auto& c : cases) {
        const auto out = folder / "out";
        fs::remove_all(out);
        fs::create_directories(out);
        RunningProgram run({"render", slow, slower, "-o", out, "-j", "2", "--size", "2048x2048"});
        // Wait for the conversion to start writing.
        for (int i = 0; i < 200 && partsIn(out).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_FALSE(partsIn(out).empty()) << "the picture never started";
        kill(c.toTheGroup ? -run.pid : run.pid, c.signal);
        run.wait();
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal)
            << "ends by the signal " << c.signal;
        EXPECT_EQ(partsIn(out), std::vector<std::string>{}) << "signal " << c.signal;
        EXPECT_TRUE(fs::is_empty(out));
    }
}

// The lines of a report, each parsed.
std::vector<nlohmann::json> reportOf(const fs::path& file)
{
    std::vector<nlohmann::json> records;
    for (const std::string& line : linesOf(readWhole(file)))
        records.push_back(nlohmann::json::parse(line));
    return records;
}

TEST(DgnconvBatch, ABatchStoppedByCtrlCSaysSoAndResumesWhereItWas)
{
    // An archive folder: quick designs and, third in order, a slow one that is in hand when
    // Ctrl-C comes.
    TempFolder folder;
    const auto archive = folder / "archive";
    fs::create_directories(archive / "2019");
    fs::create_directories(archive / "2020");
    const std::vector<std::string> names{"2019/a.dgn", "2019/b.dgn", "2019/c-slow.dgn", "2020/a.dgn", "2020/d.dgn"};
    for (const std::string& name : names)
        folder.write("archive/" + name, name.find("slow") != std::string::npos ? designs::slow() : designs::blocks());
    folder.write("archive/README.txt", std::string("not a design"));
    const auto out = folder / "out";
    const auto errors = folder / "errors.txt";
    {
        RunningProgram run({"render", "-r", archive, "-o", out, "-j", "1", "--size", "2048x2048",
                            "--report", folder / "first.jsonl"},
                           errors);
        // A minute at most, for a machine under load: the slow design takes longer still.
        for (int i = 0; i < 2400 && reportOf(folder / "first.jsonl").size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_EQ(reportOf(folder / "first.jsonl").size(), 2u) << "two files done before the slow one";
        kill(-run.pid, SIGINT);
        run.wait();
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT);
    }
    EXPECT_NE(readWhole(errors).find("5 files: 2 converted, 0 failed, 3 not done (stopped by SIGINT), in "),
              std::string::npos)
        << readWhole(errors);
    EXPECT_EQ(partsIn(out), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(out / "2019" / "b.png"));
    EXPECT_FALSE(fs::exists(out / "2019" / "c-slow.png"));

    // Resumed: what was done is kept, the rest converted; the two reports account for every
    // file once among them.
    const ProgramRun resumed = dgnconv({"render", "-r", archive, "-o", out, "--skip-existing", "--size", "256x256",
                                        "--report", folder / "second.jsonl", "-q"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const auto second = reportOf(folder / "second.jsonl");
    ASSERT_EQ(second.size(), names.size());
    std::map<std::string, std::string> outcomes;
    for (const auto& record : second) {
        outcomes[record["input"]] = record["outcome"];
        const std::string input = record["input"];
        const std::string output = record["output"];
        EXPECT_EQ(fs::path(output).lexically_relative(out).replace_extension(".dgn"),
                  fs::path(input).lexically_relative(archive))
            << "the output keeps the archive's tree";
        if (record["outcome"] == "ok") {
            EXPECT_EQ(record["code"], 1);
            EXPECT_EQ(record["objects"], input.find("slow") != std::string::npos ? 1000 : 3);
            EXPECT_EQ(record["bytes"], fs::file_size(output));
            EXPECT_GT(record["seconds"].get<double>(), 0.0);
        }
    }
    EXPECT_EQ(outcomes[archive / "2019/a.dgn"], "skipped");
    EXPECT_EQ(outcomes[archive / "2019/b.dgn"], "skipped");
    EXPECT_EQ(outcomes[archive / "2019/c-slow.dgn"], "ok");
    EXPECT_EQ(outcomes[archive / "2020/a.dgn"], "ok");
    EXPECT_EQ(outcomes[archive / "2020/d.dgn"], "ok");
    // A design changed after its picture is converted again.
    fs::last_write_time(archive / "2019/a.dgn", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    const ProgramRun third = dgnconv({"render", "-r", archive, "-o", out, "--skip-existing", "--size", "256x256"});
    EXPECT_NE(third.err.find("5 files: 1 converted, 4 skipped (up to date), 0 failed, in "), std::string::npos)
        << third.err;
}

TEST(DgnconvBatch, ReportsOfInfoAndDumpAndTheirFailuresAlike)
{
    TempFolder folder;
    const auto good = folder.write("good.dgn", designs::blocks());
    const auto bad = folder.write("bad.dgn", std::string("no design"));
    for (const char* command : {"info", "dump"}) {
        const auto report = folder / (std::string(command) + ".jsonl");
        const ProgramRun run = dgnconv({command, "--json", good, bad, "--report", report});
        EXPECT_EQ(run.status, 1) << command;
        const auto records = reportOf(report);
        ASSERT_EQ(records.size(), 2u) << command;
        EXPECT_EQ(records[0]["input"], good.string());
        EXPECT_TRUE(records[0]["output"].is_null());
        EXPECT_EQ(records[0]["outcome"], "ok");
        EXPECT_EQ(records[0]["objects"], 3);
        EXPECT_GT(records[0]["bytes"].get<int>(), 0) << "what it wrote on standard output";
        EXPECT_EQ(records[1], (nlohmann::json{{"input", bad.string()}, {"output", nullptr}, {"outcome", "failed"},
                                              {"code", -9}, {"words", "not a DGN design file"},
                                              {"seconds", records[1]["seconds"]}, {"objects", nullptr},
                                              {"bytes", records[1]["bytes"]},
                                              {"warnings", nlohmann::json::array()}}))
            << command;
        // The failure in the JSON on standard output too, the same record for both commands.
        const auto lines = linesOf(run.out);
        EXPECT_EQ(nlohmann::json::parse(lines.back()),
                  (nlohmann::json{{"file", bad.string()}, {"result", -9}, {"error", "not a DGN design file"}}))
            << command;
    }
}

TEST(DgnconvBatch, ListsOfNamesStandardInputAndShares)
{
    TempFolder folder;
    std::vector<std::string> designs;
    for (int i = 0; i < 12; ++i)
        designs.push_back(folder.write("d" + std::to_string(i) + ".dgn", designs::blocks()).string());
    std::string newlines;
    std::string nuls;
    for (const std::string& design : designs) {
        newlines += design + "\n";
        nuls += design + '\0';
    }
    folder.write("lines.txt", newlines);
    folder.write("nuls.txt", nuls);
    for (const char* list : {"lines.txt", "nuls.txt"}) {
        const ProgramRun run = dgnconv({"info", "--json", "--files-from", folder / list});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(linesOf(run.out).size(), designs.size()) << list;
    }

    // Three shares of one list: every design once among them.
    std::map<std::string, int> seen;
    for (const char* share : {"1/3", "2/3", "3/3"}) {
        const ProgramRun run = dgnconv({"info", "--json", "--files-from", folder / "lines.txt", "--shard", share});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_LT(linesOf(run.out).size(), designs.size()) << share << " is a share, not all";
        for (const std::string& line : linesOf(run.out))
            ++seen[nlohmann::json::parse(line)["file"]];
    }
    EXPECT_EQ(seen.size(), designs.size());
    for (const auto& [design, times] : seen)
        EXPECT_EQ(times, 1) << design;

    // - is standard input: a design, or the list.
    const ProgramRun piped = dgnconvWithInput({"info", "--json", "-"}, designs[0]);
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(nlohmann::json::parse(piped.out)["file"], "-");
    EXPECT_EQ(nlohmann::json::parse(piped.out)["objects"]["polygon"], 3);
    const ProgramRun listed = dgnconvWithInput({"info", "--json", "--files-from", "-"}, folder / "nuls.txt");
    EXPECT_EQ(linesOf(listed.out).size(), designs.size());
    const auto picture = folder / "piped.png";
    EXPECT_EQ(dgnconvWithInput({"render", "-", "-o", picture}, designs[0]).status, 0);
    EXPECT_GT(fs::file_size(picture), 0u);
}

TEST(DgnconvBatch, InputsThatAreNotFilesAreReadWholeOrSaidToBeEmpty)
{
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const std::string expected = dgnconv({"info", "--json", blocks}).out;
    ASSERT_NE(expected, "");

    // A named pipe carrying a design is read like the design itself, whether its writer is
    // there first or opens it a moment after dgnconv (as a writer started beside it does).
    const auto pipe = folder / "pipe.dgn";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const auto delay : {std::chrono::milliseconds(0), std::chrono::milliseconds(1000)}) {
        const auto bytes = designs::blocks();
        std::thread writer = pipeWriter(pipe, std::string(bytes.begin(), bytes.end()), delay);
        const ProgramRun carried = dgnconv({"info", "--json", pipe, "--timeout", "20"});
        writer.join();
        EXPECT_EQ(carried.status, 0) << carried.err;
        nlohmann::json fromPipe = nlohmann::json::parse(carried.out, nullptr, false);
        nlohmann::json fromFile = nlohmann::json::parse(expected);
        fromPipe.erase("file");
        fromFile.erase("file");
        EXPECT_EQ(fromPipe, fromFile) << "writer " << delay.count() << " ms after dgnconv";
    }

    // Without a writer, and a device with nothing in it: said at once, not waited on.
    for (const fs::path& empty : {pipe, fs::path("/dev/null")}) {
        const ProgramRun run = dgnconv({"info", empty, "--timeout", "20"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, empty.string() + ": nothing to read: no program wrote into it (it is not a "
                                            "regular file) (-7)\n");
    }
}

TEST(DgnconvBatch, ABatchEndsWithItsSummaryUnlessQuiet)
{
    TempFolder folder;
    const auto a = folder.write("a.dgn", designs::blocks());
    const auto b = folder.write("b.dgn", std::string("no design"));
    const auto c = folder.write("c.dgn", designs::blocks());
    const ProgramRun run = dgnconv({"info", a, b, c});
    const auto lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[1].rfind("3 files: 2 read, 1 failed, in 0:0", 0), 0u) << lines[1] << ": info converts nothing";
    EXPECT_EQ(dgnconv({"info", a, b, c, "-q"}).err, b.string() + ": not a DGN design file (-9)\n");
    EXPECT_EQ(dgnconv({"info", a}).err, "") << "one file is no batch";
}

// The address sanitizer needs more address space than the limit leaves: not in its build.
#if !defined(__SANITIZE_ADDRESS__)
TEST(DgnconvBatch, AFileThatDoesNotFitEvenAloneIsSaidSo)
{
    if (!fs::exists("/usr/bin/prlimit"))
        GTEST_SKIP() << "no prlimit to bound the address space";
    TempFolder folder;
    const auto blocks = folder.write("blocks.dgn", designs::blocks());
    const auto again = folder.write("again.dgn", designs::blocks());
    // 700 MB of address space for each process, and a picture of 1 GiB. The second file meets
    // a worker that converted the first: it is tried again in a fresh one before it fails.
    const ProgramRun run = runProgram("/usr/bin/prlimit",
                                      {"--as=700000000", DGNCONV_PROGRAM, "render", blocks, again, "-o",
                                       folder / "out", "--size", "16000x16000", "--exact", "-q", "-j", "1"});
    EXPECT_EQ(run.status, 1);
    const std::string cause = ": out of memory, even converted alone in a process of its own (-1)\n";
    EXPECT_EQ(run.err, blocks.string() + cause + again.string() + cause);
    EXPECT_TRUE(fs::is_empty(folder / "out"));
}
#endif

// Every command takes its designs by one rule: files, folders only with -r, lists, standard
// input, shares; a design given twice is taken once, with a warning; and each accounts for
// every design it took in --report.
TEST(DgnconvBatch, TheDesignsGivenMeanTheSameToEveryCommand)
{
    TempFolder folder;
    fs::create_directories(folder / "plans" / "old");
    const std::vector<fs::path> designs{folder.write("plans/a.dgn", designs::blocks()),
                                        folder.write("plans/b.dgn", designs::blocks()),
                                        folder.write("plans/old/c.dgn", designs::blocks())};
    std::string list;
    for (const fs::path& design : designs)
        list += design.string() + "\n";
    folder.write("list.txt", list);

    struct Command {
        std::string name;
        std::vector<std::string> options;  // what it needs besides the designs
    };
    int run = 0;
    // The command's options, with a fresh output (a site, a folder) for every run.
    const auto optionsOf = [&](const Command& command) {
        std::vector<std::string> options = command.options;
        for (std::string& option : options)
            if (option == "OUT")
                option = folder / ("out-" + std::to_string(++run));
        return options;
    };
    // The inputs that the run's report accounts for, each with its count.
    const auto reported = [](const fs::path& report) {
        std::map<std::string, int> inputs;
        for (const nlohmann::json& record : reportOf(report))
            ++inputs[record["input"]];
        return inputs;
    };
    const std::vector<Command> commands{{"info", {"--json"}},
                                        {"dump", {"--json"}},
                                        {"render", {"-o", "OUT"}},
                                        {"catalogue", {"-o", "OUT"}}};
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        const auto runWith = [&](std::vector<std::string> inputs) {
            std::vector<std::string> arguments{command.name, "-q", "--report", folder / "report.jsonl"};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            const std::vector<std::string> options = optionsOf(command);
            arguments.insert(arguments.end(), options.begin(), options.end());
            return dgnconv(arguments);
        };

        // The same design twice, written two ways: taken once, where it came first.
        const fs::path again = folder / "plans" / "." / "a.dgn";
        ProgramRun twice = runWith({designs[0], designs[1], again});
        ASSERT_EQ(twice.status, 0) << twice.err;
        EXPECT_NE(twice.err.find(again.string() + ": warning: the same design as " +
                                 designs[0].string() + ", given before: taken once"),
                  std::string::npos)
            << twice.err;
        EXPECT_EQ(reported(folder / "report.jsonl"),
                  (std::map<std::string, int>{{designs[0], 1}, {designs[1], 1}}));

        // A folder is walked with -r only.
        const ProgramRun bare = runWith({folder / "plans"});
        EXPECT_EQ(bare.status, 2);
        EXPECT_NE(bare.err.find("a folder; give -r"), std::string::npos) << bare.err;
        ASSERT_EQ(runWith({"-r", folder / "plans"}).status, 0);
        EXPECT_EQ(reported(folder / "report.jsonl").size(), designs.size());

        // A list of names, shared between two runs: every design once among them.
        std::map<std::string, int> shared;
        for (const char* share : {"1/2", "2/2"}) {
            ASSERT_EQ(runWith({"--files-from", folder / "list.txt", "--shard", share}).status, 0) << share;
            for (const auto& [input, count] : reported(folder / "report.jsonl"))
                shared[input] += count;
        }
        EXPECT_EQ(shared, (std::map<std::string, int>{{designs[0], 1}, {designs[1], 1}, {designs[2], 1}}));

        // Standard input: a design.
        std::vector<std::string> arguments{command.name, "-q", "-"};
        const std::vector<std::string> options = optionsOf(command);
        arguments.insert(arguments.end(), options.begin(), options.end());
        if (command.name == "render")
            arguments.back() += ".png";  // a picture of standard input needs a name of its own
        const ProgramRun piped = dgnconvWithInput(arguments, designs[0]);
        EXPECT_EQ(piped.status, 0) << piped.err;
        if (command.name == "info")
            EXPECT_EQ(nlohmann::json::parse(piped.out)["objects"]["polygon"], 3);
    }
}

// The catalogue's batch is wired as the others: stopped by Ctrl-C it says where it stood,
// keeps what it made in the site and in its report, and the next run makes only the rest.
TEST(DgnconvBatch, ACatalogueStoppedByCtrlCSaysSoAndResumesWhereItWas)
{
    TempFolder folder;
    fs::create_directories(folder / "archive");
    for (const char* name : {"a.dgn", "b.dgn"})
        folder.write(std::string("archive/") + name, designs::blocks());
    folder.write("archive/c-slow.dgn", designs::slow());
    const auto site = folder / "site";
    const auto errors = folder / "errors.txt";
    {
        RunningProgram run({"catalogue", "-r", folder / "archive", "-o", site, "-j", "1",
                            "--largest-side", "16384", "--report", folder / "first.jsonl"},
                           errors);
        for (int i = 0; i < 2400 && reportOf(folder / "first.jsonl").size() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_EQ(reportOf(folder / "first.jsonl").size(), 2u) << "two designs made before the slow one";
        kill(-run.pid, SIGINT);
        run.wait();
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT);
    }
    EXPECT_NE(readWhole(errors).find("3 files: 2 made, 0 failed, 1 not done (stopped by SIGINT), in "),
              std::string::npos)
        << readWhole(errors);
    for (const nlohmann::json& record : reportOf(folder / "first.jsonl")) {
        EXPECT_EQ(record["outcome"], "ok");
        EXPECT_TRUE(fs::is_directory(record["output"].get<std::string>())) << record;
    }

    const ProgramRun resumed = dgnconv({"catalogue", "-r", folder / "archive", "-o", site, "-q",
                                        "--largest-side", "16384", "--report", folder / "second.jsonl"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    std::map<std::string, std::string> outcomes;
    for (const nlohmann::json& record : reportOf(folder / "second.jsonl"))
        outcomes[fs::path(record["input"].get<std::string>()).filename()] = record["outcome"];
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{
                            {"a.dgn", "skipped"}, {"b.dgn", "skipped"}, {"c-slow.dgn", "ok"}}));
}
