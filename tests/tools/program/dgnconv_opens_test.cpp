// A design is opened once per conversion, whatever the command and however the conversion
// ends: the module reads it through the handle the host opened, and dgnconv reads its header
// and the reasons of a failure through the same handle. The opens are counted by the system
// (inotify), so every way of opening a file counts, in every process of the run.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/builder/dgn_builder.h"
#include "tests/tools/designs.h"
#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The times `file` is opened while `run` runs.
template <typename Run>
int opensDuring(const fs::path& file, Run run)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, file.c_str(), IN_OPEN) < 0) {
        ADD_FAILURE() << "inotify cannot watch " << file;
        return -1;
    }
    run();
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = read(watch, events, sizeof events);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            opens += (event->mask & IN_OPEN) != 0;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    return opens;
}

}  // namespace

TEST(DgnconvOpens, EachCommandOpensADesignOnceOnSuccessAndOnFailure)
{
    TempFolder folder;
    const struct {
        const char* name;
        dgnbuild::Bytes bytes;
        int status;
    } files[] = {
        {"plan.dgn", dgnbuild::sitePlan(), 0},
        {"cut.dgn", designs::cutOff(), 1},            // partial: drawn up to the damage
        {"start.dgn", designs::cutAtItsStart(), 1},   // fails, its framing looked at
        {"v8.dgn", designs::version8(), 1},
        {"empty.dgn", {}, 1},
        {"text.dgn", {'h', 'e', 'l', 'l', 'o'}, 1},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"info"},
        {"info", "--json"},
        {"dump"},
        {"dump", "--json"},
        {"render", "-q", "-o", (folder / "out.png").string()},
        {"render", "-q", "--background", "none", "-o", (folder / "out.png").string()},
        {"render", "-q", "-o", (folder / "out.svg").string()},
        {"catalogue", "-q", "-o", (folder / "site").string()},
    };
    for (const auto& file : files) {
        const fs::path path = folder.write(file.name, file.bytes);
        for (std::vector<std::string> arguments : commands) {
            arguments.insert(arguments.begin() + 1, path.string());
            SCOPED_TRACE(file.name + (" " + arguments[0] + " " + arguments.back()));
            ProgramRun run;
            EXPECT_EQ(opensDuring(path, [&] { run = dgnconv(arguments); }), 1);
            EXPECT_EQ(run.status, file.status) << run.err;
        }
    }
}
