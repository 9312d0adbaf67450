// How dgnconv answers a command line that asks for something wrong, asks for help, or runs on
// a terminal.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

// Runs the built dgnconv as a separate process and judges it from outside, by exit status and by
// what it prints on its two streams. Designs are built in memory and written to a temporary folder
// that each test needing files makes for itself, so no test depends on another's files. Wrong
// command lines must give status 2, a module that cannot be loaded gives 1, and help and version
// give 0. The last two tests go through another program, script for a terminal and sh for a pipe,
// so there the status checked is what that program passes on.
TEST(DgnconvUsage, MistakesExitWithTwoAndWriteNothing)
{
    TempFolder folder;
    const std::string plan = folder.write("plan.dgn", dgnbuild::sitePlan());
    const std::string other = folder.write("other.dgn", dgnbuild::sitePlan());
    // The bytes are a design although the name says .png. An output has to end in .png, .svg or
    // .pdf, so only an input with such a name can also be named as the output and reach the
    // overwrite cases below.
    const std::string picture = folder.write("picture.png", dgnbuild::sitePlan());  // a design
    const std::string same = (folder / "copy").string();
    std::filesystem::create_directories(same);
    std::filesystem::copy_file(plan, same + "/plan.dgn");
    const std::string out = folder / "out.png";
    // Each row pairs the arguments with a fragment of the expected message. A fragment is enough
    // where the rest depends on the path of the temporary folder or repeats a message another row
    // holds in full.
    const struct {
        std::vector<std::string> arguments;
        std::string says;
    } cases[] = {
        {{}, "Usage: dgnconv"},
        {{"convert", plan}, "'convert' is no command; the commands are info, dump, render and catalogue"},
        {{"render", plan}, "--output is required"},
        {{"render", "-o", out}, "no design given: name files, folders with -r, or a list with --files-from"},
        {{"render", folder.path(), "-o", folder / "all"}, "a folder; give -r to convert the designs in it"},
        {{"render", "-r", same, "-o", folder / "all", "--files-from", folder / "no-list"}, "--files-from"},
        {{"info", "-", "-"}, "- (standard input) can be read only once"},
        {{"info", "-", "--files-from", "-"}, "standard input cannot hold both"},
        {{"render", "-", "-o", (folder / "all").string() + "/"}, "- (standard input) has no name to keep in the folder"},
        {{"info", plan, "--shard", "0/3"}, "--shard: expected K/N, this run's share K of N (1 <= K <= N), not 0/3"},
        {{"info", plan, "--shard", "4/3"}, "--shard: expected K/N"},
        {{"info", plan, "--shard", "1/0"}, "--shard: expected K/N"},
        {{"info", plan, "--shard", "1/"}, "--shard: expected K/N"},
        {{"info", plan, "--shard", "/2"}, "--shard: expected K/N"},
        {{"info", plan, "--report", folder / "none" / "r.jsonl"}, "--report"},
        {{"--bogus"}, "--bogus is no option of dgnconv itself"},
        {{"--bogus", "render", plan, "-o", out}, "--bogus is no option of dgnconv itself"},
        {{"render", plan, "-o", out, "--bogus"}, "Run 'dgnconv render --help' for its options."},
        {{"render", plan, "-o", out, "--size", "0x100"}, "--size: expected WIDTHxHEIGHT"},
        {{"render", plan, "-o", out, "--size", "big"}, "--size: expected WIDTHxHEIGHT"},
        {{"render", plan, "-o", out, "--background", "mauve"}, "--background: expected #rrggbb"},
        {{"render", plan, "-o", out, "--format", "gif"}, "--format"},
        {{"render", plan, "-o", out, "-j", "0"}, "--jobs"},
        {{"render", plan, "-o", folder / "out.jpg"}, "out.jpg: the output must end in .png, .svg or .pdf"},
        {{"render", plan, other, "-o", out}, "with several files the output is a folder"},
        // A design given twice is one design: one picture, which needs a picture's name.
        {{"render", plan, plan, "-o", folder / "all"}, "all: the output must end in .png, .svg or .pdf"},
        {{"render", plan, "-o", out, "-j", "abc"}, "--jobs: expected a number of files converted at once, not abc"},
        {{"render", plan, "-o", out, "-j", "2000"}, "--jobs: expected 1 to 1024"},
        {{"render", plan, "-o", out, "--timeout", "soon"}, "--timeout: expected a number of seconds"},
        {{"render", plan, "-o", folder / "x.svg", "--format", "png"}, "the name says .svg but --format says png"},
        {{"render", picture, "-o", picture}, "the output would overwrite the input itself"},
        {{"render", picture, plan, "-o", folder.path()}, "picture.png: the output would overwrite the input itself"},
        {{"render", plan, other, "-o", "-"}, "-o - writes one picture to standard output"},
        {{"render", plan, "-o", out, "--window", "0,0,10"}, "--window: expected XMIN,YMIN,XMAX,YMAX"},
        {{"render", plan, "-o", out, "--window", "5,0,1,1"}, "--window: expected XMIN,YMIN,XMAX,YMAX"},
        // Each number finite, but the width no number: not a picture of nothing, a mistake.
        {{"render", plan, "-o", out, "--window=-1e308,0,1e308,1"}, "and a width and height below 1.7e308"},
        {{"info", plan, "--margin", "-1"}, "--margin"},
        {{"render", plan, "-o", out, "--size", "300x300", "--margin", "150"}, "--margin 150 leaves no room in --size 300x300"},
        {{"info", "--frobnicate", plan}, "--frobnicate"},
    };
    // The rows share one folder and run in order, so a row that wrote something would change what
    // later rows find there.
    for (const auto& c : cases) {
        const ProgramRun run = dgnconv(c.arguments);
        std::string line;
        // The joined arguments serve only as the failure message, which tells the row at fault.
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        EXPECT_EQ(run.status, 2) << line;
        // Both streams are searched as one text, so the row does not fix which of them carries the
        // message.
        EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << line << "\n" << run.err;
    }
    // Looked at once after all rows: a failure here says that some row wrote the output, not which
    // one.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(folder / "all"));
}

TEST(DgnconvUsage, HelpForEachCommandAndTheVersion)
{
    const ProgramRun help = dgnconv({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* word : {"info", "dump", "render", "--module", "Exit status"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;

    // The options each command's own help has to mention. Further options in the help do not fail
    // the test, but dropping or renaming a listed one does.
    const struct {
        const char* command;
        std::vector<const char*> options;
    } commands[] = {
        {"info", {"--json", "--size", "--exact", "--jobs", "--quiet"}},
        {"dump", {"--json"}},
        {"render", {"--output", "--size", "--exact", "--background", "--no-antialias", "--format", "--jobs"}},
    };
    for (const auto& c : commands) {
        const ProgramRun run = dgnconv({c.command, "--help"});
        EXPECT_EQ(run.status, 0) << c.command;
        EXPECT_NE(run.out.find(std::string("Usage: dgnconv ") + c.command), std::string::npos) << run.out;
        for (const char* option : c.options)
            EXPECT_NE(run.out.find(option), std::string::npos) << c.command << " " << option;
    }

    const ProgramRun version = dgnconv({"--version"});
    EXPECT_EQ(version.status, 0);
    // The whole output is compared, so an extra line or a missing newline fails.
    EXPECT_EQ(version.out, std::string("dgnconv ") + DGNCONV_VERSION + "\n");
}

TEST(DgnconvUsage, AModuleThatCannotBeLoadedIsNamed)
{
    TempFolder folder;
    const auto plan = folder.write("plan.dgn", dgnbuild::sitePlan());
    const auto notAModule = folder.write("libdgnfilter.so", std::string("not a library"));
    // Two ways to fail: a path where no file exists, and a file that exists but holds plain text
    // instead of a library.
    for (const auto& module : {folder / "nowhere.so", notAModule}) {
        const ProgramRun run = dgnconv({"--module", module, "info", plan});
        EXPECT_EQ(run.status, 1);
        // rfind with position 0 can match only at the very start, so this means "begins with". The
        // message has to open with the program's name and the module's path; the reason after the
        // second colon is left free.
        EXPECT_EQ(run.err.rfind("dgnconv: " + module.string() + ": ", 0), 0u) << run.err;
    }
}

TEST(DgnconvProgress, ABarOnATerminalAndNoneWhenQuiet)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1), which gives a program a terminal, is not installed";
    TempFolder folder;
    std::string files;
    // Each path brings its own leading space, so the list can directly follow "render" in the
    // command string.
    for (int i = 0; i < 3; ++i)
        files += " " + folder.write("plan-" + std::to_string(i) + ".dgn", dgnbuild::sitePlan()).string();
    const auto out = folder / "out";
    // The options are appended as they are and must begin with a space. With -e, script exits with
    // the command's status instead of its own, which the status checks below rely on; /dev/null
    // takes the typescript file it would otherwise leave behind.
    const auto onTerminal = [&](const std::string& options) {
        // script runs the command on a pseudo-terminal and copies what it shows to stdout.
        return runProgram("/usr/bin/env", {"script", "-qec",
                                           std::string(DGNCONV_PROGRAM) + " render" + files +
                                               " -o " + out.string() + " -j 1 --size 100x100" + options,
                                           "/dev/null"});
    };
    const ProgramRun shown = onTerminal("");
    ASSERT_EQ(shown.status, 0) << shown.out;
    // The full bar with 3/3 is the final state, reached after all three designs.
    EXPECT_NE(shown.out.find("[####################]  3/3"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("plan-0.dgn"), std::string::npos);
    EXPECT_NE(shown.out.find("files/s"), std::string::npos);
    // Carriage return goes back to the first column and ESC [ K erases from there to the end of
    // the line.
    EXPECT_NE(shown.out.find("\r\033[K"), std::string::npos) << "the bar is cleared at the end";

    // Same designs and same output folder as the first run, so the pictures of that run are
    // already there.
    const ProgramRun quiet = onTerminal(" --quiet");
    ASSERT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(quiet.out.find("files/s"), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find("->"), std::string::npos) << quiet.out;
}

TEST(DgnconvUsage, AReaderThatStopsReadingEndsDgnconvWithoutAWord)
{
    // Far more lines than a pipe holds, so that dgnconv is still writing when head has gone.
    dgnbuild::Builder file;
    file.signature();
    // Even at six bytes a line, "line " and a newline, 20000 lines make 120000 bytes, more than
    // the 65536 a Linux pipe holds by default.
    for (int i = 0; i < 20000; ++i)
        file.line({i, 0}, {i, 1000});
    file.endOfDesign();
    TempFolder folder;
    const auto design = folder.write("many.dgn", file.bytes());
    // The single quotes keep a path with spaces one word for the shell.
    const std::string pipeline = "'" + std::string(DGNCONV_PROGRAM) + "' dump '" + design.string() +
                                 "' | head -n 1";
    const ProgramRun run = runProgram("/bin/sh", {"-c", pipeline});
    // The status of a pipeline is that of its last command, here head. How dgnconv itself took the
    // closed pipe shows in the error stream, which it shares with the shell and which must stay
    // empty.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("line ", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
}
