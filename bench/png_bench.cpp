// png_bench PNG...: dgnconv's PNG encoder on the pixels of the pictures given (rendered
// drawings), through the drawing writer and through the library at the same level, in turns,
// in one run. For each route: wall and CPU seconds (the medians of the runs, the
// compressing threads' CPU included) of encoding every picture, and the files' bytes; then
// the ratios, library over drawing writer. Every file written is read back with libpng and
// must give exactly the pixels given; exits 1 if one does not.
//
//   png_bench [--runs N] [--level L] PNG...
//
// Prints one line a route and one of ratios, as `bench/run` quotes them.
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/png/png_encoder.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    fs::path path;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

bool readRgb(const fs::path& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGB;
    picture = {path, image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
    double wall = 0;
    double cpu = 0;
    uint64_t bytes = 0;
};

// Encodes every picture into `folder` as a raster load hands rows over (blue, green, red).
Figures encodeAll(const std::vector<Picture>& pictures, const std::vector<std::vector<uint8_t>>& bgr,
                  const fs::path& folder, int level)
{
    Figures figures;
    const double cpu = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Picture& picture = pictures[i];
        dgnconv::PngEncoder encoder(folder / picture.path.filename(), int32_t(picture.width),
                                    int32_t(picture.height), 96, {level});
        const size_t rowBytes = 3 * size_t(picture.width);
        std::optional<dgnconv::Failure> failure = encoder.failure();
        for (uint32_t y = 0; y < picture.height && !failure; ++y)
            failure = encoder.writeRow(bgr[i].data() + y * rowBytes);
        if (!failure)
            failure = encoder.finish();
        if (failure) {
            std::fprintf(stderr, "png_bench: %s\n", failure->cause.c_str());
            std::exit(2);
        }
    }
    figures.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    figures.cpu = cpuSeconds() - cpu;
    for (const Picture& picture : pictures)
        figures.bytes += fs::file_size(folder / picture.path.filename());
    return figures;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    int level = 4;
    std::vector<Picture> pictures;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--runs" || argument == "--level") && i + 1 < argc) {
            (argument == "--runs" ? runs : level) = std::atoi(argv[++i]);
            continue;
        }
        Picture picture;
        if (!readRgb(argument, picture)) {
            std::fprintf(stderr, "png_bench: %s: not a PNG that libpng reads\n", argv[i]);
            return 2;
        }
        pictures.push_back(std::move(picture));
    }
    if (pictures.empty() || runs < 1) {
        std::fprintf(stderr, "usage: png_bench [--runs N] [--level L] PNG...\n");
        return 2;
    }
    std::vector<std::vector<uint8_t>> bgr;
    for (const Picture& picture : pictures) {
        std::vector<uint8_t> rows(picture.rgb.size());
        for (size_t at = 0; at + 2 < rows.size(); at += 3) {
            rows[at] = picture.rgb[at + 2];
            rows[at + 1] = picture.rgb[at + 1];
            rows[at + 2] = picture.rgb[at];
        }
        bgr.push_back(std::move(rows));
    }
    const fs::path scratch = fs::temp_directory_path() / ("png_bench-" + std::to_string(getpid()));
    const char* names[2] = {"drawing writer", "library"};
    std::vector<double> wall[2], cpu[2];
    uint64_t bytes[2] = {};
    int status = 0;
    for (int run = 0; run < runs; ++run) {
        for (int route = 0; route < 2; ++route) {
            // The library route is the environment's switch, read by each picture.
            if (route == 1)
                setenv("DGNCONV_PNG_LIBRARY", "1", 1);
            else
                unsetenv("DGNCONV_PNG_LIBRARY");
            const fs::path folder = scratch / std::to_string(route);
            fs::create_directories(folder);
            const Figures figures = encodeAll(pictures, bgr, folder, level);
            wall[route].push_back(figures.wall);
            cpu[route].push_back(figures.cpu);
            bytes[route] = figures.bytes;
            if (run == 0) {
                for (const Picture& picture : pictures) {
                    Picture back;
                    if (!readRgb(folder / picture.path.filename(), back) || back.rgb != picture.rgb) {
                        std::fprintf(stderr, "png_bench: %s through the %s: pixels differ\n",
                                     picture.path.c_str(), names[route]);
                        status = 1;
                    }
                }
            }
        }
    }
    unsetenv("DGNCONV_PNG_LIBRARY");
    fs::remove_all(scratch);
    for (int route = 0; route < 2; ++route)
        std::printf("%s, level %d: %zu pictures, wall %.4f s, CPU %.4f s, %llu bytes\n",
                    names[route], level, pictures.size(), median(wall[route]), median(cpu[route]),
                    static_cast<unsigned long long>(bytes[route]));
    std::printf("library / drawing writer: wall %.2fx, CPU %.2fx, bytes %.3fx\n",
                median(wall[1]) / median(wall[0]), median(cpu[1]) / median(cpu[0]),
                double(bytes[1]) / double(bytes[0]));
    return status;
}
