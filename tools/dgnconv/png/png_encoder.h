// dgnconv's one PNG encoder: rows in, one at a time and top first, a PNG file out. Every
// picture dgnconv writes as a PNG goes through it: the rows of a raster load (blue, green,
// red), and the red, green, blue and alpha rows of a transparent picture. The file is written
// under a temporary name beside its final one and only takes that name when every row is in,
// so a failed conversion leaves no half picture behind; the path "-" is standard output.
// Every byte goes through a checked write, which keeps the system's reason for a failure. A
// failure is told once and kept (failure()): "cannot write NAME: reason", kErrWriteOutput,
// or kErrRowOrder for a row the module delivered out of order.
//
// Drawings are flat colours and thin lines: rows go unfiltered (a row like the one above it
// is found a row back, which beats every filter on such pictures at half the work). A small
// picture is held whole and compressed at once when its last row is in (whole_deflate.h);
// one of blue-green-red rows with a palette when it has no more than 256 colours
// (png_palette.h). A large one is never held whole: its rows go out in strips that several
// threads compress at once (strip_deflate.h).
//
// The file: the signature, IHDR (8 bits a sample; colour type 2, 3 or 6), pHYs when the
// density is known, PLTE for a palette, the IDAT chunks, IEND.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "interface/host_records.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/files/checked_write.h"
#include "tools/dgnconv/files/temporary_output.h"
#include "tools/dgnconv/png/drawing_deflate.h"

namespace dgnconv {

class PngPalette;
class StripDeflate;

// A picture of this many pixels or more is painted and compressed on several threads, a
// smaller one on one: the threads cost more than they save on it. The toolkit's painter
// follows the same rule; dgnconv decides it here alone.
inline constexpr int64_t kPixelsForThreads = 2048 * 1024;
constexpr bool takesThreads(int32_t width, int32_t height)
{
    return int64_t{width} * height >= kPixelsForThreads;
}

// The pixels of the rows handed to the encoder.
enum class PngPixels {
    bgr,   // 3 bytes a pixel: blue, green, red, as a raster load delivers them
    rgba,  // 4 bytes a pixel: red, green, blue, alpha (not premultiplied)
};

struct PngOptions {
    // zlib's level, 0 (stored) to 9 (smallest). The default is nearly as small as 9 on
    // drawings and several times faster.
    int level = 4;
    // Threads that compress: 0 lets the encoder choose (one per core for a picture that
    // takesThreads(), else one).
    int threads = 0;
    // A picture of fewer pixels than this is held whole and compressed in one call, on one
    // thread; a larger one in strips as its rows come. The bytes of a file depend on this,
    // the level and the pixels, never on the threads.
    int64_t wholeBelowPixels = kPixelsForThreads;
};

class PngEncoder {
public:
    // Starts a picture of `width` x `height` pixels of `pixels` at `dotsPerInch` (0: not
    // known, no pHYs), 8 bits a sample; `announce` is told the temporary file's name.
    // failure() tells why the picture cannot be written (the file cannot be created, or the
    // picture has no pixel), and nothing else may be called then.
    PngEncoder(std::filesystem::path path, int32_t width, int32_t height, int32_t dotsPerInch,
               PngOptions options = {}, PngPixels pixels = PngPixels::bgr,
               const TemporaryHook& announce = {});
    // Removes the temporary file unless finish() succeeded.
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Appends the next row, top row first: `width` pixels as the encoder's PngPixels say.
    // Nothing, or the failure: the file cannot be written, or every row is already in.
    std::optional<Failure> writeRow(const uint8_t* pixels);
    // Ends the picture once every row is written and gives the file its final name; nothing,
    // or the failure.
    std::optional<Failure> finish();

    int32_t rowsWritten() const { return rows_; }
    int32_t height() const { return height_; }
    // The failure that stopped the picture, or nothing.
    const std::optional<Failure>& failure() const { return failure_; }

    // The module's RowCallback for an encoder of blue-green-red rows: the context is a
    // PngEncoder. It answers 1 for the next row, kErrWriteOutput when the row cannot be
    // written, and kErrRowOrder for a row that is not the next one.
    static int32_t receiveRow(uint32_t context, BitmapHandle* bitmap, uint8_t* row,
                              uint32_t rowFlags, int32_t rowIndex, uint32_t lineCount,
                              uint32_t userData);
    // The context value that receiveRow() expects for this encoder.
    uint32_t callbackContext() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

private:
    // The failure kept, the first one only: `message` in the words of writing the picture.
    std::optional<Failure> fail(const std::string& message, int32_t code = kErrWriteOutput);
    std::optional<Failure> fail(const Failure& failure);
    // The signature and the chunks before the image data; a palette of 0xRRGGBB colours, or
    // none for red-green-blue pixels.
    std::optional<Failure> writeHeader(std::span<const uint32_t> palette);
    std::optional<Failure> writeChunk(const char* type, std::span<const uint8_t> data);
    // A row into strip_ as red, green, blue (from blue, green, red), or as it is (red, green,
    // blue, alpha).
    void appendRgb(const uint8_t* bgr);
    void appendRgba(const uint8_t* rgba);
    // Of a picture in strips: the strip to the compressors once it is full or the last row
    // is in.
    std::optional<Failure> sendStrip();
    // A row into indices_; false, with nothing added, when its colours overflow the palette.
    bool appendIndices(const uint8_t* bgr);
    // The rows in indices_ into strip_, and the palette given up.
    void leavePalette();
    void close() noexcept;
    // The filtered rows' layout as they go to the compressor: palette indices or pixels.
    DrawingLayout layout() const;

    std::filesystem::path path_;
    std::optional<TemporaryOutput> temporary_;  // none for standard output
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t rows_ = 0;
    int32_t dotsPerInch_ = 0;
    PngPixels pixels_ = PngPixels::bgr;
    bool finished_ = false;
    std::FILE* file_ = nullptr;
    std::optional<CheckedWrite> out_;  // every byte of the file goes through it
    int level_ = 4;
    std::unique_ptr<StripDeflate> deflate_;  // none for a picture held whole
    // Rows as red, green, blue not yet compressed, each after its filter byte: a strip's, or
    // the whole picture's once it has left its palette.
    std::vector<uint8_t> strip_;
    uint64_t changes_ = 0;  // of a picture held whole: pixels unlike the one on their left
    bool calmRow_ = true;   // the last row of palette indices changed colour seldom
    // A picture held whole, while its colours fit a palette: the colours, and the rows as
    // palette indices, each after its filter byte.
    std::unique_ptr<PngPalette> palette_;
    std::vector<uint8_t> indices_;
    size_t stripBytes_ = 0;
    std::optional<Failure> failure_;
};

static_assert(sizeof(void*) == sizeof(uint32_t), "a row callback's context holds a pointer");

}  // namespace dgnconv
