/*
 * Picks and applies the smallest of three forms that gives back x, y and z bit for bit: two
 * int32_t, three int32_t, or the whole record. One form holds for a whole run, so a single
 * fraction or -0.0 makes every point of it Whole. The stored bytes do not tell their form, so the
 * caller passes the same one to bytesOf, encodePoints and decodePoint.
 */
#include "toolkit/vector/point_forms.h"

#include <bit>
#include <cstring>

#include "toolkit/vector/validation.h"

namespace vk {

namespace {

// True when `value` is an int32_t exactly, down to the sign of a zero: -0.0 stays a double.
bool isInt32(double value)
{
    // Written so that NaN fails too, and tested before the cast, which is undefined outside the
    // range.
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        return false;
    const double back = static_cast<int32_t>(value);
    return std::bit_cast<uint64_t>(back) == std::bit_cast<uint64_t>(value);
}

bool isPositiveZero(double value)
{
    return std::bit_cast<uint64_t>(value) == 0;
}

}  // namespace

PointForm formOf(std::span<const VectorPoint> points)
{
    PointForm form = PointForm::Plan;
    for (const VectorPoint& p : points) {
        if (!isInt32(p.x) || !isInt32(p.y))
            return PointForm::Whole;
        if (!isPositiveZero(p.z)) {
            if (!isInt32(p.z))
                return PointForm::Whole;
            form = PointForm::Space;
        }
    }
    return form;
}

std::optional<PointSurvey> survey(std::span<const VectorPoint> points)
{
    // The run must not be empty: front() has no point to give then.
    const VectorPoint& first = points.front();
    PointSurvey result{PointForm::Plan, Bounds{first.x, first.y, first.x, first.y}};
    for (const VectorPoint& p : points) {
        if (!usable(p))
            return std::nullopt;
        result.box.include(p.x, p.y);
        // Whole is final, but the loop runs on, as later points must still be checked and join the
        // box.
        if (result.form == PointForm::Whole)
            continue;
        if (!isInt32(p.x) || !isInt32(p.y))
            result.form = PointForm::Whole;
        else if (!isPositiveZero(p.z))
            result.form = isInt32(p.z) ? PointForm::Space : PointForm::Whole;
    }
    return result;
}

size_t bytesOf(PointForm form, size_t count)
{
    switch (form) {
    case PointForm::Plan: return count * 2 * sizeof(int32_t);
    case PointForm::Space: return count * 3 * sizeof(int32_t);
    case PointForm::Whole: break;
    }
    return count * sizeof(VectorPoint);
}

// The form must fit each point, as the casts check nothing, and the buffer must hold bytesOf(form,
// count) bytes, aligned for int32_t in the compact forms.
void encodePoints(PointForm form, std::span<const VectorPoint> points, void* stored)
{
    if (form == PointForm::Whole) {
        auto* out = static_cast<std::byte*>(stored);
        for (VectorPoint p : points) {
            p.reserved = 0;
            std::memcpy(out, &p, sizeof p);
            out += sizeof p;
        }
        return;
    }
    auto* out = static_cast<int32_t*>(stored);
    for (const VectorPoint& p : points) {
        *out++ = static_cast<int32_t>(p.x);
        *out++ = static_cast<int32_t>(p.y);
        if (form == PointForm::Space)
            *out++ = static_cast<int32_t>(p.z);
    }
}

// The index is not checked: in Plan, index 3 reads integers 6 and 7.
VectorPoint decodePoint(PointForm form, const void* stored, size_t index)
{
    switch (form) {
    case PointForm::Plan: {
        const auto* in = static_cast<const int32_t*>(stored) + 2 * index;
        return VectorPoint{double(in[0]), double(in[1]), 0.0, 0};
    }
    case PointForm::Space: {
        const auto* in = static_cast<const int32_t*>(stored) + 3 * index;
        return VectorPoint{double(in[0]), double(in[1]), double(in[2]), 0};
    }
    case PointForm::Whole: break;
    }
    VectorPoint point;
    std::memcpy(&point, static_cast<const VectorPoint*>(stored) + index, sizeof point);
    return point;
}

}  // namespace vk
