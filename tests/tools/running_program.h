// dgnconv run in the background, for the tests that stop, kill or race it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

// dgnconv started in a process group of its own, as a shell starts a job.
struct RunningProgram {
    pid_t pid = -1;
    int status = 0;

    // Standard error goes to `errors` when given, standard output to `output`.
    explicit RunningProgram(const std::vector<std::string>& arguments, const std::filesystem::path& errors = {},
                            const std::filesystem::path& output = "/dev/null")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.empty() ? "/dev/null" : errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<std::string> all{DGNCONV_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : all)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn(&pid, DGNCONV_PROGRAM, &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~RunningProgram()
    {
        if (pid > 0) {
            kill(-pid, SIGKILL);
            wait();
        }
    }
    void wait()
    {
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

