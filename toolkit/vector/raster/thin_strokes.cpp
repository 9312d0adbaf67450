#include "toolkit/vector/raster/thin_strokes.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include "platform/whole_numbers.h"

namespace raster {

using whole::ceilToInt;
using whole::floorToInt;

namespace {

constexpr double kHalfWidth = 0.5;
// Rows a strip of coverage may hold, by the cells it takes (a megabyte): a band of 128 rows of
// 2,048 pixels is one strip, a taller or wider one is covered in several, each edge in those it
// reaches. A picture painted in one band (below two million pixels) touches no more fresh
// memory for its coverage than that: the pages cost more than covering twice.
constexpr size_t kStripCells = size_t(1) << 18;
// The most pieces a curve is flattened into: enough for the tolerance on a circle of 2^17
// pixels, as far as the object painter lets a curve reach.
constexpr int kMostCurvePieces = 1 << 13;

// Strips are lent out to the threads that cover, and kept for the next: the threads of a
// picture's bands live only for a chunk of its operations, and a strip of their own would
// be mapped and unmapped again for every chunk. The pool is a row of slots taken and given
// back without a lock (each band's batches take one, as often as a pen changes).
class StripPool {
public:
    ~StripPool()
    {
        for (std::atomic<CoverageStrip*>& slot : slots_)
            delete slot.exchange(nullptr);
    }
    std::unique_ptr<CoverageStrip> take()
    {
        const size_t first = start();
        for (size_t i = 0; i < kSlots; ++i)
            if (CoverageStrip* strip = slots_[(first + i) % kSlots].exchange(nullptr, std::memory_order_acquire))
                return std::unique_ptr<CoverageStrip>(strip);
        return std::make_unique<CoverageStrip>();
    }
    void give(std::unique_ptr<CoverageStrip> strip)
    {
        const size_t first = start();
        for (size_t i = 0; i < kSlots; ++i) {
            CoverageStrip* empty = nullptr;
            if (slots_[(first + i) % kSlots].compare_exchange_strong(empty, strip.get(),
                                                                      std::memory_order_release)) {
                strip.release();
                return;
            }
        }
    }

private:
    static constexpr size_t kSlots = 64;
    // Threads start looking at slots of their own, so that they seldom meet.
    static size_t start() { return std::hash<std::thread::id>()(std::this_thread::get_id()) % kSlots; }
    std::atomic<CoverageStrip*> slots_[kSlots] = {};
};

StripPool& strips()
{
    static StripPool pool;
    return pool;
}

// Places this far out are drawn as nothing, as places that are not finite: their
// differences would overflow (the object painter keeps its geometry within 2^17 pixels of
// what can be seen).
constexpr double kFarthest = 0x1p40;

bool usable(PixelPoint p) { return std::fabs(p.x) < kFarthest && std::fabs(p.y) < kFarthest; }

PixelBox intersection(const PixelBox& a, const PixelBox& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

}  // namespace

ThinStrokes::ThinStrokes(const PixelTarget& target, const PixelBox& limit, double tolerance)
    : target_(target),
      limit_(intersection(limit, {0, 0, target.width, target.height})),
      view_{0, 0, target.width, target.height},
      clip_(limit_),
      tolerance_(tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.1)
{
}

void ThinStrokes::clipTo(const PixelBox& clip)
{
    flush();
    view_ = intersection(view_, clip);
    clip_ = intersection(clip_, clip);
}

void ThinStrokes::setColour(uint32_t colour)
{
    // 0x00BBGGRR to an opaque pixel.
    const uint32_t pixel = 0xFF000000 | (colour & 0xFF) << 16 | (colour & 0xFF00) |
                           (colour >> 16 & 0xFF);
    if (pixel == colour_)
        return;
    flush();
    colour_ = pixel;
}

// Whether an outline within these bounds may colour a pixel within the clip, in any band: the
// outline (which pieces are drawn, and so where its sides end at corners) is the same whatever
// rows the painter is limited to.
bool ThinStrokes::near(double left, double top, double right, double bottom) const
{
    return !view_.empty() && bottom > view_.top - 1 && top < view_.bottom + 1 &&
           right > view_.left - 1 && left < view_.right + 1;
}

// Whether an outline within these bounds may colour a pixel that this painter paints (within
// its limit): what is not may be outlined in any shape that stays within the bounds.
bool ThinStrokes::local(double left, double top, double right, double bottom) const
{
    return !clip_.empty() && bottom > clip_.top - 1 && top < clip_.bottom + 1 &&
           right > clip_.left - 1 && left < clip_.right + 1;
}

void ThinStrokes::edge(PixelPoint a, PixelPoint b)
{
    // An edge beside the rows painted adds nothing to them.
    if (a.y == b.y || std::max(a.y, b.y) <= clip_.top || std::min(a.y, b.y) >= clip_.bottom)
        return;
    note(std::min(a.y, b.y), std::max(a.y, b.y));
    edges_.push_back({a.x, a.y, b.x, b.y});
}

void ThinStrokes::note(double top, double bottom)
{
    if (edges_.empty()) {
        top_ = top;
        bottom_ = bottom;
    } else {
        top_ = std::min(top_, top);
        bottom_ = std::max(bottom_, bottom);
    }
}

// A closed outline of four corners, in order.
void ThinStrokes::quad(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d)
{
    edge(a, b);
    edge(b, c);
    edge(c, d);
    edge(d, a);
}

// The rectangle a segment sweeps, `kHalfWidth` either side, capped square at the ends asked
// for. Every rectangle is wound the same way, whatever the segment's direction.
void ThinStrokes::rectangle(const Piece& piece, bool capStart, bool capEnd, PixelPoint corners[4])
{
    PixelPoint from = piece.from, to = piece.to;
    if (capStart)
        from = {from.x - piece.dx, from.y - piece.dy};
    if (capEnd)
        to = {to.x + piece.dx, to.y + piece.dy};
    // The normal: the direction turned a quarter.
    const double nx = -piece.dy, ny = piece.dx;
    corners[0] = {from.x + nx, from.y + ny};
    corners[1] = {to.x + nx, to.y + ny};
    corners[2] = {to.x - nx, to.y - ny};
    corners[3] = {from.x - nx, from.y - ny};
}

namespace {

// The part of the convex outline `subject` (n corners, wound as a stroke's rectangles are)
// within the rectangle `clip`, into `out` (up to 8 corners); its count.
int within(const PixelPoint* subject, int n, const PixelPoint clip[4], PixelPoint* out)
{
    PixelPoint buffer[2][8];
    const PixelPoint* from = subject;
    int count = n;
    for (int e = 0; e < 4 && count > 0; ++e) {
        const PixelPoint a = clip[e], b = clip[(e + 1) % 4];
        // Inside lies where the cross product is not positive: the rectangles' winding.
        auto side = [&](PixelPoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
        PixelPoint* to = e == 3 ? out : buffer[e % 2];
        int kept = 0;
        for (int i = 0; i < count; ++i) {
            const PixelPoint p = from[i], q = from[(i + 1) % count];
            const double sp = side(p), sq = side(q);
            if (sp <= 0 && kept < 8)
                to[kept++] = p;
            if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) {
                const double t = sp / (sp - sq);
                if (kept < 8)
                    to[kept++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
            }
        }
        from = to;
        count = kept;
    }
    return count;
}

PixelPoint plus(PixelPoint p, double x, double y) { return {p.x + x, p.y + y}; }

void quantise(PixelPoint p, int32_t* key)
{
    constexpr double kGrid = 256;
    key[0] = floorToInt(p.x * kGrid + 0.5);
    key[1] = floorToInt(p.y * kGrid + 0.5);
}

// Whether a place is near enough to the origin to be known by its grid position.
bool keyable(PixelPoint p)
{
    constexpr double kFarthestKey = double(1 << 22);
    return std::fabs(p.x) < kFarthestKey && std::fabs(p.y) < kFarthestKey;
}

}  // namespace

void ThinStrokes::contour(const std::vector<PixelPoint>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
        edge(points[i], points[(i + 1) % points.size()]);
}

void ThinStrokes::corner(const Piece& in, const Piece& out, bool inCapped, bool outCapped,
                         std::vector<PixelPoint>& left, std::vector<PixelPoint>& right)
{
    const PixelPoint at = in.to;
    // A corner of pieces that both lie far from the rows painted only has to close the
    // outline: its sides, and those of the pieces, stay far from them.
    if (!in.local && !out.local) {
        left.push_back(at);
        right.push_back(at);
        return;
    }
    // The normals, a quarter turn of each direction: the left side.
    const double nix = -in.dy, niy = in.dx, nox = -out.dy, noy = out.dx;
    const double turn = in.dx * out.dy - in.dy * out.dx;
    const double ahead = in.dx * out.dx + in.dy * out.dy;
    if (turn == 0 && ahead > 0) {
        left.push_back(plus(at, nix, niy));
        right.push_back(plus(at, -nix, -niy));
        return;
    }
    // Outside the turn a bevel; inside, the sides meet where they cross, when that lies within
    // both pieces' halves (so that it meets no other corner's), else through the point.
    const double outside = turn > 0 ? -1 : 1;
    std::vector<PixelPoint>& outer = outside > 0 ? left : right;
    std::vector<PixelPoint>& inner = outside > 0 ? right : left;
    outer.push_back(plus(at, outside * nix, outside * niy));
    outer.push_back(plus(at, outside * nox, outside * noy));
    const PixelPoint a = plus(at, -outside * nix, -outside * niy);
    const PixelPoint b = plus(at, -outside * nox, -outside * noy);
    if (ahead > 0) {
        // a + t in = b + s out, with directions of unit length.
        const double ux = in.dx / kHalfWidth, uy = in.dy / kHalfWidth;
        const double vx = out.dx / kHalfWidth, vy = out.dy / kHalfWidth;
        const double cross = ux * vy - uy * vx;
        const double t = ((b.x - a.x) * vy - (b.y - a.y) * vx) / cross;
        const double s = ((b.x - a.x) * uy - (b.y - a.y) * ux) / cross;
        if (t <= 0 && -t <= in.length / 2 && s >= 0 && s <= out.length / 2) {
            inner.push_back({a.x + t * ux, a.y + t * uy});
            return;
        }
    }
    inner.push_back(a);
    inner.push_back(at);
    inner.push_back(b);
    PixelPoint first[4], second[4], shared[8];
    rectangle(in, inCapped, false, first);
    rectangle(out, false, outCapped, second);
    const int count = within(second, 4, first, shared);
    // The other way round: it takes one of its two coverings off.
    for (int k = 0; k < count; ++k)
        edge(shared[(k + 1) % count], shared[k]);
}

void ThinStrokes::polyline(std::span<const PixelPoint> points, bool closed)
{
    // Segments of no length draw nothing; a run of one place draws its square caps.
    points_.clear();
    for (const PixelPoint& p : points) {
        if (!usable(p))
            return;
        if (points_.empty() || p.x != points_.back().x || p.y != points_.back().y)
            points_.push_back(p);
    }
    if (closed && points_.size() > 1 && points_.front().x == points_.back().x &&
        points_.front().y == points_.back().y)
        points_.pop_back();
    if (points_.empty())
        return;
    if (points_.size() == 1) {
        if (points.size() >= 2)
            square(points_[0], 2 * kHalfWidth);
        return;
    }
    const size_t count = points_.size();
    const bool loop = closed && count > 2;
    const size_t segments = loop ? count : count - 1;
    pieces_.resize(segments);
    bool all = true;
    for (size_t i = 0; i < segments; ++i) {
        Piece& p = pieces_[i];
        p.from = points_[i];
        p.to = points_[(i + 1) % count];
        const double dx = p.to.x - p.from.x, dy = p.to.y - p.from.y;
        p.length = std::sqrt(dx * dx + dy * dy);
        p.dx = dx / p.length * kHalfWidth;
        p.dy = dy / p.length * kHalfWidth;
        const double reach = 3 * kHalfWidth;
        const double left = std::min(p.from.x, p.to.x) - reach, top = std::min(p.from.y, p.to.y) - reach,
                     right = std::max(p.from.x, p.to.x) + reach, bottom = std::max(p.from.y, p.to.y) + reach;
        p.drawn = near(left, top, right, bottom);
        p.local = local(left, top, right, bottom);
        p.shared = p.drawn && !segments_.insert(p.from, p.to);
        p.drawn = p.drawn && !p.shared;
        all = all && p.drawn;
    }
    auto capStart = [&](size_t i) { return !closed && i == 0; };
    auto capEnd = [&](size_t i) { return !closed && i + 1 == segments; };
    if (loop && all) {
        // Two closed contours: the left side forward, the right side back.
        left_.clear();
        right_.clear();
        for (size_t i = 0; i < segments; ++i)
            corner(pieces_[(i + segments - 1) % segments], pieces_[i], false, false, left_, right_);
        std::reverse(right_.begin(), right_.end());
        contour(left_);
        contour(right_);
        return;
    }
    // Runs of drawn pieces, each one contour; a closed run starts after a piece not drawn.
    size_t start = 0;
    if (loop)
        while (pieces_[start].drawn)
            ++start;
    for (size_t k = 0; k < segments;) {
        const size_t i = (start + k) % segments;
        if (!pieces_[i].drawn) {
            ++k;
            continue;
        }
        left_.clear();
        right_.clear();
        // A run that meets a piece the batch holds already begins (and ends) with the corner
        // it makes with that piece, the outline closed across it: its sides end where they
        // would were the piece drawn here, so that a band that does not play the stroke
        // holding it (and draws the piece with this run) outlines them alike.
        const Piece& first = pieces_[i];
        const size_t previous = (i + segments - 1) % segments;
        if ((loop || i > 0) && pieces_[previous].shared) {
            corner(pieces_[previous], first, capStart(previous), capEnd(i), left_, right_);
        } else {
            const PixelPoint from = capStart(i) ? plus(first.from, -first.dx, -first.dy) : first.from;
            left_.push_back(plus(from, -first.dy, first.dx));
            right_.push_back(plus(from, first.dy, -first.dx));
        }
        size_t j = i;
        while (true) {
            const size_t next = (j + 1) % segments;
            const bool more = (loop || next > j) && k + 1 < segments && pieces_[next].drawn;
            if (!more)
                break;
            corner(pieces_[j], pieces_[next], capStart(j), capEnd(next), left_, right_);
            j = next;
            ++k;
        }
        const Piece& last = pieces_[j];
        const size_t after = (j + 1) % segments;
        if ((loop || after > j) && pieces_[after].shared) {
            corner(last, pieces_[after], capStart(j), capEnd(after), left_, right_);
        } else {
            const PixelPoint to = capEnd(j) ? plus(last.to, last.dx, last.dy) : last.to;
            left_.push_back(plus(to, -last.dy, last.dx));
            right_.push_back(plus(to, last.dy, -last.dx));
        }
        left_.insert(left_.end(), right_.rbegin(), right_.rend());
        contour(left_);
        ++k;
    }
}

void ThinStrokes::conic(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep,
                        bool closed)
{
    if (!usable(centre) || !usable(u) || !usable(v) || !std::isfinite(start) ||
        !std::isfinite(sweep) || sweep == 0)
        return;
    // Nothing to do where the curve's box, and its stroke's, does not reach.
    const double halfX = std::hypot(u.x, v.x) + 2 * kHalfWidth, halfY = std::hypot(u.y, v.y) + 2 * kHalfWidth;
    if (!near(centre.x - halfX, centre.y - halfY, centre.x + halfX, centre.y + halfY))
        return;
    // The largest radius: the larger singular value of the matrix [u v].
    const double uu = u.x * u.x + u.y * u.y, vv = v.x * v.x + v.y * v.y, uv = u.x * v.x + u.y * v.y;
    const double half = (uu - vv) / 2;
    const double radius = std::sqrt((uu + vv) / 2 + std::sqrt(half * half + uv * uv));
    // A chord of angle a lies radius (1 - cos a/2), about radius a^2 / 8, from the curve.
    const double step = radius > tolerance_ ? std::sqrt(8 * tolerance_ / radius) : 1.0;
    const double turn = std::min(std::fabs(sweep), 2 * 3.14159265358979323846);
    int pieces = int(std::min(whole::ceil(turn / std::min(step, 1.0)), double(kMostCurvePieces)));
    pieces = std::max(pieces, closed ? 4 : 1);
    const double angle = (sweep < 0 ? -turn : turn) / pieces;
    const double c = std::cos(angle), s = std::sin(angle);
    double ct = 1, st = 0;
    if (start != 0) {
        ct = std::cos(start);
        st = std::sin(start);
    }
    std::vector<PixelPoint> curve;
    curve.reserve(size_t(pieces) + 1);
    const int last = closed ? pieces - 1 : pieces;
    for (int i = 0; i <= last; ++i) {
        curve.push_back({centre.x + u.x * ct + v.x * st, centre.y + u.y * ct + v.y * st});
        const double next = ct * c - st * s;
        st = st * c + ct * s;
        ct = next;
    }
    polyline(curve, closed);
}

void ThinStrokes::square(PixelPoint at, double width)
{
    if (!usable(at) || !(width > 0 && width < kFarthest))
        return;
    const double h = width / 2;
    if (!local(at.x - h, at.y - h, at.x + h, at.y + h))
        return;
    // Wound as a stroke's rectangles are.
    quad({at.x - h, at.y - h}, {at.x - h, at.y + h}, {at.x + h, at.y + h}, {at.x + h, at.y - h});
}

bool ThinStrokes::SegmentSet::insert(PixelPoint from, PixelPoint to)
{
    if (!keyable(from) || !keyable(to))
        return true;  // too far to be known by its ends: never one the batch holds
    // Either way round, the same key: its ends on the grid, in order.
    int32_t key[4];
    quantise(from, key);
    quantise(to, key + 2);
    if (key[2] < key[0] || (key[2] == key[0] && key[3] < key[1])) {
        std::swap(key[0], key[2]);
        std::swap(key[1], key[3]);
    }
    if (2 * (used_ + 1) > slots_.size())
        grow();
    return insertKey(key);
}

bool ThinStrokes::SegmentSet::insertKey(const int32_t key[4])
{
    const size_t mask = slots_.size() - 1;
    uint64_t h = uint32_t(key[0]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ uint32_t(key[1])) * 0xC2B2AE3D27D4EB4Full;
    h = (h ^ uint32_t(key[2])) * 0x165667B19E3779F9ull;
    h = (h ^ uint32_t(key[3])) * 0x9E3779B97F4A7C15ull;
    for (size_t at = size_t(h ^ (h >> 31)) & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.generation != generation_) {
            std::copy(key, key + 4, slot.key);
            slot.generation = generation_;
            ++used_;
            return true;
        }
        if (std::equal(key, key + 4, slot.key))
            return false;
    }
}

// The keys held move to a table twice the size as they are: a key is never made again from
// its ends, which could order them otherwise.
void ThinStrokes::SegmentSet::grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, 2 * old.size()), Slot{{0, 0, 0, 0}, 0});
    const uint32_t generation = generation_;
    used_ = 0;
    for (const Slot& slot : old)
        if (slot.generation == generation)
            insertKey(slot.key);
}

void ThinStrokes::SegmentSet::clear()
{
    // A table grown for a long batch is cut back for the short ones after it, so that their
    // few segments do not spread over more memory than the cache holds.
    if (slots_.size() > 256 && slots_.size() > 8 * used_)
        slots_.resize(std::max<size_t>(256, std::bit_ceil(4 * used_)));
    used_ = 0;
    if (++generation_ == 0) {
        for (Slot& slot : slots_)
            slot.generation = 0;
        generation_ = 1;
    }
}

// Sorts the edges into the `count` strips of `rows` rows from row `first` that each reaches,
// in their order: stripEdges_ from stripStarts_[k] for strip k.
void ThinStrokes::binByStrip(int first, int rows, int count)
{
    auto reach = [&](const Edge& e) {
        const double least = std::min(e.y0, e.y1), most = std::max(e.y0, e.y1);
        const double top = (least - first) / rows, bottom = (most - first) / rows;
        // Edges wholly above or below the strips, or not finite, reach none.
        if (!(bottom > 0 && top < count))
            return std::pair<int, int>(1, 0);
        int from = top <= 0 ? 0 : floorToInt(top);
        int to = bottom >= count ? count - 1 : ceilToInt(bottom) - 1;
        // The division may round across a strip's edge: the strips are those whose rows the
        // edge overlaps, as the strip itself decides (CoverageStrip::add).
        while (from > 0 && least < double(first + from * rows))
            --from;
        while (to + 1 < count && most > double(first + (to + 1) * rows))
            ++to;
        return std::pair<int, int>(from, to);
    };
    stripStarts_.assign(size_t(count) + 1, 0);
    for (const Edge& e : edges_) {
        const auto [from, to] = reach(e);
        for (int k = from; k <= to; ++k)
            ++stripStarts_[size_t(k) + 1];
    }
    for (size_t k = 1; k < stripStarts_.size(); ++k)
        stripStarts_[k] += stripStarts_[k - 1];
    stripEdges_.resize(stripStarts_.back());
    stripNext_.assign(stripStarts_.begin(), stripStarts_.end() - 1);
    for (uint32_t i = 0; i < edges_.size(); ++i) {
        const auto [from, to] = reach(edges_[i]);
        for (int k = from; k <= to; ++k)
            stripEdges_[stripNext_[size_t(k)]++] = i;
    }
}

void ThinStrokes::flush()
{
    segments_.clear();
    if (edges_.empty())
        return;
    // The rows the batch reaches within the clip (its bounds may lie anywhere, or be NaN).
    const double top = std::clamp(top_, double(clip_.top), double(clip_.bottom));
    const double bottom = std::clamp(bottom_, double(clip_.top), double(clip_.bottom));
    const int first = std::isfinite(top) ? floorToInt(top) : clip_.bottom;
    const int end = std::isfinite(bottom) ? ceilToInt(bottom) : clip_.top;
    if (first < end && !clip_.empty()) {
        std::unique_ptr<CoverageStrip> strip = strips().take();
        // Strips of even height, each no larger than kStripCells.
        const size_t cellsPerRow = size_t(target_.width) + 2;
        const int most = int(std::max<size_t>(1, kStripCells / cellsPerRow));
        const int count = (end - first + most - 1) / most;
        const int rows = (end - first + count - 1) / count;
        auto cover = [&](int top, const auto& each) {
            strip->reset(target_.width, top, std::min(rows, end - top));
            each([&](const Edge& e) { strip->add(e.x0, e.y0, e.x1, e.y1); });
            strip->composite(target_, colour_, clip_.left, clip_.right);
        };
        if (count == 1) {
            cover(first, [&](const auto& add) {
                for (const Edge& e : edges_)
                    add(e);
            });
        } else {
            binByStrip(first, rows, count);
            for (int k = 0; k < count; ++k)
                cover(first + k * rows, [&](const auto& add) {
                    for (uint32_t i = stripStarts_[size_t(k)]; i < stripStarts_[size_t(k) + 1]; ++i)
                        add(edges_[stripEdges_[i]]);
                });
        }
        strips().give(std::move(strip));
    }
    edges_.clear();
}

}  // namespace raster
