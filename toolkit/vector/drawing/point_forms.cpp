#include "toolkit/vector/drawing/point_forms.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstddef>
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

// A point's x and y in one register, loaded one by one: a translator has mostly just written
// them, one store each, and a load that spans two stores still on their way to the cache must
// wait for both (loaded together, that wait was the most of the survey's time).
inline __m128d xyOf(const VectorPoint& p)
{
    return _mm_loadh_pd(_mm_load_sd(&p.x), &p.y);
}

// A step kept in n bits lies in (-bound, bound): the survey takes steps by their magnitude.
constexpr double kStep16Bound = 32768.0;
constexpr double kStep24Bound = 8388608.0;
constexpr size_t kFirstBytes = 2 * sizeof(int32_t);

// A step's x and y in 6 bytes: x's three low bytes, then y's.
void putStep24(std::byte* out, int32_t dx, int32_t dy)
{
    const uint32_t word = (static_cast<uint32_t>(dx) & 0xFFFFFFu) | static_cast<uint32_t>(dy) << 24;
    const auto rest = static_cast<uint16_t>(static_cast<uint32_t>(dy) >> 8);
    std::memcpy(out, &word, sizeof word);
    std::memcpy(out + sizeof word, &rest, sizeof rest);
}

void step24At(const std::byte* in, int32_t& dx, int32_t& dy)
{
    uint32_t word;
    uint16_t rest;
    std::memcpy(&word, in, sizeof word);
    std::memcpy(&rest, in + sizeof word, sizeof rest);
    dx = static_cast<int32_t>(word << 8) >> 8;  // the 24th bit's sign carried up
    dy = static_cast<int32_t>((word >> 24 | uint32_t{rest} << 8) << 8) >> 8;
}

// Walks points kept as steps: calls `visit(x, y)` for each of the first `count`.
template <PointForm form, class Visit>
void walkSteps(const void* stored, size_t count, Visit visit)
{
    if (count == 0)
        return;
    const auto* bytes = static_cast<const std::byte*>(stored);
    int32_t xy[2];
    std::memcpy(xy, bytes, sizeof xy);
    visit(xy[0], xy[1]);
    bytes += kFirstBytes;
    for (size_t i = 1; i < count; ++i) {
        int32_t dx, dy;
        if constexpr (form == PointForm::steps16) {
            int16_t step[2];
            std::memcpy(step, bytes, sizeof step);
            dx = step[0];
            dy = step[1];
            bytes += sizeof step;
        } else {
            step24At(bytes, dx, dy);
            bytes += 6;
        }
        xy[0] += dx;  // a point of the object: no overflow
        xy[1] += dy;
        visit(xy[0], xy[1]);
    }
}

template <class Visit>
void walkSteps(PointForm form, const void* stored, size_t count, Visit visit)
{
    if (form == PointForm::steps16)
        walkSteps<PointForm::steps16>(stored, count, visit);
    else
        walkSteps<PointForm::steps24>(stored, count, visit);
}

// Writes points that the survey found to fit `form`'s steps. The x and y of each point are
// truncated together, and its step taken in 32-bit lanes (exact: the step fits).
template <PointForm form>
void encodeSteps(std::span<const VectorPoint> points, std::byte* out)
{
    __m128i previous = _mm_cvttpd_epi32(xyOf(points.front()));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), previous);
    out += kFirstBytes;
    for (const VectorPoint& p : points.subspan(1)) {
        const __m128i xy = _mm_cvttpd_epi32(xyOf(p));
        const __m128i step = _mm_sub_epi32(xy, previous);
        previous = xy;
        if constexpr (form == PointForm::steps16) {
            const int32_t both = _mm_cvtsi128_si32(_mm_packs_epi32(step, step));
            std::memcpy(out, &both, sizeof both);
            out += sizeof both;
        } else {
            putStep24(out, _mm_cvtsi128_si32(step), _mm_cvtsi128_si32(_mm_srli_si128(step, 4)));
            out += 6;
        }
    }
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
// bring millions of points. Its first pass keeps few values, so that they stay in the 8
// registers of a 32-bit build: the box, the largest step from point to point, and whether
// every x and y is an int32 and every z +0.0. A 32-bit integer is a usable value, so the
// ranges are checked, and the heights looked at, in a second pass only when some value is not
// one or some z not +0.0.
std::optional<PointSurvey> survey(std::span<const VectorPoint> points)
{
    // A value is an int32 when it comes back from its truncation with the very same bits (out
    // of range or NaN truncates to INT32_MIN, which comes back only as itself; -0.0 comes back
    // as +0.0). A z is +0.0 when its bits are all zero: they clear the mask where they are set.
    const auto wholeAndFlat = [](const VectorPoint& p, __m128i mask) {
        const __m128d xy = xyOf(p);
        const __m128d back = _mm_cvtepi32_pd(_mm_cvttpd_epi32(xy));
        mask = _mm_and_si128(mask, _mm_cmpeq_epi32(_mm_castpd_si128(back), _mm_castpd_si128(xy)));
        return _mm_andnot_si128(_mm_castpd_si128(_mm_load_sd(&p.z)), mask);
    };
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    __m128d low = xyOf(points.front());
    __m128d high = low;
    __m128d stepMost = _mm_setzero_pd();  // the largest |step| from the point before
    const __m128i allSet = _mm_cmpeq_epi32(_mm_setzero_si128(), _mm_setzero_si128());
    __m128i planeWhole = wholeAndFlat(points.front(), allSet);

    for (size_t i = 1; i < points.size(); ++i) {
        const __m128d xy = xyOf(points[i]);
        // As Bounds::include: min(box, v) is (v < box ? v : box), and max likewise.
        low = _mm_min_pd(xy, low);
        high = _mm_max_pd(xy, high);
        // Exact when both are 32-bit integers, the only case in which the steps are kept.
        const __m128d step = _mm_sub_pd(xy, xyOf(points[i - 1]));
        stepMost = _mm_max_pd(_mm_and_pd(step, magnitude), stepMost);
        planeWhole = wholeAndFlat(points[i], planeWhole);
    }
    const __m128d sign = _mm_set1_pd(-0.0);
    bool whole = true;  // every x and y an int32
    bool flat = true;   // every z +0.0
    bool wholeHeights = true;  // every z an int32 (+0.0 is)
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(planeWhole, allSet)) != 0xFFFF) {
        const __m128d largest = _mm_set1_pd(kLargestValue);
        __m128d inRange = _mm_cmpeq_pd(largest, largest);  // all bits set
        __m128i xyWhole = _mm_castpd_si128(inRange);
        __m128i heights = _mm_setzero_si128();  // every z's bits, ORed
        for (const VectorPoint& p : points) {
            const __m128d xy = xyOf(p);
            const __m128d z = _mm_load_sd(&p.z);  // z, +0.0
            // |v| <= the largest value: false for NaN and the infinities too, as usable() says.
            inRange = _mm_and_pd(inRange, _mm_cmple_pd(_mm_andnot_pd(sign, xy), largest));
            inRange = _mm_and_pd(inRange, _mm_cmple_pd(_mm_andnot_pd(sign, z), largest));
            const __m128d backXY = _mm_cvtepi32_pd(_mm_cvttpd_epi32(xy));
            xyWhole = _mm_and_si128(
                xyWhole, _mm_cmpeq_epi32(_mm_castpd_si128(backXY), _mm_castpd_si128(xy)));
            heights = _mm_or_si128(heights, _mm_castpd_si128(z));
            const __m128d back = _mm_cvtepi32_pd(_mm_cvttpd_epi32(z));
            wholeHeights &= _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(back),
                                                              _mm_castpd_si128(z))) == 0xFFFF;
        }
        if (_mm_movemask_pd(inRange) != 0x3)
            return std::nullopt;
        whole = _mm_movemask_epi8(xyWhole) == 0xFFFF;
        flat = _mm_movemask_epi8(_mm_cmpeq_epi8(heights, _mm_setzero_si128())) == 0xFFFF;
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
    // Whole numbers in plan whose steps from point to point fit 16 or 24 bits.
    if (result.form == PointForm::plan && points.size() > 1) {
        double most[2];
        _mm_storeu_pd(most, stepMost);
        const double step = std::max(most[0], most[1]);
        if (step < kStep16Bound)
            result.form = PointForm::steps16;
        else if (step < kStep24Bound)
            result.form = PointForm::steps24;
    }
    return result;
}

size_t bytesOf(PointForm form, size_t count)
{
    switch (form) {
    case PointForm::plan: return count * 2 * sizeof(int32_t);
    case PointForm::steps16: return count == 0 ? 0 : kFirstBytes + (count - 1) * 4;
    case PointForm::steps24:  // rounded up to a whole number of words
        return count == 0 ? 0 : kFirstBytes + ((count - 1) * 6 + 3) / 4 * 4;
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
    if (form == PointForm::steps16) {
        encodeSteps<PointForm::steps16>(points, static_cast<std::byte*>(stored));
        return;
    }
    if (form == PointForm::steps24) {
        encodeSteps<PointForm::steps24>(points, static_cast<std::byte*>(stored));
        return;
    }
    // x and y truncated together, as the survey found them.
    auto* out = static_cast<std::byte*>(stored);
    const size_t stride = bytesOf(form, 1);
    for (const VectorPoint& p : points) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_cvttpd_epi32(xyOf(p)));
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
    case PointForm::steps16:
    case PointForm::steps24: {
        VectorPoint point{};
        walkSteps(form, stored, index + 1, [&point](int32_t x, int32_t y) {
            point.x = x;
            point.y = y;
        });
        return point;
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
    case PointForm::steps16:
    case PointForm::steps24:
        walkSteps(form, stored, count, [&points](int32_t x, int32_t y) {
            *points++ = VectorPoint{double(x), double(y), 0.0, 0};
        });
        return;
    case PointForm::space:
    case PointForm::whole:
        for (size_t i = 0; i < count; ++i)
            points[i] = decodePoint(form, stored, i);
        return;
    }
}

}  // namespace vk
