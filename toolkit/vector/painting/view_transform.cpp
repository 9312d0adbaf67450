/*
 * Works out rotation, pivot, scale and pixel centre once in the constructor, so that mapping a
 * point costs one matrix product and a few sums. A position is moved by the translation, taken
 * relative to the pivot, turned, taken relative to the view centre, scaled, and placed about the
 * pixel centre with y flipped. A vector is only turned, scaled and flipped, as the offsets would
 * cancel out between two points.
 */
#include "toolkit/vector/painting/view_transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

ViewTransform::ViewTransform(const vk::Bounds& extents, const vk::ViewState& view,
                             const PixelRect& viewport)
{
    // R = Rz * Ry * Rx: the turn about x first.
    double a[3];
    for (int i = 0; i < 3; ++i)
        a[i] = finiteOr(view.rotation.angles[i], 0) * std::numbers::pi / 180;
    double cx = std::cos(a[0]), sx = std::sin(a[0]);
    double cy = std::cos(a[1]), sy = std::sin(a[1]);
    double cz = std::cos(a[2]), sz = std::sin(a[2]);
    double r[3][3] = {{cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx},
                      {sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx},
                      {-sy, cy * sx, cy * cx}};
    std::copy(&r[0][0], &r[0][0] + 9, &rotation_[0][0]);

    pivot_ = {(extents.minX + extents.maxX) / 2, (extents.minY + extents.maxY) / 2, 0};
    if (view.translation)
        translation_ = {finiteOr(view.translation->x, 0), finiteOr(view.translation->y, 0),
                        finiteOr(view.translation->z, 0)};

    // The turned extents' bounding box decides the fit.
    double half[3] = {extents.width() / 2, extents.height() / 2, 0};
    double width = 0, height = 0;
    // The box's size along an axis is the sum of the sides weighted by the absolute matrix
    // entries: 100 by 50 turned 90 degrees about z needs 50 by 100.
    for (int k = 0; k < 3; ++k) {
        width += 2 * std::abs(rotation_[0][k]) * half[k];
        height += 2 * std::abs(rotation_[1][k]) * half[k];
    }
    // One pixel less, as the corners land on pixel centres: 101 pixels give a room of 100.
    double room[2] = {std::max(0.0, viewport.right - viewport.left - 1),
                      std::max(0.0, viewport.bottom - viewport.top - 1)};
    double fit = 1;
    if (width > 0 && height > 0)
        fit = std::min(room[0] / width, room[1] / height);
    else if (width > 0)
        fit = room[0] / width;
    else if (height > 0)
        fit = room[1] / height;

    double zoom = 1;
    viewCentre_ = {0, 0, 0};
    if (view.camera) {
        zoom = view.camera->zoom;
        if (!std::isfinite(zoom) || zoom <= 0)
            zoom = 1;
        // Turned here because map() subtracts it after turning; a coordinate that is not finite
        // falls back to the pivot's and adds no offset.
        viewCentre_ = rotate({finiteOr(view.camera->centreX, pivot_.x) - pivot_.x,
                              finiteOr(view.camera->centreY, pivot_.y) - pivot_.y, 0});
    }
    // A tiny extent can make the quotient overflow to infinity; the scale is then 1.
    scale_ = std::isfinite(fit * zoom) ? fit * zoom : 1;
    pixelCentre_ = {(viewport.left + viewport.right) / 2 + view.viewOrigin.x,
                    (viewport.top + viewport.bottom) / 2 + view.viewOrigin.y};
}

DesignPoint ViewTransform::rotate(const DesignPoint& p) const
{
    const auto& r = rotation_;
    return {r[0][0] * p.x + r[0][1] * p.y + r[0][2] * p.z,
            r[1][0] * p.x + r[1][1] * p.y + r[1][2] * p.z,
            r[2][0] * p.x + r[2][1] * p.y + r[2][2] * p.z};
}

PixelPoint ViewTransform::map(const DesignPoint& p) const
{
    DesignPoint q = rotate({p.x + translation_.x - pivot_.x, p.y + translation_.y - pivot_.y,
                            p.z + translation_.z - pivot_.z});
    return {pixelCentre_.x + scale_ * (q.x - viewCentre_.x),
            pixelCentre_.y - scale_ * (q.y - viewCentre_.y)};
}

PixelPoint ViewTransform::mapVector(const DesignPoint& v) const
{
    DesignPoint q = rotate(v);
    return {scale_ * q.x, -scale_ * q.y};
}
