// The view state (rotation, translation, camera, view origin) and size fitting.
#include <cmath>

#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/drawing/validation.h"

using vk::Drawing;
using vk::drawingOf;
using vk::usable;

namespace {

int32_t roundedSize(double value)
{
    double rounded = std::round(value);
    if (!(rounded >= 1.0))
        return 1;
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

extern "C" int32_t vkFitSize(VectorHandle* handle, int32_t mode, int32_t* width, int32_t* height)
{
    Drawing* drawing = drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (width == nullptr || height == nullptr || *width < 1 || *height < 1)
        return VK_ERR_BAD_RECORD;
    auto extents = drawing->extents();
    if (!extents)
        return VK_SUCCESS;
    double w = extents->width();
    double h = extents->height();
    if (!(w > 0.0) && !(h > 0.0))
        return VK_SUCCESS;  // a single point has no shape to fit

    // Every mode fits the drawing inside the given box: the side that limits stays, the
    // other follows the drawing's aspect ratio (at least one pixel for a flat drawing).
    (void)mode;
    if (w * *height >= h * *width)
        *height = roundedSize(h / w * *width);
    else
        *width = roundedSize(w / h * *height);
    return VK_SUCCESS;
}
