#include "toolkit/vector/painting/display_list.h"

#include "toolkit/vector/painting/clip.h"

#include "platform/whole_numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// How far beyond its geometry a stroke may colour pixels: half the pen, the caps of a thin
// pen, and the anti-aliasing.
double strokeMargin(const PaintPen& pen) { return std::max(1.0, pen.width) / 2 + 2; }

}  // namespace

void PaintList::clear()
{
    ops.clear();
    points.clear();
    texts.clear();
    characters.clear();
}

TextStyle PaintList::styleOf(const PaintText& text) const
{
    TextStyle style = text.style;
    style.face = std::string_view(characters).substr(text.faceOffset, text.faceLength);
    return style;
}

RecordingPainter::RecordingPainter(PaintList& list, const PixelRect& visible, size_t chunkOps,
                                   std::function<void(PaintList&)> full)
    : list_(list), visible_(visible), chunkOps_(chunkOps), full_(std::move(full))
{
}

PaintOp& RecordingPainter::add(PaintOpKind kind, std::span<const PixelPoint> points)
{
    PaintOp& op = list_.ops.emplace_back();
    op.kind = kind;
    op.pen = pen_;
    op.brush = brush_;
    op.first = static_cast<uint32_t>(list_.points.size());
    op.count = static_cast<uint32_t>(points.size());
    list_.points.insert(list_.points.end(), points.begin(), points.end());
    op.top = INT_MIN;
    op.bottom = INT_MAX;
    return op;
}

void RecordingPainter::rows(PaintOp& op, double top, double bottom)
{
    // Geometry that is not finite draws nothing; it is kept on every row, where the back end
    // drops it as it would in one paint.
    if (!(std::isfinite(top) && std::isfinite(bottom)))
        return;
    op.top = whole::floorToInt(std::clamp(top, double(INT_MIN / 2), double(INT_MAX / 2)));
    op.bottom = whole::ceilToInt(std::clamp(bottom, double(INT_MIN / 2), double(INT_MAX / 2))) + 1;
}

// A stroke that joins the strokes before it, up to the back end's limit.
void RecordingPainter::gather(PaintOp& op, size_t segments)
{
    op.batch = batches_.batch();
    batches_.gather(segments);
    if (batches_.full())
        batches_.close();
    added();
}

// An operation that paints at once, in a batch of its own: what was gathered before it is
// stroked first.
void RecordingPainter::alone(PaintOp& op)
{
    batches_.close();
    op.batch = batches_.batch();
    batches_.close();
    added();
}

void RecordingPainter::added()
{
    if (list_.ops.size() >= chunkOps_)
        full_(list_);
}

void RecordingPainter::clipTo(const PixelRect& rect)
{
    // What can be seen is whole pixels, as a clip's extents are.
    if (rect.empty()) {
        visible_ = {0, 0, 0, 0};
    } else {
        visible_ = {std::max(visible_.left, whole::floor(rect.left)),
                    std::max(visible_.top, whole::floor(rect.top)),
                    std::min(visible_.right, whole::ceil(rect.right)),
                    std::min(visible_.bottom, whole::ceil(rect.bottom))};
        if (visible_.empty())
            visible_ = {0, 0, 0, 0};
    }
    const PixelPoint corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    alone(add(PaintOpKind::clip, corners));
}

void RecordingPainter::clear(uint32_t colour)
{
    PaintOp& op = add(PaintOpKind::clear, {});
    op.brush = {true, colour};
    alone(op);
}

void RecordingPainter::setPen(const PaintPen& pen)
{
    if (pen == pen_)
        return;
    pen_ = pen;
    batches_.close();
}

void RecordingPainter::polyline(std::span<const PixelPoint> points)
{
    PaintOp& op = add(PaintOpKind::polyline, points);
    PixelRect box = boundsOf(points);
    double margin = strokeMargin(pen_);
    rows(op, box.top - margin, box.bottom + margin);
    gather(op, points.empty() ? 0 : points.size() - 1);
}

void RecordingPainter::polygon(std::span<const PixelPoint> points)
{
    PaintOp& op = add(PaintOpKind::polygon, points);
    PixelRect box = boundsOf(points);
    double margin = strokeMargin(pen_);
    rows(op, box.top - margin, box.bottom + margin);
    alone(op);
}

namespace {

double conicReach(PixelPoint u, PixelPoint v) { return std::hypot(u.y, v.y); }

}  // namespace

void RecordingPainter::ellipse(PixelPoint centre, PixelPoint u, PixelPoint v)
{
    const PixelPoint parts[3] = {centre, u, v};
    PaintOp& op = add(PaintOpKind::ellipse, parts);
    double reach = conicReach(u, v) + strokeMargin(pen_);
    rows(op, centre.y - reach, centre.y + reach);
    if (brush_.filled)
        alone(op);
    else
        gather(op, 4);
}

void RecordingPainter::arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start,
                           double sweep)
{
    const PixelPoint parts[3] = {centre, u, v};
    PaintOp& op = add(PaintOpKind::arc, parts);
    op.start = start;
    op.sweep = sweep;
    double reach = conicReach(u, v) + strokeMargin(pen_);
    rows(op, centre.y - reach, centre.y + reach);
    gather(op, 4);
}

void RecordingPainter::dot(PixelPoint at)
{
    PaintOp& op = add(PaintOpKind::dot, {&at, 1});
    double reach = std::max(1.0, pen_.width) / 2 + 1;
    rows(op, at.y - reach, at.y + reach);
    alone(op);
}

void RecordingPainter::text(PixelPoint origin, const TextStyle& style, std::string_view text)
{
    PaintOp& op = add(PaintOpKind::text, {&origin, 1});
    PaintText& kept = list_.texts.emplace_back();
    op.text = static_cast<uint32_t>(list_.texts.size() - 1);
    kept.style = style;
    kept.style.face = {};
    kept.offset = static_cast<uint32_t>(list_.characters.size());
    kept.length = static_cast<uint32_t>(text.size());
    list_.characters.append(text);
    kept.faceOffset = static_cast<uint32_t>(list_.characters.size());
    kept.faceLength = static_cast<uint32_t>(style.face.size());
    list_.characters.append(style.face);
    // No glyph of a face advances more than 1.6 times the text's width, nor reaches further
    // than 1.5 heights above or below its baseline, which alignment moves by a height at most.
    double reach = 1.6 * style.width * static_cast<double>(text.size()) + 3 * style.height + 2;
    rows(op, origin.y - reach, origin.y + reach);
    alone(op);
}

void RecordingPainter::finish()
{
    if (!list_.ops.empty())
        full_(list_);
}
