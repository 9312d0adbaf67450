// The forms in which a drawing keeps an object's points. A design's coordinates are 32-bit
// integers, so most points are whole numbers: kept as integers they take 8 bytes (plan) or 12
// (with a height) instead of the 28 of a VectorPoint, and give back the very same doubles.
// The vertices of a line string mostly lie close to one another, and then all but the first
// are kept as steps from the point before: 4 bytes where every step fits 16 bits, 6 where it
// fits 24 (a design of fine units, whose neighbouring vertices lie millions of units apart).
// Any point that is not exactly such a number keeps the whole VectorPoint. A point's
// `reserved` field is not kept in any form: it comes back 0 (a translator leaves it as its
// buffer held it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kernels/vector_kernel.h"
#include "toolkit/vector/drawing/bounds.h"

namespace vk {

enum class PointForm : uint8_t {
    plan,     // x, y as int32_t; z is +0.0
    steps16,  // plan, two or more points: the first's x, y as int32_t, then every other
              // point's x and y less those of the point before it, as int16_t
    steps24,  // as steps16, each step's x and y in 3 bytes (little-endian, two's complement)
    space,    // x, y, z as int32_t
    whole,    // x, y, z as given
};

// A compact form that keeps every one of `points` exactly: plan, space or whole.
PointForm formOf(std::span<const VectorPoint> points);

// What one pass over an object's points tells: the most compact form that keeps them (steps
// where they fit, else as formOf) and the box of their x and y, the first point's box widened by
// every point in order (as boundsOf makes it).
struct PointSurvey {
    PointForm form;
    Bounds box;
};

// The survey of one or more points; empty when a value is not one the kernel accepts
// (validation.h).
std::optional<PointSurvey> survey(std::span<const VectorPoint> points);

// Bytes that `count` points take in `form`, a whole number of int32_t words, and the alignment
// they need.
size_t bytesOf(PointForm form, size_t count);
inline constexpr size_t kPointAlignment = alignof(int32_t);

// Writes `points` in `form` (one that keeps them: formOf or wider) at `stored`.
void encodePoints(PointForm form, std::span<const VectorPoint> points, void* stored);

// Point `index` of those stored in `form` at `stored`: in a form of steps, the sum of the
// first `index` of them, so that reading all points one by one is decodePoints' work.
VectorPoint decodePoint(PointForm form, const void* stored, size_t index);

// All `count` points stored in `form` at `stored`, into `points`.
void decodePoints(PointForm form, const void* stored, size_t count, VectorPoint* points);

}  // namespace vk
