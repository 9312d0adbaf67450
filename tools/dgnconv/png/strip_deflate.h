// A zlib stream made of strips that are compressed each on its own, so that several threads
// can compress one picture: every strip is a run of deflate blocks ended by a sync flush,
// primed with the last 32 KB of the strip before it so that it loses nearly nothing to the
// cut, and the stream ends with an empty final block and the Adler-32 of the whole. Any zlib
// reader reads it as one stream. The bytes are the same whether one thread compresses the
// strips or many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "tools/dgnconv/png/drawing_deflate.h"

namespace dgnconv {

class StripDeflate {
public:
    // Compressed bytes go to `out`, in order, on the caller's thread; false from it stops
    // the stream. `level` is zlib's, 0 to 9 (the drawing writer's at the levels it serves:
    // whole_deflate.h); `threads` 1 compresses on the caller's thread. Every strip holds
    // whole rows of `layout`.
    StripDeflate(int level, int threads, DrawingLayout layout,
                 std::function<bool(std::span<const uint8_t>)> out);
    ~StripDeflate();
    StripDeflate(const StripDeflate&) = delete;
    StripDeflate& operator=(const StripDeflate&) = delete;

    // The next strip of the uncompressed stream. False, with error() set, when the stream
    // has failed.
    bool add(std::vector<uint8_t> strip);
    // Ends the stream once every strip is added.
    bool finish();

    const std::string& error() const { return error_; }

private:
    struct Piece {
        std::vector<uint8_t> bytes;
        uint32_t adler = 1;
        size_t size = 0;  // uncompressed
        std::string error;
    };
    static Piece compress(std::vector<uint8_t> strip, std::vector<uint8_t> dictionary, int level,
                          DrawingLayout layout);
    static Piece compressZlib(std::span<const uint8_t> strip, std::span<const uint8_t> dictionary,
                              int level);
    bool emit(Piece piece);
    bool fail(std::string message);

    int level_;
    int threads_;
    DrawingLayout layout_;
    std::function<bool(std::span<const uint8_t>)> out_;
    std::deque<std::future<Piece>> pending_;
    std::vector<uint8_t> window_;  // the last bytes of the strip before, for the next one
    uint32_t adler_ = 1;
    bool started_ = false;
    std::string error_;
};

}  // namespace dgnconv
