// The object walk that every target shares; vkPaint, over a device context, is each back
// end's (cairo/vk_paint.cpp, gdi/vk_paint.cpp).
#include "toolkit/vector/painting/object_walk.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/object_painter.h"
#include "toolkit/vector/painting/page_colours.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/paint_options.h"
#include "toolkit/vkx/warnings.h"
#include "toolkit/vector/painting/view_transform.h"

namespace {

// Below this many pixels a picture paints faster on one thread than it takes to share it out,
// unless its drawing has at least this many objects: their strokes cost their segments however
// small the picture (300,000 objects at 1024 x 1024 paint in 2.0 s on one thread, 0.35 s on 15).
constexpr int64_t kPixelsForThreads = 2048 * 1024;
constexpr size_t kObjectsForThreads = 50000;
constexpr int32_t kMostThreads = 64;

// 0 leaves the count to paintThreadsFor, which then goes by the picture's size. Atomic, so one
// thread may set it while another reads it.
std::atomic<int32_t> paintThreads{0};

void paintObject(ObjectPainter& painter, const vk::Drawing& drawing, const vk::Object& object,
                 std::vector<VectorPoint>& scratch)
{
    std::span<const VectorPoint> points = drawing.pointsOf(object, scratch);
    double turn = object.rotation.angles[2];
    switch (object.kind) {
    case vk::ObjectKind::line:
        if (points.size() >= 2)
            painter.line(points[0], points[1], object.pen);
        break;
    case vk::ObjectKind::polyline:
        painter.polyline(points, object.pen);
        break;
    case vk::ObjectKind::polygon:
        painter.polygon(points, object.pen, object.brush);
        break;
    case vk::ObjectKind::ellipse:
        if (!points.empty())
            painter.ellipse(points[0], object.radii[0], object.radii[1], turn, object.pen,
                            object.brush);
        break;
    case vk::ObjectKind::arc:
        // Turning an arc about its centre shifts its start and keeps its sweep: start 30, sweep 90
        // and turn 45 run from 75 to 165 degrees.
        if (!points.empty())
            painter.arc(points[0], object.radii[0], object.angles[0] + turn, object.angles[1],
                        object.pen);
        break;
    case vk::ObjectKind::text:
        if (!points.empty()) {
            const LOGFONTA& font = drawing.fontOf(object);
            // strnlen stops at LF_FACESIZE, so a name that fills the array without a NUL is not
            // read past its end.
            std::string_view face(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
            painter.text(points[0], drawing.textOf(object), object.alignment, object.height,
                         object.width, turn, object.pen, face);
        }
        break;
    }
}

}  // namespace

int32_t paintDrawing(Painter& painter, VectorHandle* handle, const PixelRect& viewport)
{
    const vk::Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (viewport.empty())
        return VK_SUCCESS;
    painter.clipTo(viewport);
    if (drawing->background && *drawing->background != VKX_NO_BACKGROUND)
        painter.clear(*drawing->background & 0xFFFFFF);
    const std::optional<vk::Bounds> shown = drawing->shown();
    if (shown) {
        // The margin is kept inside the viewport when it leaves a pixel to paint in.
        PixelRect inside = viewport;
        const double margin = drawing->margin;
        if (viewport.right - viewport.left > 2 * margin + 1 &&
            viewport.bottom - viewport.top > 2 * margin + 1)
            inside = {viewport.left + margin, viewport.top + margin, viewport.right - margin,
                      viewport.bottom - margin};
        ViewTransform view(*shown, drawing->view(), inside);
        if (drawing->window) {
            // Nothing outside the window: its corners land on pixel centres, so the clip
            // reaches half a pixel beyond them.
            const PixelPoint a = view.map({shown->minX, shown->minY, 0});
            const PixelPoint b = view.map({shown->maxX, shown->maxY, 0});
            painter.clipTo({std::min(a.x, b.x) - 0.5, std::min(a.y, b.y) - 0.5,
                            std::max(a.x, b.x) + 0.5, std::max(a.y, b.y) + 0.5});
        }
        ObjectPainter objects(painter, view);
        const std::vector<vk::Layer>& layers = drawing->layers();
        // Every target passes here: what a layer hides and what the page recolours is the
        // same in bitmaps, SVG and PDF.
        const PageColours colours(drawing->background, drawing->coloursForPage);
        std::vector<VectorPoint> scratch;  // points the drawing keeps in a compact form
        for (vk::Object object : drawing->objects()) {
            if (object.layer >= layers.size() || !layers[object.layer].visible)
                continue;
            if (colours.active()) {
                object.pen.colour = colours(object.pen.colour);
                object.brush.colour = colours(object.brush.colour);
            }
            paintObject(objects, *drawing, object, scratch);
        }
        tellTextsLeftOut(handle, objects.textsLeftOut());
    }
    painter.finish();
    return VK_SUCCESS;
}

void tellTextsLeftOut(VectorHandle* handle, size_t count)
{
    static std::mutex told;
    vk::Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr || count == 0)
        return;
    const auto most = static_cast<uint32_t>(std::min<size_t>(count, INT32_MAX));
    std::lock_guard hold(told);
    if (most <= drawing->textsLeftOutMost)
        return;
    // Through the toolkit's export, which the painter library reaches.
    if (vkxAddWarning(handle, "texts-too-large", static_cast<int32_t>(most - drawing->textsLeftOutMost),
                      -1, "texts too large to paint at the picture's scale, left out") == VK_SUCCESS)
        drawing->textsLeftOutMost = most;
}

// A negative count leaves the earlier setting in place; 0 goes back to the automatic choice, and
// 100 is stored as 64.
extern "C" int32_t vkxSetPaintThreads(int32_t threads)
{
    if (threads < 0)
        return VK_ERR_BAD_RECORD;
    paintThreads = std::min(threads, kMostThreads);
    return VK_SUCCESS;
}

int paintThreadsFor(int64_t pixels, size_t objects)
{
    const int32_t chosen = paintThreads;
    if (chosen > 0)
        return chosen;
    if (pixels < kPixelsForThreads && objects < kObjectsForThreads)
        return 1;
    return static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMostThreads));
}
