// Keeps what a campaign's fork jobs say. libFuzzer's fork mode sends each job's output to a log
// of its own in a temporary folder, deletes it when the job ends and keeps only its lines with
// "ERROR:": the stacks, the sanitizers' summaries and the targets' own messages went with it.
// With DGN_FUZZ_JOB_LOGS naming a folder, a fork job (its command line has -stop_file, which
// only fork mode gives its jobs) writes everything to FOLDER/<pid>.log instead, where the
// campaign finds it afterwards; the fork parent and every other run keep their output as it is.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* folder = std::getenv("DGN_FUZZ_JOB_LOGS");
    if (folder == nullptr || *folder == '\0')
        return 0;
    bool job = false;
    for (int i = 1; i < *argc; ++i)
        job = job || std::strncmp((*argv)[i], "-stop_file=", 11) == 0;
    if (!job)
        return 0;
    const std::string path = std::string(folder) + "/" + std::to_string(::getpid()) + ".log";
    const int log = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) {
        std::perror(path.c_str());
        return 0;  // the job still runs, its output where libFuzzer put it
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::close(log);
    return 0;
}
