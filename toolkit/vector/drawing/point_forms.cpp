#include "toolkit/vector/drawing/point_forms.h"

#include <emmintrin.h>

#include <bit>
#include <cstring>

#include "toolkit/vector/drawing/validation.h"

namespace vk {

namespace {

// True when `value` is an int32_t exactly, down to the sign of a zero: -0.0 stays a double.
bool isInt32(double value)
{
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
    PointForm form = PointForm::plan;
    for (const VectorPoint& p : points) {
        if (!isInt32(p.x) || !isInt32(p.y))
            return PointForm::whole;
        if (!isPositiveZero(p.z)) {
            if (!isInt32(p.z))
                return PointForm::whole;
            form = PointForm::space;
        }
    }
    return form;
}

// The survey takes x and y side by side in one SSE2 register (every build of the toolkit has
// SSE2: the toolchains ask for it) and makes no branch per point: a design's line strings
// bring millions of points. A 32-bit integer is a usable value, so the ranges are checked, and
// the heights looked at, in a second pass only when some value is not one or some z not +0.0.
std::optional<PointSurvey> survey(std::span<const VectorPoint> points)
{
    __m128d low = _mm_loadu_pd(&points.front().x);
    __m128d high = low;
    __m128i planeWhole = _mm_castpd_si128(_mm_cmpeq_pd(low, low));  // x, y come back from int32
    __m128i heights = _mm_setzero_si128();                           // every z's bits, ORed
    for (const VectorPoint& p : points) {
        const __m128d xy = _mm_loadu_pd(&p.x);
        // As Bounds::include: min(box, v) is (v < box ? v : box), and max likewise.
        low = _mm_min_pd(xy, low);
        high = _mm_max_pd(xy, high);
        // A value is an int32 when it comes back from its truncation with the very same bits
        // (out of range or NaN truncates to INT32_MIN, which comes back only as itself; -0.0
        // comes back as +0.0).
        const __m128d back = _mm_cvtepi32_pd(_mm_cvttpd_epi32(xy));
        planeWhole = _mm_and_si128(
            planeWhole, _mm_cmpeq_epi32(_mm_castpd_si128(back), _mm_castpd_si128(xy)));
        heights = _mm_or_si128(heights, _mm_castpd_si128(_mm_load_sd(&p.z)));
    }
    const bool whole = _mm_movemask_epi8(planeWhole) == 0xFFFF;
    const bool flat = _mm_movemask_epi8(_mm_cmpeq_epi8(heights, _mm_setzero_si128())) == 0xFFFF;
    bool wholeHeights = true;  // every z an int32 (+0.0 is)
    if (!whole || !flat) {
        const __m128d largest = _mm_set1_pd(kLargestValue);
        const __m128d sign = _mm_set1_pd(-0.0);
        __m128d inRange = _mm_cmpeq_pd(largest, largest);  // all bits set
        for (const VectorPoint& p : points) {
            const __m128d xy = _mm_loadu_pd(&p.x);
            const __m128d z = _mm_load_sd(&p.z);  // z, +0.0
            // |v| <= the largest value: false for NaN and the infinities too, as usable() says.
            inRange = _mm_and_pd(inRange, _mm_cmple_pd(_mm_andnot_pd(sign, xy), largest));
            inRange = _mm_and_pd(inRange, _mm_cmple_pd(_mm_andnot_pd(sign, z), largest));
            const __m128d back = _mm_cvtepi32_pd(_mm_cvttpd_epi32(z));
            wholeHeights &= _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(back),
                                                              _mm_castpd_si128(z))) == 0xFFFF;
        }
        if (_mm_movemask_pd(inRange) != 0x3)
            return std::nullopt;
    }

    PointSurvey result{PointForm::plan, {}};
    if (!whole)
        result.form = PointForm::whole;
    else if (!flat)
        result.form = wholeHeights ? PointForm::space : PointForm::whole;
    double corners[4];
    _mm_storeu_pd(corners, low);
    _mm_storeu_pd(corners + 2, high);
    result.box = Bounds{corners[0], corners[1], corners[2], corners[3]};
    // Whole numbers in plan whose box lies within 16-bit steps of the first point (exact
    // differences: the values are 32-bit integers).
    const VectorPoint& first = points.front();
    const auto withinSteps = [](double low, double high, double from) {
        return low - from >= INT16_MIN && high - from <= INT16_MAX;
    };
    if (result.form == PointForm::plan && points.size() > 1 &&
        withinSteps(result.box.minX, result.box.maxX, first.x) &&
        withinSteps(result.box.minY, result.box.maxY, first.y))
        result.form = PointForm::offsets;
    return result;
}

size_t bytesOf(PointForm form, size_t count)
{
    switch (form) {
    case PointForm::plan: return count * 2 * sizeof(int32_t);
    case PointForm::offsets:
        return count == 0 ? 0 : 2 * sizeof(int32_t) + (count - 1) * 2 * sizeof(int16_t);
    case PointForm::space: return count * 3 * sizeof(int32_t);
    case PointForm::whole: break;
    }
    return count * sizeof(VectorPoint);
}

void encodePoints(PointForm form, std::span<const VectorPoint> points, void* stored)
{
    if (form == PointForm::whole) {
        auto* out = static_cast<std::byte*>(stored);
        for (VectorPoint p : points) {
            p.reserved = 0;
            std::memcpy(out, &p, sizeof p);
            out += sizeof p;
        }
        return;
    }
    if (form == PointForm::offsets) {
        int32_t first[2];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(first),
                         _mm_cvttpd_epi32(_mm_loadu_pd(&points.front().x)));
        std::memcpy(stored, first, sizeof first);
        auto* steps = reinterpret_cast<int16_t*>(static_cast<std::byte*>(stored) + sizeof first);
        for (const VectorPoint& p : points.subspan(1)) {
            *steps++ = static_cast<int16_t>(static_cast<int32_t>(p.x) - first[0]);
            *steps++ = static_cast<int16_t>(static_cast<int32_t>(p.y) - first[1]);
        }
        return;
    }
    // x and y truncated together, as the survey found them.
    auto* out = static_cast<std::byte*>(stored);
    const size_t stride = bytesOf(form, 1);
    for (const VectorPoint& p : points) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_cvttpd_epi32(_mm_loadu_pd(&p.x)));
        if (form == PointForm::space) {
            const int32_t z = static_cast<int32_t>(p.z);
            std::memcpy(out + 2 * sizeof(int32_t), &z, sizeof z);
        }
        out += stride;
    }
}

VectorPoint decodePoint(PointForm form, const void* stored, size_t index)
{
    switch (form) {
    case PointForm::plan: {
        const auto* in = static_cast<const int32_t*>(stored) + 2 * index;
        return VectorPoint{double(in[0]), double(in[1]), 0.0, 0};
    }
    case PointForm::offsets: {
        const auto* first = static_cast<const int32_t*>(stored);
        if (index == 0)
            return VectorPoint{double(first[0]), double(first[1]), 0.0, 0};
        const auto* step = reinterpret_cast<const int16_t*>(first + 2) + 2 * (index - 1);
        return VectorPoint{double(first[0] + step[0]), double(first[1] + step[1]), 0.0, 0};
    }
    case PointForm::space: {
        const auto* in = static_cast<const int32_t*>(stored) + 3 * index;
        return VectorPoint{double(in[0]), double(in[1]), double(in[2]), 0};
    }
    case PointForm::whole: break;
    }
    VectorPoint point;
    std::memcpy(&point, static_cast<const VectorPoint*>(stored) + index, sizeof point);
    return point;
}

void decodePoints(PointForm form, const void* stored, size_t count, VectorPoint* points)
{
    switch (form) {
    case PointForm::plan: {
        const auto* in = static_cast<const int32_t*>(stored);
        for (size_t i = 0; i < count; ++i, in += 2)
            points[i] = VectorPoint{double(in[0]), double(in[1]), 0.0, 0};
        return;
    }
    case PointForm::offsets: {
        const auto* first = static_cast<const int32_t*>(stored);
        if (count > 0)
            points[0] = VectorPoint{double(first[0]), double(first[1]), 0.0, 0};
        const auto* step = reinterpret_cast<const int16_t*>(first + 2);
        for (size_t i = 1; i < count; ++i, step += 2)
            points[i] =
                VectorPoint{double(first[0] + step[0]), double(first[1] + step[1]), 0.0, 0};
        return;
    }
    case PointForm::space:
    case PointForm::whole:
        for (size_t i = 0; i < count; ++i)
            points[i] = decodePoint(form, stored, i);
        return;
    }
}

}  // namespace vk
