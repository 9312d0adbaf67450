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
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/png/drawing_deflate.h"

namespace dgnconv {

class StripDeflate {
public:
    // What takes the compressed bytes: nothing when they went, else the failure, which stops
    // the stream.
    using Sink = std::function<std::optional<Failure>(std::span<const uint8_t>)>;

    // Compressed bytes go to `out`, in order, on the caller's thread. `level` is zlib's, 0 to
    // 9 (the drawing writer's at the levels it serves: whole_deflate.h); `threads` 1
    // compresses on the caller's thread. Every strip holds whole rows of `layout`. A strip
    // that cannot be compressed fails as writing `output` does.
    StripDeflate(int level, int threads, DrawingLayout layout, std::filesystem::path output,
                 Sink out);
    ~StripDeflate();
    StripDeflate(const StripDeflate&) = delete;
    StripDeflate& operator=(const StripDeflate&) = delete;

    // The next strip of the uncompressed stream: nothing, or the failure of the stream (this
    // strip's or an earlier one's).
    std::optional<Failure> add(std::vector<uint8_t> strip);
    // Ends the stream once every strip is added; nothing, or the failure.
    std::optional<Failure> finish();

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
    std::optional<Failure> emit(Piece piece);
    std::optional<Failure> fail(Failure failure);

    int level_;
    int threads_;
    DrawingLayout layout_;
    std::filesystem::path output_;
    Sink out_;
    std::deque<std::future<Piece>> pending_;
    std::vector<uint8_t> window_;  // the last bytes of the strip before, for the next one
    uint32_t adler_ = 1;
    bool started_ = false;
    std::optional<Failure> failure_;
};

}  // namespace dgnconv
