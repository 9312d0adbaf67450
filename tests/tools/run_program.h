// Runs the built dgnconv as a person runs it: a separate process, no standard input, its
// output and exit status collected.
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/temp_folder.h"

extern char** environ;

struct ProgramRun {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The argument vector of `all` (the program first), ending in a null pointer; it points into
// `all`, which outlives it.
inline std::vector<char*> argumentVector(std::vector<std::string>& all)
{
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return argv;
}

// The exit status of the child `pid`, once it ends; -1 when it did not exit normally.
inline int exitStatusOf(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `program` with `arguments`; `program` is also its first argument. Standard input is
// the file `input`, or nothing.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::filesystem::path& input = "/dev/null")
{
    TempFolder capture;
    const auto outPath = capture / "out";
    const auto errPath = capture / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentVector(all);

    ProgramRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0)
        run.status = exitStatusOf(pid);
    posix_spawn_file_actions_destroy(&actions);
    run.out = readWhole(outPath);
    run.err = readWhole(errPath);
    return run;
}

inline ProgramRun dgnconv(const std::vector<std::string>& arguments)
{
    return runProgram(DGNCONV_PROGRAM, arguments);
}

inline ProgramRun dgnconvWithInput(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& input)
{
    return runProgram(DGNCONV_PROGRAM, arguments, input);
}

// Runs dgnconv as on a disk that fills up after `fileBytes` bytes of any one file: the system
// refuses a write past that size ("File too large"; the limit's signal, which would kill the
// program, is ignored as a full disk sends none), and its processes inherit the limit.
inline ProgramRun dgnconvWithFilesUpTo(rlim_t fileBytes, const std::vector<std::string>& arguments)
{
    TempFolder capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    std::vector<std::string> all{DGNCONV_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentVector(all);

    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec.
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limit{fileBytes, fileBytes};
        if (in < 0 || out < 0 || err < 0 || dup2(in, STDIN_FILENO) < 0 ||
            dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0 ||
            signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    if (pid > 0)
        run.status = exitStatusOf(pid);
    run.out = readWhole(outPath);
    run.err = readWhole(errPath);
    return run;
}

// The lines of a text, without their newlines.
inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Standard error without the summary line that ends a batch ("3 files: 2 converted, 1 failed,
// in 0:00", or "2 read", "5 listed"), whose time differs from run to run; the summary is
// checked on its own.
inline std::string withoutSummary(const std::string& err)
{
    const std::size_t last = err.rfind('\n', err.size() >= 2 ? err.size() - 2 : 0);
    const std::size_t start = last == std::string::npos ? 0 : last + 1;
    const std::string line = err.substr(start);
    if ((line.find(" files: ") != std::string::npos || line.find(" file: ") != std::string::npos) &&
        line.find(", in ") != std::string::npos)
        return err.substr(0, start);
    return err;
}
