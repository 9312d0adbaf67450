/*
 * Turns strips of filtered rows into one zlib stream, handed to a sink in the order the strips
 * came. add() sends the header before the first strip, pairs each strip with the bytes ahead of
 * it, and compresses it at once or in a task whose future joins a queue. Results leave the queue
 * from its front, through emit(), and finish() empties the queue before it closes the stream. The
 * compressing functions are static and work on their arguments alone, so the checksum, window and
 * failure are touched only by the calling thread and need no lock.
 */
#include "tools/dgnconv/png/strip_deflate.h"

#include "tools/dgnconv/png/whole_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

namespace dgnconv {

namespace {

// The farthest back a deflate match can reach, so a longer dictionary would gain nothing.
constexpr size_t kWindow = 32768;

// The zlib header: deflate with a 32 KB window, and the level's class for a reader's interest.
std::array<uint8_t, 2> zlibHeader(int level)
{
    const int levelClass = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const unsigned cmf = 0x78;
    unsigned flg = static_cast<unsigned>(levelClass) << 6;
    // A reader requires cmf * 256 + flg to be a multiple of 31. Level 4 gives class 1 and flg 64;
    // 30784 leaves remainder 1, so 30 is added and the header is 78 5E. At most 31 is added, which
    // leaves the preset-dictionary bit (32) clear.
    flg += 31 - (cmf * 256 + flg) % 31;
    return {static_cast<uint8_t>(cmf), static_cast<uint8_t>(flg)};
}

}  // namespace

StripDeflate::StripDeflate(int level, int threads, DrawingLayout layout,
                           std::filesystem::path output, Sink out)
    : level_(std::clamp(level, 0, 9)), threads_(std::max(1, threads)), layout_(layout),
      output_(std::move(output)), out_(std::move(out))
{
}

StripDeflate::~StripDeflate()
{
    // Strips still being compressed, as after a failure, are waited for and their bytes dropped.
    for (std::future<Piece>& piece : pending_)
        if (piece.valid())
            piece.wait();
}

StripDeflate::Piece StripDeflate::compress(std::vector<uint8_t> strip,
                                           std::vector<uint8_t> dictionary, int level,
                                           DrawingLayout layout)
{
    if (!drawingLevel(level))
        return compressZlib(strip, dictionary, level);
    // The drawing writer; a strip that is no drawing (it comes out larger than a drawing's
    // ever does) goes through zlib as well, and the smaller is kept.
    // Its stream is written only when it is kept: its size is known from its plan.
    const DrawingPlan plan(dictionary, strip, layout, false);
    // On a tie, or when zlib reports an error, the drawing writer's stream is kept.
    if (!likeDrawing(plan.size(), strip.size())) {
        Piece other = compressZlib(strip, dictionary, level);
        if (other.error.empty() && other.bytes.size() < plan.size())
            return other;
    }
    Piece piece;
    piece.size = strip.size();
    piece.adler = libdeflate_adler32(1, strip.data(), strip.size());
    plan.write(piece.bytes);
    return piece;
}

StripDeflate::Piece StripDeflate::compressZlib(std::span<const uint8_t> strip,
                                               std::span<const uint8_t> dictionary, int level)
{
    Piece piece;
    piece.size = strip.size();
    piece.adler = libdeflate_adler32(1, strip.data(), strip.size());
    z_stream stream{};
    // Negative window bits give raw deflate with a 2^15 byte window: the header and checksum
    // belong to the whole stream, so a strip must not bring its own.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        piece.error = "zlib cannot start";
        return piece;
    }
    if (!dictionary.empty())
        deflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size()));
    stream.next_in = const_cast<uint8_t*>(strip.data());
    stream.avail_in = static_cast<uInt>(strip.size());
    size_t written = 0;
    // Only a first estimate, since deflateBound() reckons with a stream ended by Z_FINISH; the
    // loop doubles the buffer whenever it fills.
    piece.bytes.resize(deflateBound(&stream, static_cast<uLong>(strip.size())) + 16);
    // A sync flush ends the strip on a byte boundary with the stream still open, so that the
    // next strip's blocks follow on.
    for (;;) {
        stream.next_out = piece.bytes.data() + written;
        stream.avail_out = static_cast<uInt>(piece.bytes.size() - written);
        const int result = deflate(&stream, Z_SYNC_FLUSH);
        written = piece.bytes.size() - stream.avail_out;
        // Z_BUF_ERROR only says that no progress was possible, which can happen when the last call
        // exactly filled the buffer.
        if (result != Z_OK && result != Z_BUF_ERROR) {
            piece.error = "zlib failed";
            break;
        }
        if (stream.avail_out != 0)
            break;
        piece.bytes.resize(piece.bytes.size() * 2);
    }
    piece.bytes.resize(written);
    deflateEnd(&stream);
    return piece;
}

std::optional<Failure> StripDeflate::add(std::vector<uint8_t> strip)
{
    if (failure_)
        return failure_;
    if (!started_) {
        started_ = true;
        const auto header = zlibHeader(level_);
        if (auto failure = out_(header))
            return fail(std::move(*failure));
    }
    // Copied before this strip enters the window: the strip needs the bytes ahead of it, and a
    // task needs a copy that later calls cannot change.
    std::vector<uint8_t> dictionary = window_;
    const auto keep = static_cast<ptrdiff_t>(std::min(kWindow, strip.size()));
    window_.insert(window_.end(), strip.end() - keep, strip.end());
    // Short strips add up: a full window and a strip of 1000 bytes make 33768, and the oldest 1000
    // go.
    if (window_.size() > kWindow)
        window_.erase(window_.begin(), window_.end() - static_cast<ptrdiff_t>(kWindow));
    if (threads_ > 1) {
        try {
            pending_.push_back(std::async(std::launch::async, &StripDeflate::compress,
                                          std::move(strip), std::move(dictionary), level_, layout_));
        } catch (const std::system_error&) {
            // No thread to be had: this strip is compressed here, after those before it.
            while (!pending_.empty()) {
                Piece piece = pending_.front().get();
                pending_.pop_front();
                if (auto failure = emit(std::move(piece)))
                    return failure;
            }
            return emit(compress(std::move(strip), std::move(dictionary), level_, layout_));
        }
        // Finished strips at the front go out without waiting. Beyond two per thread the front one
        // is waited for, which bounds the memory held: with 4 threads, a ninth strip blocks until
        // the first is done.
        while (pending_.size() > static_cast<size_t>(2 * threads_) ||
               (!pending_.empty() &&
                pending_.front().wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            Piece piece = pending_.front().get();
            pending_.pop_front();
            if (auto failure = emit(std::move(piece)))
                return failure;
        }
        return std::nullopt;
    }
    return emit(compress(std::move(strip), std::move(dictionary), level_, layout_));
}

std::optional<Failure> StripDeflate::emit(Piece piece)
{
    if (failure_)
        return failure_;
    if (!piece.error.empty())
        return fail(writeFailure(output_, piece.error));
    // The combination depends on order and on the uncompressed length, so pieces must arrive here
    // in stream order. The starting value 1 is the checksum of no bytes.
    adler_ = static_cast<uint32_t>(adler32_combine(adler_, piece.adler, static_cast<z_off_t>(piece.size)));
    if (!piece.bytes.empty())
        if (auto failure = out_(piece.bytes))
            return fail(std::move(*failure));
    return std::nullopt;
}

std::optional<Failure> StripDeflate::finish()
{
    while (!pending_.empty()) {
        Piece piece = pending_.front().get();
        pending_.pop_front();
        if (auto failure = emit(std::move(piece)))
            return failure;
    }
    if (failure_)
        return failure_;
    // With no strip added, the header is still due; followed by the tail 03 00 00 00 00 01 it
    // forms a valid empty stream.
    if (!started_) {
        started_ = true;
        if (auto failure = out_(zlibHeader(level_)))
            return fail(std::move(*failure));
    }
    // An empty final block with fixed codes, then the checksum, most significant byte first.
    const uint8_t tail[] = {0x03, 0x00, static_cast<uint8_t>(adler_ >> 24),
                            static_cast<uint8_t>(adler_ >> 16), static_cast<uint8_t>(adler_ >> 8),
                            static_cast<uint8_t>(adler_)};
    if (auto failure = out_(tail))
        return fail(std::move(*failure));
    return std::nullopt;
}

std::optional<Failure> StripDeflate::fail(Failure failure)
{
    if (!failure_)
        failure_ = std::move(failure);
    return failure_;
}

}  // namespace dgnconv
