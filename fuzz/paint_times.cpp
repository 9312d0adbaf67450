// Times painting: each design of the given folders is converted (fltInfo) and painted as a
// raster fltLoad of 256 x 256 from the cache, a few times over, and the slowest are printed
// with their time per kilobyte of design. A report for people, not a test: it asserts nothing
// about times.
//
//     paint_times [-n COUNT] FOLDER...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/inputs.h"
#include "interface/exports.h"
#include "interface/results.h"

namespace {

constexpr int32_t kSize = 256;

int32_t ignoreRow(uint32_t, BitmapHandle*, uint8_t*, uint32_t, int32_t, uint32_t, uint32_t)
{
    return FLT_SUCCESS;
}

struct Timing {
    std::string file;
    size_t bytes = 0;
    double convert = 0;  // seconds, the best of the repetitions
    double paint = 0;
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// One conversion and one paint; false when the design converts to no picture.
bool timeOnce(const std::vector<uint8_t>& data, double& convert, double& paint)
{
    MemoryInput file(data.data(), data.size());
    FileInfo info{};
    HostFileState fileState{};
    InfoRequest request{};
    request.fileHandle = file.handle();
    request.fileInfo = &info;
    request.fileState = &fileState;
    request.width = kSize;
    request.height = kSize;
    request.sizingMode = 1;  // the requested size
    const Clock::time_point start = Clock::now();
    if (fltInfo(&request) != FLT_SUCCESS)
        return false;
    const Clock::time_point converted = Clock::now();

    BitmapHandle bitmap{};
    LoadRequest load{};
    load.fileName = "/nonexistent/the cache is used, not the file";
    load.bitmap = &bitmap;
    load.rowCallback = ignoreRow;
    load.width = kSize;
    load.height = kSize;
    load.fileState = &fileState;
    load.paintFlag = 1;
    load.mode = FLT_MODE_RASTER;
    const int32_t result = fltLoad(&load);
    const Clock::time_point painted = Clock::now();
    fltFreeData(static_cast<InfoCache*>(fileState.privateData), 0);
    convert = seconds(start, converted);
    paint = seconds(converted, painted);
    return result == FLT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t shown = 10;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
        shown = static_cast<size_t>(std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [-n COUNT] FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<Timing> timings;
    for (int i = first; i < argc; ++i) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
            Timing timing{entry.path().string(), data.size(), 1e9, 1e9};
            bool painted = true;
            for (int repeat = 0; repeat < 3 && painted; ++repeat) {
                double convert = 0, paint = 0;
                painted = timeOnce(data, convert, paint);
                timing.convert = std::min(timing.convert, convert);
                timing.paint = std::min(timing.paint, paint);
            }
            if (painted)
                timings.push_back(timing);
        }
    }
    std::sort(timings.begin(), timings.end(),
              [](const Timing& a, const Timing& b) { return a.paint > b.paint; });
    std::printf("%zu designs painted at %d x %d; the slowest to paint:\n", timings.size(), kSize,
                kSize);
    std::printf("%10s %10s %12s %10s  %s\n", "paint ms", "convert ms", "paint ms/KB", "bytes",
                "design");
    for (size_t i = 0; i < std::min(shown, timings.size()); ++i) {
        const Timing& t = timings[i];
        std::printf("%10.2f %10.2f %12.3f %10zu  %s\n", t.paint * 1e3, t.convert * 1e3,
                    t.paint * 1e3 / (static_cast<double>(t.bytes) / 1024.0), t.bytes,
                    t.file.c_str());
    }
    return 0;
}
