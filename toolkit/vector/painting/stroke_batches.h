// The batching rule: consecutive strokes with one pen (polylines, hollow ellipses, arcs) gather
// into one batch and are stroked together, up to kMaxGatheredSegments segments, which is far
// less work than a stroke each; a change of pen or an operation that paints at once (a fill, a
// dot, a text, a clip, a clear) closes the batch. A back end that gathers strokes (the cairo
// painter) and the display list that records for it (RecordingPainter, which numbers the
// batches so that each band strokes what one paint would) both count by this one rule.
#pragma once

#include <cstddef>
#include <cstdint>

class StrokeBatches {
public:
    static constexpr size_t kMaxGatheredSegments = 16384;

    // The open batch's number.
    uint32_t batch() const { return batch_; }
    // Whether the open batch holds no segment yet.
    bool empty() const { return gathered_ == 0; }
    // Whether the open batch is full: it is stroked, and closed.
    bool full() const { return gathered_ >= kMaxGatheredSegments; }

    // A stroke of `segments` segments joins the open batch.
    void gather(size_t segments) { gathered_ += segments; }
    // The open batch ends; the next stroke begins another.
    void close()
    {
        ++batch_;
        gathered_ = 0;
    }

private:
    uint32_t batch_ = 0;
    size_t gathered_ = 0;
};
