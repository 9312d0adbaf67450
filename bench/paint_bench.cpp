// Paints a drawing into a bitmap on each of several thread counts and reports, as one JSON
// object, the wall and CPU seconds of each paint and the pixels in which it differs from the
// paint on the first thread count given (bands against one paint):
//
//     paint_bench [--design FILE] [--size N] [--threads 1,8] [--aliased]
//
//     {"objects": N, "size": N, "paints": [{"threads": T, "wall": s, "cpu": s,
//       "differing_pixels": P}, ...]}
//
// The drawing is the design's, read through the module next to the program, or else one of
// 1,000,000 line segments and 100,000 texts of a few sizes and angles (4096 x 4096 by default).
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/paint_options.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kTexts = 100000;
constexpr int kSize = 4096;
constexpr double kDesignSize = 1000000;  // design units across the drawing

// Fills the handle with one visible layer, then the lines, then the texts. The engine's seed is
// fixed, so every run paints the same drawing. Returns false at the first layer or object that
// cannot be added, leaving what was added before in the handle.
bool build(VectorHandle* handle)
{
    vkInitHandle(handle);
    vkBeginDrawing(handle);
    LayerDescriptor layer = {};
    layer.size = sizeof layer;
    std::strcpy(layer.name, "0");
    layer.visible = 1;
    VectorLayerRef ref = {};
    if (vkAddLayer(handle, &layer, &ref, 0) != VK_SUCCESS ||
        vkSetActiveLayer(handle, &ref) != VK_SUCCESS)
        return false;

    // Short segments scattered over the drawing in runs of one colour, as a design's
    // elements come, and texts of a few sizes and angles.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0, kDesignSize);
    std::uniform_real_distribution<double> step(-2000, 2000);
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < kLines; ++i) {
        LineDescriptor line;
        vkInitObject(&line);
        line.header.size = sizeof line;
        line.header.type = VK_OBJECT_LINE;
        // The draws inside braces are evaluated left to right, so x comes before y on any
        // compiler. The end is derived from the start, which must be set first, and may fall up to
        // 2000 units outside the drawing.
        line.start = {place(random), place(random), 0, 0};
        line.end = {line.start.x + step(random), line.start.y + step(random), 0, 0};
        line.pen = {sizeof(VectorPen), VK_PEN_SOLID, (i / 5000) % 3, 1, colours[(i / 1000) % 5]};
        if (vkAddObject(handle, nullptr, VK_OBJECT_LINE, &line, nullptr) != VK_SUCCESS)
            return false;
    }
    const char* words[] = {"A-101", "PUMP HOUSE", "Section 4", "N 45 E", "Elev. 12.50"};
    for (int i = 0; i < kTexts; ++i) {
        TextDescriptor text;
        vkInitObject(&text);
        text.header.size = sizeof text;
        text.header.type = VK_OBJECT_TEXT;
        text.origin = {place(random), place(random), 0, 0};
        text.text = words[i % 5];
        // The small cycles of i mix the variants: alignments 0, 4 and 8, and sizes 800, 1200, 1600
        // and 2000. Word and colour share i % 5, so a given word has one colour.
        text.alignment = (i % 3) * 4;
        text.height = text.width = 800 + 400 * (i % 4);
        text.pen = {sizeof(VectorPen), VK_PEN_SOLID, 0, 1, colours[i % 5]};
        text.brush = {sizeof(VectorBrush), VK_BRUSH_SOLID, colours[i % 5], 0};
        text.fontRecordSize = sizeof(LOGFONTA);
        std::memset(&text.font, 0, sizeof text.font);
        text.font.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(text.font.lfFaceName, "Arial");
        // Receives the reference to the new text, which the rotation below needs to find it.
        VectorObjectRef added = {};
        if (vkAddObject(handle, nullptr, VK_OBJECT_TEXT, &text, &added) != VK_SUCCESS)
            return false;
        // Angles go from 0 to 105 in steps of 15, about the text's own origin, so the text turns
        // in place.
        VectorRotation rotation = {{0, 0, (i % 8) * 15.0}};
        vkRotateObject(handle, &rotation, &added, &text.origin, 0);
    }
    return true;
}

double cpuSeconds()
{
    // RUSAGE_SELF sums user and system time over all threads of the process, so a paint on several
    // threads can show more CPU than wall seconds.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Parses a list such as "1,8" into {1, 8}. An empty result means a bad list: no text at all, an
// entry that is not a number, or a count outside 1 to 64. One trailing comma is accepted.
std::vector<int> threadCounts(const char* list)
{
    std::vector<int> counts;
    for (const char* at = list; *at != '\0';) {
        char* end = nullptr;
        const long count = std::strtol(at, &end, 10);
        // strtol leaves end at the start when it finds no digits; without this test the loop would
        // never advance.
        if (end == at || count < 1 || count > 64)
            return {};
        counts.push_back(static_cast<int>(count));
        at = *end == ',' ? end + 1 : end;
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* design = nullptr;
    int size = kSize;
    std::vector<int> threads = {1, 8};
    int antialias = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that lacks its value matches none of the valued branches and ends in the last
        // one, where size 0 brings up the usage text.
        const bool valued = i + 1 < argc;
        if (option == "--design" && valued)
            design = argv[++i];
        else if (option == "--size" && valued)
            size = std::atoi(argv[++i]);
        else if (option == "--threads" && valued)
            threads = threadCounts(argv[++i]);
        else if (option == "--aliased")
            antialias = 0;
        else
            size = 0;
    }
    if (size < 1 || size > 16384 || threads.empty()) {
        std::fprintf(stderr, "usage: paint_bench [--design FILE] [--size N] [--threads 1,8] "
                             "[--aliased]\n");
        return 2;
    }

    // Static storage keeps the handle off the stack. It is declared outside the try block because
    // the paints need the drawing after the module and the session are gone.
    static VectorHandle handle;
    vkInitHandle(&handle);
    try {
        if (design != nullptr) {
            const dgnhost::Module module(dgnhost::moduleNextToProgram());
            dgnhost::Session session(module, design);
            dgnhost::InfoOptions options;
            // Makes the host call read the design into this handle, the same one that build()
            // fills otherwise.
            options.drawing = &handle;
            if (!session.info(options).ok()) {
                std::fprintf(stderr, "paint_bench: %s could not be read\n", design);
                return 1;
            }
        } else if (!build(&handle)) {
            std::fprintf(stderr, "paint_bench: the drawing could not be built\n");
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "paint_bench: %s\n", error.what());
        return 1;
    }
    VkxDrawingInfo drawing{};
    vkxGetDrawingInfo(&handle, &drawing);

    // The pixels of each finished paint, in the order of the thread counts; the first is the
    // reference for the others.
    std::vector<std::vector<uint8_t>> pictures;
    std::string paints;
    for (const int count : threads) {
        static BitmapHandle bitmap;
        ikInitBitmap(&bitmap, size, size, 24);
        if (ikAllocBitmap(&bitmap, 1) != IK_SUCCESS) {
            std::fprintf(stderr, "paint_bench: no bitmap of %d x %d\n", size, size);
            return 1;
        }
        vkxSetPaintThreads(count);
        DeviceContext dc = ikCreateDC(&bitmap);
        // Each paint starts from the same cleared bitmap, so pixels the drawing does not touch
        // compare equal.
        ikFillBitmap(&bitmap, 0);
        SetRect(&handle.viewport, 0, 0, size, size);
        handle.paintFlag = antialias;
        // Only vkPaint is timed: allocating, clearing and reading back the bitmap stay outside
        // both clocks.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        const int32_t result = vkPaint(dc, &handle, 1);
        const double cpu = cpuSeconds() - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ikDeleteDC(dc);
        if (result != VK_SUCCESS) {
            std::fprintf(stderr, "paint_bench: vkPaint failed with %d\n", result);
            return 1;
        }
        std::vector<uint8_t> pixels;
        // A bitmap row may be longer than its pixels. The whole row is fetched, but only its first
        // 3 * size bytes are kept, so padding never counts as a difference and pixel n starts at
        // byte 3 * n.
        std::vector<uint8_t> row(static_cast<size_t>(bitmap.bytesPerLine));
        for (int y = 0; y < size; ++y) {
            ikGetBitmapRow(&bitmap, row.data(), y, bitmap.bytesPerLine);
            pixels.insert(pixels.end(), row.begin(), row.begin() + 3 * size);
        }
        ikFreeBitmap(&bitmap);
        // Stays 0 for the first paint, which has nothing to be compared with.
        long differing = 0;
        if (!pictures.empty())
            for (size_t at = 0; at < pixels.size(); at += 3)
                differing += std::memcmp(&pixels[at], &pictures.front()[at], 3) != 0;
        // Moved, not copied: a paint of 4096 x 4096 takes 48 MiB, and each is held until the
        // program ends.
        pictures.push_back(std::move(pixels));
        char one[160];
        std::snprintf(one, sizeof one,
                      "%s{\"threads\": %d, \"wall\": %.4f, \"cpu\": %.4f, "
                      "\"differing_pixels\": %ld}",
                      paints.empty() ? "" : ", ", count, wall, cpu, differing);
        paints += one;
    }
    std::printf("{\"objects\": %d, \"size\": %d, \"antialias\": %s, \"paints\": [%s]}\n",
                drawing.objectCount, size, antialias ? "true" : "false", paints.c_str());
    vkFreeHandle(&handle);
    return 0;
}
