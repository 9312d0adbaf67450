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
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/builder/dgn_builder.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"

namespace fs = std::filesystem;
using dgnbuild::Builder;
using dgnbuild::Header;
using dgnbuild::IntPoint;

namespace {

// Writes a design of `count` elements after the signature, in chunks, so that the generator's
// own memory stays small beside the conversion's.
class DesignGenerator {
public:
    explicit DesignGenerator(uint32_t seed) : random_(seed) {}

    uintmax_t write(const fs::path& path, long count)
    {
        std::ofstream out(path, std::ios::binary);
        Builder head;
        head.signature(1532);  // a signature element of the usual size
        dgnbuild::ColourTriplets colours{};
        for (int i = 0; i < 256; ++i)
            colours[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                          static_cast<uint8_t>(i * 29)};
        head.colourTable(colours);
        flush(out, head);
        --count;

        while (count > 0) {
            Builder chunk;
            for (int i = 0; i < 10000 && count > 0; ++i, --count)
                addElement(chunk);
            flush(out, chunk);
        }
        Builder tail;
        tail.endOfDesign();
        flush(out, tail);
        out.close();
        return fs::file_size(path);
    }

private:
    void flush(std::ofstream& out, const Builder& builder)
    {
        out.write(reinterpret_cast<const char*>(builder.bytes().data()),
                  static_cast<std::streamsize>(builder.size()));
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double real(int low, int high) { return uniform(low, high); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    IntPoint point() { return {uniform(0, 4000000), uniform(0, 3000000)}; }

    // A path that wanders from a random start, as traced geometry does.
    std::vector<IntPoint> path(int vertices, bool closed)
    {
        std::vector<IntPoint> points;
        IntPoint at = point();
        for (int i = 0; i < vertices; ++i) {
            points.push_back(at);
            at.x += uniform(-5000, 5000);
            at.y += uniform(-5000, 5000);
        }
        if (closed)
            points.push_back(points.front());
        return points;
    }

    // Mostly short vertex lists, a few long ones.
    int vertexCount() { return chance(90) ? uniform(2, 12) : uniform(13, 200); }

    std::string characters()
    {
        std::string text(static_cast<size_t>(chance(80) ? uniform(1, 16) : uniform(17, 80)), ' ');
        for (char& c : text)
            c = static_cast<char>(uniform('A', 'Z'));
        return text;
    }

    Header header(bool deleted = false)
    {
        Header h;
        h.level = uniform(1, 63);
        h.deleted = deleted;
        h.symbology = {.style = uniform(0, 7), .weight = uniform(0, 10), .colour = uniform(0, 255)};
        if (chance(10))
            h.linkage = dgnbuild::Bytes(static_cast<size_t>(uniform(2, 8) * 2), 0x11);
        if (chance(5))
            h.properties = 0x8000;
        return h;
    }

    void addElement(Builder& out)
    {
        const int pick = uniform(1, 100);
        if (pick <= 36)
            out.lineString(path(vertexCount(), false), header());
        else if (pick <= 54)
            out.line(point(), point(), header());
        else if (pick <= 70)
            out.text({.justification = static_cast<uint8_t>(uniform(0, 14)),
                      .lengthMultiplier = uniform(100, 5000),
                      .heightMultiplier = uniform(100, 5000),
                      .rotation = chance(70) ? 0 : uniform(0, 129599999),
                      .origin = point(),
                      .characters = characters()},
                     header());
        else if (pick <= 78)
            out.shape(path(uniform(3, 19), true), header());
        else if (pick <= 83)
            out.arc({.start = uniform(0, 129599999), .sweep = uniform(-129599999, 129599999),
                     .primary = real(10, 100000), .secondary = real(10, 100000),
                     .centre = {real(0, 4000000), real(0, 3000000)}},
                    header());
        else if (pick <= 87)
            out.ellipse({.primary = real(10, 100000), .secondary = real(10, 100000),
                         .centre = {real(0, 4000000), real(0, 3000000)}},
                        header());
        else if (pick <= 90)
            out.curve(path(vertexCount(), false), header());
        else if (pick <= 91)
            out.bsplinePoles(path(uniform(4, 20), false), header());
        else if (pick <= 97) {
            // Deleted elements: edits leave many behind.
            if (chance(50))
                out.lineString(path(vertexCount(), false), header(true));
            else
                out.text({.origin = point(), .characters = characters()}, header(true));
        } else {
            // Element kinds the filter does not draw (complex headers, cells).
            out.element(chance(50) ? 12 : 2, dgnbuild::Bytes(16, 0), header());
        }
    }

    std::mt19937 random_;
};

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
    const uintmax_t bytes = DesignGenerator(20261222).write(design, elements);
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
