// The view state (rotation, translation, camera, view origin) and size fitting.
#include <algorithm>
#include <cmath>

#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/drawing/validation.h"

using vk::Drawing;
using vk::drawingOf;
using vk::usable;

namespace {

// Rounds to the nearest whole number, halves away from zero, and holds the result to 1 through
// 2147483647: 0.3 gives 1, 2.5 gives 3, 3e9 gives 2147483647.
int32_t roundedSize(double value)
{
    double rounded = std::round(value);
    // Written as a negation so that a NaN, for which every comparison is false, also gives 1 and
    // never reaches the cast.
    if (!(rounded >= 1.0))
        return 1;
    // The limit is applied before the cast, because converting a double outside int32_t's range is
    // undefined behaviour.
    return rounded > 2147483647.0 ? 2147483647 : static_cast<int32_t>(rounded);
}

}  // namespace

extern "C" int32_t vkGetRotation(VectorHandle* handle, VectorRotation* rotation)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (rotation == nullptr)
        return VK_ERR_BAD_RECORD;
    *rotation = drawing->view().rotation;
    return VK_SUCCESS;
}

// A null rotation puts back the default one. Values are checked before the view is touched, so a
// refused call leaves the earlier rotation in force.
extern "C" int32_t vkSetRotation(VectorHandle* handle, const VectorRotation* rotation)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (rotation != nullptr && !usable(*rotation))
        return VK_ERR_BAD_RECORD;
    drawing->view().rotation = rotation != nullptr ? *rotation : VectorRotation{};
    return VK_SUCCESS;
}

// A null offset removes the translation, which is a different state from storing a zero one. The
// last parameter is ignored.
extern "C" int32_t vkSetTranslation(VectorHandle* handle, const VectorPoint* offset,
                                    const VectorPoint*)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (offset != nullptr && !usable(*offset))
        return VK_ERR_BAD_RECORD;
    if (offset != nullptr)
        drawing->view().translation = *offset;
    else
        drawing->view().translation.reset();
    return VK_SUCCESS;
}

extern "C" int32_t vkSetCamera(VectorHandle* handle, const VectorCamera* camera)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (camera == nullptr) {
        drawing->view().camera.reset();
        return VK_SUCCESS;
    }
    // The caller must set the record's size field to exactly this build's sizeof(VectorCamera), or
    // the camera is refused. Zoom must be above zero as well as usable.
    if (camera->size != static_cast<int32_t>(sizeof(VectorCamera)) || !usable(camera->zoom) ||
        !(camera->zoom > 0.0) || !usable(camera->centreX) || !usable(camera->centreY))
        return VK_ERR_BAD_RECORD;
    drawing->view().camera = *camera;
    return VK_SUCCESS;
}

extern "C" int32_t vkSetViewOrigin(VectorHandle* handle, const VectorViewOrigin* origin)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    drawing->view().viewOrigin = origin != nullptr ? *origin : VectorViewOrigin{};
    return VK_SUCCESS;
}

// Width and height carry the box in and the fitted size out. They stay as given, still with
// success, when nothing is shown or the margins leave no room.
extern "C" int32_t vkFitSize(VectorHandle* handle, int32_t mode, int32_t* width, int32_t* height)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (width == nullptr || height == nullptr || *width < 1 || *height < 1)
        return VK_ERR_BAD_RECORD;
    const auto shown = drawing->shown();
    if (!shown)
        return VK_SUCCESS;
    double w = shown->width();
    double h = shown->height();
    if (!(w > 0.0) && !(h > 0.0))
        return VK_SUCCESS;  // a single point has no shape to fit
    // A host's frame keeps its margins free around what is fitted, when they leave room.
    const int64_t margin = drawing->margin;
    // Worked out in 64 bits, since doubling a large margin could overflow 32.
    const int64_t insideWidth = *width - 2 * margin;
    const int64_t insideHeight = *height - 2 * margin;
    if (insideWidth < 1 || insideHeight < 1)
        return VK_SUCCESS;

    // Every mode fits what is shown inside the box: the side that limits stays, the other
    // follows the shown part's aspect ratio (at least one pixel for a flat drawing).
    (void)mode;
    int32_t fitWidth = static_cast<int32_t>(insideWidth);
    int32_t fitHeight = static_cast<int32_t>(insideHeight);
    // Compares the aspect ratios by cross-multiplying, so a zero width or height is never a
    // divisor, here or in the branch taken. With an 820 by 620 box, margin 10 and a shown part of
    // 400 by 100, the inside is 800 by 600; 240000 >= 80000, so width limits, height becomes 200,
    // and the result is 820 by 220.
    if (w * fitHeight >= h * fitWidth)
        fitHeight = roundedSize(h / w * fitWidth);
    else
        fitWidth = roundedSize(w / h * fitHeight);
    *width = static_cast<int32_t>(std::min<int64_t>(fitWidth + 2 * margin, INT32_MAX));
    *height = static_cast<int32_t>(std::min<int64_t>(fitHeight + 2 * margin, INT32_MAX));
    return VK_SUCCESS;
}
