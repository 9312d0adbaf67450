#include "toolkit/vector/cairo/bands.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/vector/cairo/band_painter.h"
#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/object_walk.h"
#include "toolkit/vector/painting/display_list.h"

namespace {

// Rows a band holds: few enough that a band's pixels stay in a core's cache while its part of
// a chunk is painted, and that there are two bands a thread or more for balance; many enough
// that what reaches several bands (a long line, a large text) is not done over too often.
constexpr int kLeastBandRows = 64;
constexpr int kMostBandRows = 128;
constexpr int kBandRowsPerDashWidth = 8;
// The widest pen that draws a dash pattern, in pixels; 0 when no pen does.
int widestDashedPen(const VectorHandle* handle)
{
    int widest = 0;
    if (const vk::Drawing* drawing = vk::drawingOf(handle))
        for (const vk::Object& object : drawing->objects())
            if (object.pen.style != VK_PEN_SOLID && object.pen.style != VK_PEN_NULL)
                widest = std::max(widest, std::clamp(object.pen.width, 1, 4096));
    return widest;
}

// Operations recorded before they are played: bounds the list's memory.
constexpr size_t kChunkOps = 16384;

struct Band {
    int top = 0;
    int bottom = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    std::optional<BandPainter> painter;
    uint32_t batch = UINT32_MAX;

    Band() = default;
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;
    ~Band()
    {
        painter.reset();
        if (cairo != nullptr)
            cairo_destroy(cairo);
        if (surface != nullptr)
            cairo_surface_destroy(surface);
    }
};

void play(BandPainter& painter, const PaintList& list, const PaintOp& op)
{
    std::span<const PixelPoint> points = list.pointsOf(op);
    switch (op.kind) {
    case PaintOpKind::clip:
        painter.clipTo({points[0].x, points[0].y, points[1].x, points[1].y});
        return;
    case PaintOpKind::clear:
        painter.clear(op.brush.colour);
        return;
    case PaintOpKind::polyline:
        painter.setPen(op.pen);
        painter.polyline(points);
        return;
    case PaintOpKind::polygon:
        painter.setPen(op.pen);
        painter.setBrush(op.brush);
        painter.polygon(points);
        return;
    case PaintOpKind::ellipse:
        painter.setPen(op.pen);
        painter.setBrush(op.brush);
        painter.ellipse(points[0], points[1], points[2]);
        return;
    case PaintOpKind::arc:
        painter.setPen(op.pen);
        painter.arc(points[0], points[1], points[2], op.start, op.sweep);
        return;
    case PaintOpKind::dot:
        painter.setPen(op.pen);
        painter.dot(points[0]);
        return;
    case PaintOpKind::text: {
        const PaintText& text = list.texts[op.text];
        painter.text(points[0], list.styleOf(text), list.textOf(text));
        return;
    }
    }
}

// A chunk of the display list, and which of its operations reach each band: those of band b
// are entries[starts[b]] to entries[starts[b + 1]].
struct Chunk {
    PaintList list;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> entries;
};

// The bands over the surface's rows, and which operations of a chunk reach each.
class Bands {
public:
    Bands(cairo_surface_t* target, double tolerance, bool antialias, int count, int dashWidth)
    {
        int height = cairo_image_surface_get_height(target);
        // cairo's stroker, bounded by a band's rows, may lose pieces of a dash pattern of a pen
        // wider than a pixel along parts of the path outside them (bands.h); bands high beside
        // the pen's width lose fewer.
        int rows = count == 1 ? height
                              : std::max(std::clamp(height / (2 * count), kLeastBandRows, kMostBandRows),
                                         kBandRowsPerDashWidth * dashWidth);
        count = std::max(1, (height + rows - 1) / rows);
        unsigned char* data = cairo_image_surface_get_data(target);
        int stride = cairo_image_surface_get_stride(target);
        cairo_format_t format = cairo_image_surface_get_format(target);
        int width = cairo_image_surface_get_width(target);
        rows_ = rows;
        bands_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto band = std::make_unique<Band>();
            band->top = i * rows;
            band->bottom = std::min(height, band->top + rows);
            band->surface = cairo_image_surface_create_for_data(data, format, width, height, stride);
            band->cairo = cairo_create(band->surface);
            cairo_set_tolerance(band->cairo, tolerance);
            if (cairo_status(band->cairo) != CAIRO_STATUS_SUCCESS) {
                ok_ = false;
                return;
            }
            band->painter.emplace(band->cairo, antialias, band->top, band->bottom);
            band->painter->clipTo({0, double(band->top), double(width), double(band->bottom)});
            bands_.push_back(std::move(band));
        }
    }

    bool ok() const { return ok_; }
    size_t size() const { return bands_.size(); }

    // Sorts the chunk's operations into the bands they reach, in their order.
    void index(Chunk& chunk) const
    {
        const PaintList& list = chunk.list;
        std::vector<uint32_t>& starts = chunk.starts;
        const int count = static_cast<int>(bands_.size());
        starts.assign(bands_.size() + 1, 0);
        for (const PaintOp& op : list.ops) {
            const BandReach reach = bandsReached(op, rows_, count);
            for (int b = reach.first; b <= reach.last; ++b)
                ++starts[static_cast<size_t>(b) + 1];
        }
        for (size_t b = 1; b < starts.size(); ++b)
            starts[b] += starts[b - 1];
        chunk.entries.resize(starts.back());
        // Filled through the starts, each moved on to the next band's, then put back.
        for (uint32_t i = 0; i < list.ops.size(); ++i) {
            const BandReach reach = bandsReached(list.ops[i], rows_, count);
            for (int b = reach.first; b <= reach.last; ++b)
                chunk.entries[starts[static_cast<size_t>(b)]++] = i;
        }
        for (size_t b = starts.size() - 1; b > 0; --b)
            starts[b] = starts[b - 1];
        starts[0] = 0;
    }

    // Plays the indexed chunk into band `b`.
    void playInto(size_t b, const Chunk& chunk)
    {
        Band& band = *bands_[b];
        for (uint32_t e = chunk.starts[b]; e < chunk.starts[b + 1]; ++e) {
            const PaintOp& op = chunk.list.ops[chunk.entries[e]];
            if (op.batch != band.batch) {
                band.painter->strokeGathered();
                band.batch = op.batch;
            }
            play(*band.painter, chunk.list, op);
        }
    }

    void finish(size_t b) { bands_[b]->painter->finish(); }

    // The first error any band's context ended in, or success.
    cairo_status_t status() const
    {
        for (const auto& band : bands_)
            if (cairo_status(band->cairo) != CAIRO_STATUS_SUCCESS)
                return cairo_status(band->cairo);
        return CAIRO_STATUS_SUCCESS;
    }

    // Texts the bands' painters left out: a text across several bands is left out by each,
    // so the most of any band.
    size_t textsLeftOut() const
    {
        size_t most = 0;
        for (const auto& band : bands_)
            most = std::max(most, band->painter->textsLeftOut());
        return most;
    }

private:
    int rows_ = 1;
    bool ok_ = true;
    std::vector<std::unique_ptr<Band>> bands_;
};

// Runs `work(b)` for every band, on `threads` threads of which the caller's is one.
template <class Work>
void forEachBand(size_t bands, int threads, const Work& work)
{
    std::atomic<size_t> next = 0;
    auto run = [&] {
        for (size_t b; (b = next.fetch_add(1)) < bands;)
            work(b);
    };
    const size_t workers = std::min(bands, static_cast<size_t>(std::max(1, threads)));
    const size_t helpers = workers > 0 ? workers - 1 : 0;
    std::vector<std::thread> pool;
    try {
        pool.reserve(helpers);
        for (size_t i = 0; i < helpers; ++i)
            pool.emplace_back(run);
    } catch (const std::exception&) {
        // Fewer threads than asked for paint the same picture.
    }
    run();
    for (std::thread& thread : pool)
        thread.join();
}


// Chunks recorded by the walk of the drawing (on the caller's thread) and played into the bands
// by workers, each band taking the chunks in their order, on its own: a band is never waited
// for by the others, so that no chunk ends with every thread waiting for the slowest band. The
// walk goes on recording while the bands play, up to kChunksAhead chunks ahead of the band
// furthest behind. The walk is light beside the painting: as many workers play as there are
// threads, the walk's thread beside them.
class ChunkPlayer {
public:
    ChunkPlayer(Bands& bands, int workers) : bands_(bands), done_(bands.size(), 0), busy_(bands.size(), false)
    {
        try {
            for (int i = 0; i < workers; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::exception&) {
            // Fewer workers paint the same picture.
        }
    }
    ~ChunkPlayer() { stop(); }

    // Hands over the list's operations, which the bands will play; the list is emptied. The
    // caller waits while the bands are too far behind to take another chunk: were it to play
    // meanwhile, the next chunk would come late.
    void push(PaintList& list)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return failed_ || recorded_ - least() < kChunksAhead; });
        rethrow(lock);
        Chunk& chunk = ring_[recorded_ % kChunksAhead];
        std::swap(chunk.list, list);
        list.clear();
        lock.unlock();
        bands_.index(chunk);
        lock.lock();
        ++recorded_;
        changed_.notify_all();
        // Without workers, the caller plays it all.
        if (workers_.empty())
            helpUntil(lock, [&] { return least() == recorded_; });
    }

    // Waits until every band has played every chunk.
    void finish()
    {
        std::unique_lock lock(mutex_);
        if (workers_.empty())
            helpUntil(lock, [&] { return least() == recorded_; });
        changed_.wait(lock, [&] { return failed_ || least() == recorded_; });
        rethrow(lock);
    }

private:
    static constexpr uint64_t kChunksAhead = 3;

    uint64_t least() const
    {
        uint64_t least = recorded_;
        for (uint64_t d : done_)
            least = std::min(least, d);
        return least;
    }

    void rethrow(std::unique_lock<std::mutex>&)
    {
        if (failed_)
            std::rethrow_exception(std::exchange(failed_, nullptr));
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
        workers_.clear();
    }

    // Plays a chunk into a band that is free and has one to play, the band furthest behind
    // first; false when there is none. Called and returns with the lock held.
    bool playOne(std::unique_lock<std::mutex>& lock)
    {
        size_t chosen = busy_.size();
        for (size_t b = 0; b < busy_.size(); ++b)
            if (!busy_[b] && done_[b] < recorded_ &&
                (chosen == busy_.size() || done_[b] < done_[chosen]))
                chosen = b;
        if (chosen == busy_.size())
            return false;
        busy_[chosen] = true;
        const Chunk& chunk = ring_[done_[chosen] % kChunksAhead];
        lock.unlock();
        try {
            bands_.playInto(chosen, chunk);
        } catch (...) {
            lock.lock();
            if (!failed_)
                failed_ = std::current_exception();
            busy_[chosen] = false;
            done_[chosen] = UINT64_MAX / 2;  // plays no more
            changed_.notify_all();
            return true;
        }
        lock.lock();
        busy_[chosen] = false;
        ++done_[chosen];
        changed_.notify_all();
        return true;
    }

    // Plays, or waits for the others, until `enough` holds; rethrows what a band threw.
    template <class Enough>
    void helpUntil(std::unique_lock<std::mutex>& lock, const Enough& enough)
    {
        while (!failed_ && !enough())
            if (!playOne(lock))
                changed_.wait(lock);
        rethrow(lock);
    }

    void work()
    {
        std::unique_lock lock(mutex_);
        while (true)
            if (!playOne(lock)) {
                if (stopping_)
                    return;
                changed_.wait(lock);
            }
    }

    Bands& bands_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Chunk ring_[kChunksAhead];
    uint64_t recorded_ = 0;
    std::vector<uint64_t> done_;
    std::vector<bool> busy_;
    bool stopping_ = false;
    std::exception_ptr failed_;
    std::vector<std::thread> workers_;
};

}  // namespace

int32_t paintInBands(cairo_t* context, VectorHandle* handle, const PixelRect& viewport,
                     bool antialias, int threads)
{
    cairo_surface_t* target = cairo_get_target(context);
    cairo_surface_flush(target);
    int32_t result = VK_SUCCESS;
    try {
        Bands bands(target, cairo_get_tolerance(context), antialias, threads,
                    widestDashedPen(handle));
        if (!bands.ok())
            return VK_ERR_NO_MEMORY;
        PaintList list;
        // On more than one thread the walk records on this one while the workers play.
        ChunkPlayer player(bands, threads > 1 ? std::min(threads, int(bands.size())) : 0);
        const PixelRect surface = {0, 0, double(cairo_image_surface_get_width(target)),
                                   double(cairo_image_surface_get_height(target))};
        RecordingPainter recorder(list, surface, kChunkOps, [&](PaintList& chunk) { player.push(chunk); });
        result = paintDrawing(recorder, handle, viewport);
        player.finish();
        forEachBand(bands.size(), threads, [&](size_t b) { bands.finish(b); });
        tellTextsLeftOut(handle, bands.textsLeftOut());
        if (result == VK_SUCCESS)
            result = CairoPainter::resultOf(bands.status());
    } catch (const std::bad_alloc&) {
        result = VK_ERR_NO_MEMORY;
    }
    cairo_surface_mark_dirty(target);
    return result;
}

bool paintsInBands(cairo_t* context)
{
    cairo_surface_t* target = cairo_get_target(context);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_data(target) == nullptr)
        return false;
    double x, y, sx, sy;
    cairo_surface_get_device_offset(target, &x, &y);
    cairo_surface_get_device_scale(target, &sx, &sy);
    if (x != 0 || y != 0 || sx != 1 || sy != 1)
        return false;
    double x1, y1, x2, y2;
    cairo_save(context);
    cairo_identity_matrix(context);
    cairo_clip_extents(context, &x1, &y1, &x2, &y2);
    cairo_restore(context);
    return x1 <= 0 && y1 <= 0 && x2 >= cairo_image_surface_get_width(target) &&
           y2 >= cairo_image_surface_get_height(target);
}
