// Whole-file conversion speed: generates a large 2D design with every element kind in the
// proportions of a real drawing, then converts it through the module as a host does (fltInfo
// into a drawing the module creates), and reports the wall and CPU seconds of every run and the
// process's peak memory as one JSON object:
//
//     {"elements": N, "megabytes": MB, "runs": [{"wall": s, "cpu": s}, ...],
//      "peak_mb": MB, "baseline_mb": MB}
//
//     convert_bench [elements = 1000000] [runs = 3] [module = next to the program]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/design_generator.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"

namespace fs = std::filesystem;

namespace {

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv)
{
    const long elements = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path modulePath = argc > 3 ? fs::path(argv[3]) : dgnhost::moduleNextToProgram();
    if (elements < 1) {
        std::fprintf(stderr, "usage: convert_bench [elements] [runs] [module]\n");
        return 2;
    }

    const fs::path design =
        fs::temp_directory_path() / ("convert-bench-" + std::to_string(getpid()) + ".dgn");
    using Clock = std::chrono::steady_clock;
    const auto generated = Clock::now();
    const uintmax_t bytes = dgnbench::DesignGenerator(20261222).write(design, elements);
    const double generation = std::chrono::duration<double>(Clock::now() - generated).count();
    const double baseline = peakMegabytes();

    int status = 0;
    try {
        const dgnhost::Module module(modulePath);
        std::string times;
        for (int run = 1; run <= runs; ++run) {
            dgnhost::Session session(module, design);
            const auto started = Clock::now();
            const double cpuStarted = cpuSeconds();
            const dgnhost::InfoResult result = session.info();
            const double cpu = cpuSeconds() - cpuStarted;
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            if (!result.ok()) {
                std::fprintf(stderr, "fltInfo failed with %d\n", result.code);
                status = 1;
                break;
            }
            char one[64];
            std::snprintf(one, sizeof one, "%s{\"wall\": %.4f, \"cpu\": %.4f}",
                          times.empty() ? "" : ", ", seconds, cpu);
            times += one;
        }
        if (status == 0)
            std::printf("{\"elements\": %ld, \"megabytes\": %.1f, \"generated_in\": %.2f, "
                        "\"runs\": [%s], \"peak_mb\": %.1f, \"baseline_mb\": %.1f}\n",
                        elements, bytes / 1e6, generation, times.c_str(), peakMegabytes(),
                        baseline);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    fs::remove(design);
    return status;
}
