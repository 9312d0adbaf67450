// Paints a drawing of 1,000,000 line segments and 100,000 texts into a 4096 x 4096 bitmap,
// once anti-aliased and once without, and reports objects per second.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"

namespace {

constexpr int kLines = 1000000;
constexpr int kTexts = 100000;
constexpr int kSize = 4096;
constexpr double kDesignSize = 1000000;  // design units across the drawing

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
        text.alignment = (i % 3) * 4;
        text.height = text.width = 800 + 400 * (i % 4);
        text.pen = {sizeof(VectorPen), VK_PEN_SOLID, 0, 1, colours[i % 5]};
        text.brush = {sizeof(VectorBrush), VK_BRUSH_SOLID, colours[i % 5], 0};
        text.fontRecordSize = sizeof(LOGFONTA);
        std::memset(&text.font, 0, sizeof text.font);
        text.font.lfCharSet = DEFAULT_CHARSET;
        std::strcpy(text.font.lfFaceName, "Arial");
        VectorObjectRef added = {};
        if (vkAddObject(handle, nullptr, VK_OBJECT_TEXT, &text, &added) != VK_SUCCESS)
            return false;
        VectorRotation rotation = {{0, 0, (i % 8) * 15.0}};
        vkRotateObject(handle, &rotation, &added, &text.origin, 0);
    }
    return true;
}

}  // namespace

int main()
{
    static VectorHandle handle;
    auto started = std::chrono::steady_clock::now();
    if (!build(&handle)) {
        std::fprintf(stderr, "paint_bench: the drawing could not be built\n");
        return 1;
    }
    double built = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("built %d lines and %d texts in %.2f s\n", kLines, kTexts, built);

    static BitmapHandle bitmap;
    ikInitBitmap(&bitmap, kSize, kSize, 24);
    if (ikAllocBitmap(&bitmap, 1) != IK_SUCCESS) {
        std::fprintf(stderr, "paint_bench: no bitmap of %d x %d\n", kSize, kSize);
        return 1;
    }
    for (int antialias = 1; antialias >= 0; --antialias) {
        DeviceContext dc = ikCreateDC(&bitmap);
        ikFillBitmap(&bitmap, 0);
        SetRect(&handle.viewport, 0, 0, kSize, kSize);
        handle.paintFlag = antialias;
        auto start = std::chrono::steady_clock::now();
        vkPaint(dc, &handle, 1);
        ikDeleteDC(dc);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: painted %d objects into %d x %d in %.2f s: %.0f objects per second\n",
                    antialias ? "anti-aliased" : "aliased", kLines + kTexts, kSize, kSize,
                    seconds, (kLines + kTexts) / seconds);
    }
    ikFreeBitmap(&bitmap);
    vkFreeHandle(&handle);
    return 0;
}
