// Whole-file conversion speed: generates a large 2D design with every element kind in the
// proportions of a real drawing, then converts it through the module as a host does (fltInfo
// into a drawing the module creates), and reports elements and megabytes per second and the
// process's peak memory.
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
    std::printf("design: %ld elements, %.1f MB, generated in %.2f s\n", elements, bytes / 1e6,
                generation);
    const double baseline = peakMegabytes();

    int status = 0;
    try {
        const dgnhost::Module module(modulePath);
        double best = 0;
        for (int run = 1; run <= runs; ++run) {
            dgnhost::Session session(module, design);
            const auto started = Clock::now();
            const dgnhost::InfoResult result = session.info();
            const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
            if (!result.ok()) {
                std::fprintf(stderr, "fltInfo failed with %d\n", result.code);
                status = 1;
                break;
            }
            best = run == 1 ? seconds : std::min(best, seconds);
            std::printf("run %d: %.3f s, %.0f elements/s, %.1f MB/s\n", run, seconds,
                        elements / seconds, bytes / 1e6 / seconds);
        }
        if (status == 0)
            std::printf("best: %.3f s, %.0f elements/s, %.1f MB/s; peak memory %.1f MB "
                        "(%.1f MB before the first conversion)\n",
                        best, elements / best, bytes / 1e6 / best, peakMegabytes(), baseline);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    fs::remove(design);
    return status;
}
