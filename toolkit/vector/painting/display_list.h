// A display list: the painter operations of an object walk, kept in pixels, so that the same
// picture can be painted again part by part, each part on a thread of its own (cairo/bands.cpp).
//
// Every operation keeps the pen and brush it was given and the rows of pixels it may touch,
// and carries a batch number (stroke_batches.h): the back end gathers consecutive strokes of
// one batch and strokes them together, as it would have done in one paint, whatever else is
// left out of a part.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/vector/painting/painter.h"
#include "toolkit/vector/painting/stroke_batches.h"

// One of the painter's calls (not an object's kind: a line is painted as a polyline, an object
// smaller than a pixel as a dot).
enum class PaintOpKind : uint8_t { clip, clear, polyline, polygon, ellipse, arc, dot, text };

struct PaintOp {
    PaintOpKind kind = PaintOpKind::polyline;
    uint32_t batch = 0;
    // Rows it may touch, top included, bottom not; every row for clip and clear.
    int32_t top = 0;
    int32_t bottom = 0;
    // Into PaintList::points: clip its two corners, polyline and polygon the points, ellipse
    // and arc centre, u, v, dot its place, text its origin.
    uint32_t first = 0;
    uint32_t count = 0;
    PaintPen pen;
    PaintBrush brush;  // polygon and ellipse; clear: the colour
    double start = 0;  // arc
    double sweep = 0;
    uint32_t text = 0;  // into PaintList::texts
};

struct PaintText {
    TextStyle style;  // face points into PaintList::characters, as the text itself does
    uint32_t offset = 0;
    uint32_t length = 0;
    uint32_t faceOffset = 0;
    uint32_t faceLength = 0;
};

struct PaintList {
    std::vector<PaintOp> ops;
    std::vector<PixelPoint> points;
    std::vector<PaintText> texts;
    std::string characters;

    void clear();
    std::span<const PixelPoint> pointsOf(const PaintOp& op) const
    {
        return {points.data() + op.first, op.count};
    }
    std::string_view textOf(const PaintText& text) const
    {
        return std::string_view(characters).substr(text.offset, text.length);
    }
    TextStyle styleOf(const PaintText& text) const;
};

// A painter that records into a PaintList instead of painting. `visible` is what the target
// shows before any clip; strokes are numbered into batches by the rule the back end that
// plays the list gathers them by. When the list holds `chunkOps` operations it is handed to
// `full`, which plays it and clears it, so that a list never grows past a chunk.
class RecordingPainter final : public Painter {
public:
    RecordingPainter(PaintList& list, const PixelRect& visible, size_t chunkOps,
                     std::function<void(PaintList&)> full);

    PixelRect visibleBounds() const override { return visible_; }
    void clipTo(const PixelRect& rect) override;
    void clear(uint32_t colour) override;
    void setPen(const PaintPen& pen) override;
    void setBrush(const PaintBrush& brush) override { brush_ = brush; }
    void polyline(std::span<const PixelPoint> points) override;
    void polygon(std::span<const PixelPoint> points) override;
    void ellipse(PixelPoint centre, PixelPoint u, PixelPoint v) override;
    void arc(PixelPoint centre, PixelPoint u, PixelPoint v, double start, double sweep) override;
    void dot(PixelPoint at) override;
    void text(PixelPoint origin, const TextStyle& style, std::string_view text) override;
    // Hands over what is left of the list.
    void finish() override;

private:
    PaintOp& add(PaintOpKind kind, std::span<const PixelPoint> points);
    void rows(PaintOp& op, double top, double bottom);
    void gather(PaintOp& op, size_t segments);
    void alone(PaintOp& op);
    void added();

    PaintList& list_;
    PixelRect visible_;
    size_t chunkOps_;
    std::function<void(PaintList&)> full_;
    PaintPen pen_;
    PaintBrush brush_;
    StrokeBatches batches_;
};
