#include "toolkit/vector/raster/thin_strokes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>
#include <memory>
#include <mutex>

#include "toolkit/vector/raster/rounding.h"

namespace raster {

namespace {

constexpr double kHalfWidth = 0.5;
// Rows a strip of coverage may hold, by the cells it takes: a band of a few hundred rows is
// one strip; a taller one is covered in several, each edge in those it reaches.
constexpr size_t kStripCells = size_t(4) << 20;
// The most pieces a curve is flattened into: enough for the tolerance on a circle of 2^17
// pixels, as far as the object painter lets a curve reach.
constexpr int kMostCurvePieces = 1 << 13;

// Strips are lent out to the threads that cover, and kept for the next: the threads of a
// picture's bands live only for a chunk of its operations, and a strip of their own would
// be mapped and unmapped again for every chunk.
class StripPool {
public:
    std::unique_ptr<CoverageStrip> take()
    {
        std::lock_guard hold(lock_);
        if (free_.empty())
            return std::make_unique<CoverageStrip>();
        std::unique_ptr<CoverageStrip> strip = std::move(free_.back());
        free_.pop_back();
        return strip;
    }
    void give(std::unique_ptr<CoverageStrip> strip)
    {
        std::lock_guard hold(lock_);
        free_.push_back(std::move(strip));
    }

private:
    std::mutex lock_;
    std::vector<std::unique_ptr<CoverageStrip>> free_;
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
      clip_(limit_),
      tolerance_(tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.1)
{
}

void ThinStrokes::clipTo(const PixelBox& clip)
{
    flush();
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

// Whether an outline within these bounds may colour a pixel within the clip.
bool ThinStrokes::near(double left, double top, double right, double bottom) const
{
    return !clip_.empty() && bottom > clip_.top - 1 && top < clip_.bottom + 1 &&
           right > clip_.left - 1 && left < clip_.right + 1;
}

void ThinStrokes::edge(PixelPoint a, PixelPoint b)
{
    if (a.y == b.y)
        return;
    note(std::min(a.y, b.y), std::max(a.y, b.y));
    edges_.push_back({a.x, a.y, b.x, b.y});
}

void ThinStrokes::note(double top, double bottom)
{
    if (edges_.empty() && segments_.empty() && joins_.empty()) {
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
void ThinStrokes::rectangle(PixelPoint from, PixelPoint to, bool capStart, bool capEnd,
                            PixelPoint corners[4])
{
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double ux = dx / length * kHalfWidth, uy = dy / length * kHalfWidth;
    if (capStart)
        from = {from.x - ux, from.y - uy};
    if (capEnd)
        to = {to.x + ux, to.y + uy};
    // The normal: the direction turned a quarter.
    const double nx = -uy, ny = ux;
    corners[0] = {from.x + nx, from.y + ny};
    corners[1] = {to.x + nx, to.y + ny};
    corners[2] = {to.x - nx, to.y - ny};
    corners[3] = {from.x - nx, from.y - ny};
}

namespace {

void quantise(PixelPoint p, int32_t* key)
{
    constexpr double kGrid = 256;
    key[0] = floorToInt(p.x * kGrid + 0.5);
    key[1] = floorToInt(p.y * kGrid + 0.5);
}

// Whether places are near enough to the origin to be known by their grid positions.
bool keyable(PixelPoint p)
{
    constexpr double kFarthest = double(1 << 22);
    return std::fabs(p.x) < kFarthest && std::fabs(p.y) < kFarthest;
}

}  // namespace

void ThinStrokes::segment(PixelPoint from, PixelPoint to, bool capStart, bool capEnd)
{
    Segment kept;
    rectangle(from, to, capStart, capEnd, kept.corners);
    double left = kept.corners[0].x, right = left, top = kept.corners[0].y, bottom = top;
    for (const PixelPoint& c : kept.corners) {
        left = std::min(left, c.x);
        right = std::max(right, c.x);
        top = std::min(top, c.y);
        bottom = std::max(bottom, c.y);
    }
    if (!near(left, top, right, bottom))
        return;
    if (keyable(from) && keyable(to)) {
        // Either way round, and capped or not, as its ends lie.
        PixelPoint a = kept.corners[0], b = kept.corners[2];
        if (b.x < a.x || (b.x == a.x && b.y < a.y))
            std::swap(a, b);
        quantise(a, kept.key);
        quantise(b, kept.key + 2);
    } else {
        // Too far to be known by its ends: a key of its own (beyond any grid position).
        kept.key[0] = INT32_MAX, kept.key[1] = int32_t(segments_.size()), kept.key[2] = 0,
        kept.key[3] = 0;
    }
    note(top, bottom);
    segments_.push_back(kept);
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

}  // namespace

// A corner: the bevel (the triangle between the corner and the ends of the two rectangles'
// sides on the outside of the turn, wound as the rectangles are), and the part the two
// rectangles share, which their sum covers twice.
void ThinStrokes::join(PixelPoint in, PixelPoint at, PixelPoint out, const PixelPoint inside[4],
                       const PixelPoint outside[4])
{
    const double ix = at.x - in.x, iy = at.y - in.y;
    const double ox = out.x - at.x, oy = out.y - at.y;
    const double turn = ix * oy - iy * ox;
    if (turn == 0)
        return;  // straight on, or straight back: the pieces meet, or lie over each other
    Join kept;
    const double il = kHalfWidth / std::sqrt(ix * ix + iy * iy);
    const double ol = kHalfWidth / std::sqrt(ox * ox + oy * oy);
    // The normals (a quarter turn of each direction, as rectangle() takes them), on the side
    // away from the turn.
    const double side = turn > 0 ? -1 : 1;
    const PixelPoint a = {at.x - iy * il * side, at.y + ix * il * side};
    const PixelPoint b = {at.x - oy * ol * side, at.y + ox * ol * side};
    const double area = (a.x - at.x) * (b.y - at.y) - (a.y - at.y) * (b.x - at.x);
    kept.corners[0] = at;
    kept.corners[1] = area < 0 ? a : b;
    kept.corners[2] = area < 0 ? b : a;
    kept.shared = within(outside, 4, inside, kept.corners + 3);
    if (keyable(in) && keyable(at) && keyable(out)) {
        PixelPoint first = in, last = out;
        if (last.x < first.x || (last.x == first.x && last.y < first.y))
            std::swap(first, last);
        quantise(first, kept.key);
        quantise(at, kept.key + 2);
        quantise(last, kept.key + 4);
    } else {
        kept.key[0] = INT32_MAX, kept.key[1] = int32_t(joins_.size());
        std::fill(kept.key + 2, kept.key + 6, 0);
    }
    // The shared part reaches along the segments as far as the turn is sharp.
    double left = at.x, right = at.x, top = at.y, bottom = at.y;
    for (int k = 0; k < 3 + kept.shared; ++k) {
        left = std::min(left, kept.corners[k].x);
        right = std::max(right, kept.corners[k].x);
        top = std::min(top, kept.corners[k].y);
        bottom = std::max(bottom, kept.corners[k].y);
    }
    if (!near(left, top, right, bottom))
        return;
    note(top, bottom);
    joins_.push_back(kept);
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
    auto capStart = [&](size_t i) { return !loop && i == 0; };
    auto capEnd = [&](size_t i) { return !loop && i + 1 == segments; };
    PixelPoint first[4], before[4], now[4];
    for (size_t i = 0; i < segments; ++i) {
        const PixelPoint from = points_[i], to = points_[(i + 1) % count];
        segment(from, to, capStart(i), capEnd(i));
        rectangle(from, to, capStart(i), capEnd(i), now);
        if (i == 0)
            std::copy(now, now + 4, first);
        else
            join(points_[i - 1], from, to, before, now);
        std::copy(now, now + 4, before);
    }
    if (loop)
        join(points_[count - 1], points_[0], points_[1], before, first);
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
    int pieces = int(std::min(ceilOf(turn / std::min(step, 1.0)), double(kMostCurvePieces)));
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
    if (!near(at.x - h, at.y - h, at.x + h, at.y + h))
        return;
    // Wound as a stroke's rectangles are.
    quad({at.x - h, at.y - h}, {at.x - h, at.y + h}, {at.x + h, at.y + h}, {at.x + h, at.y - h});
}

void ThinStrokes::flush()
{
    if (edges_.empty() && segments_.empty() && joins_.empty())
        return;
    // The segments in the order of their keys, each key once.
    order_.resize(segments_.size());
    for (uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    auto keyOf = [&](uint32_t i) {
        const int32_t* k = segments_[i].key;
        return std::tie(k[0], k[1], k[2], k[3]);
    };
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return keyOf(a) < keyOf(b); });
    order_.erase(std::unique(order_.begin(), order_.end(),
                             [&](uint32_t a, uint32_t b) { return keyOf(a) == keyOf(b); }),
                 order_.end());
    for (uint32_t i : order_) {
        const PixelPoint* c = segments_[i].corners;
        for (int k = 0; k < 4; ++k)
            if (c[k].y != c[(k + 1) % 4].y)
                edges_.push_back({c[k].x, c[k].y, c[(k + 1) % 4].x, c[(k + 1) % 4].y});
    }
    segments_.clear();
    order_.resize(joins_.size());
    for (uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    auto joinKeyOf = [&](uint32_t i) {
        const int32_t* k = joins_[i].key;
        return std::tie(k[0], k[1], k[2], k[3], k[4], k[5]);
    };
    std::sort(order_.begin(), order_.end(),
              [&](uint32_t a, uint32_t b) { return joinKeyOf(a) < joinKeyOf(b); });
    order_.erase(std::unique(order_.begin(), order_.end(),
                             [&](uint32_t a, uint32_t b) { return joinKeyOf(a) == joinKeyOf(b); }),
                 order_.end());
    auto add = [&](PixelPoint a, PixelPoint b) {
        if (a.y != b.y)
            edges_.push_back({a.x, a.y, b.x, b.y});
    };
    for (uint32_t i : order_) {
        const Join& j = joins_[i];
        for (int k = 0; k < 3; ++k)
            add(j.corners[k], j.corners[(k + 1) % 3]);
        // The shared part the other way round: it takes one of its two coverings off.
        const PixelPoint* shared = j.corners + 3;
        for (int k = 0; k < j.shared; ++k)
            add(shared[(k + 1) % j.shared], shared[k]);
    }
    joins_.clear();

    // The rows the batch reaches within the clip (its bounds may lie anywhere, or be NaN).
    const double top = std::clamp(top_, double(clip_.top), double(clip_.bottom));
    const double bottom = std::clamp(bottom_, double(clip_.top), double(clip_.bottom));
    const int first = std::isfinite(top) ? floorToInt(top) : clip_.bottom;
    const int end = std::isfinite(bottom) ? ceilToInt(bottom) : clip_.top;
    if (first < end && !clip_.empty()) {
        std::unique_ptr<CoverageStrip> strip = strips().take();
        const size_t cellsPerRow = size_t(target_.width) + 2;
        const int stripRows = int(std::max<size_t>(1, kStripCells / cellsPerRow));
        for (int row = first; row < end; row += stripRows) {
            const int rows = std::min(stripRows, end - row);
            strip->reset(target_.width, row, rows);
            const double stripTop = row, stripBottom = row + rows;
            for (const Edge& e : edges_)
                if (std::max(e.y0, e.y1) > stripTop && std::min(e.y0, e.y1) < stripBottom)
                    strip->add(e.x0, e.y0, e.x1, e.y1);
            strip->composite(target_, colour_, clip_.left, clip_.right);
        }
        strips().give(std::move(strip));
    }
    edges_.clear();
}

}  // namespace raster
