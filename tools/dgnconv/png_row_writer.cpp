/*
 * Writes a picture, fed row by row as blue, green, red bytes, as an 8-bit RGB PNG. The constructor
 * opens the output and has libpng write what comes before the image data; from then on writeChunk
 * frames the chunks itself. Rows gather in strip_, which either holds the whole picture until
 * finish compresses it, or goes strip by strip to deflate_, whose output comes back through
 * writeChunk. The first failure stays in error_ and makes writeRow and finish return false.
 * Exactly height_ rows must come, in order, before finish.
 */
#include "tools/dgnconv/png_row_writer.h"

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "interface/results.h"
#include "tools/dgnconv/failure.h"
#include "tools/dgnconv/strip_deflate.h"
#include "tools/dgnconv/whole_deflate.h"

namespace dgnconv {

namespace {

// Uncompressed bytes in a strip: enough that a strip's compression outweighs starting it.
constexpr size_t kStripBytes = 512 * 1024;
constexpr int64_t kPixelsForThreads = 2048 * 1024;

int compressionThreads(const PngOptions& options, int32_t width, int32_t height)
{
    // A thread count given by the caller holds whatever the picture's size.
    if (options.threads > 0)
        return options.threads;
    // Widened before multiplying, as the product of two int32_t can overflow. A picture of 1000 by
    // 2000 has 2,000,000 pixels, under the 2,097,152 of the limit, and gets one thread.
    if (int64_t(width) * height < kPixelsForThreads)
        return 1;
    // hardware_concurrency may return 0 when the count is not known; the clamp makes that one
    // thread.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

}  // namespace

// libpng reports errors by a long jump back to the setjmp of the call in progress; the code
// between each setjmp and the libpng calls it guards holds no object with a destructor.

PngRowWriter::PngRowWriter(std::filesystem::path path, int32_t width, int32_t height,
                           int32_t dotsPerInch, PngOptions options)
    : path_(std::move(path)), width_(width), height_(height), level_(options.level)
{
    if (width < 1 || height < 1)
        throw std::runtime_error("a picture needs at least one pixel");
    if (path_ == "-") {
        file_ = stdout;
    } else {
        temporary_.emplace(path_);
        file_ = temporary_->stream();
    }
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngRowWriter::onError,
                                   &PngRowWriter::onWarning);
    if (png_ != nullptr)
        info_ = png_create_info_struct(png_);
    // Catches both failures, since info_ is created only when png_ was. A constructor that throws
    // gets no destructor call, so close must run here to free what libpng gave.
    if (info_ == nullptr) {
        close();
        throw std::runtime_error("out of memory");
    }
    // Set only after the last libpng call, so a long jump finds it unmodified since setjmp, and
    // its value is still defined.
    bool started = false;
    if (setjmp(png_jmpbuf(png_)) == 0) {
        png_init_io(png_, file_);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (dotsPerInch > 0) {
            // Dots per metre, rounded to nearest: 300 dots per inch is 11811.02, written as 11811.
            const auto perMetre = static_cast<png_uint_32>(dotsPerInch / 0.0254 + 0.5);
            png_set_pHYs(png_, info_, perMetre, perMetre, PNG_RESOLUTION_METER);
        }
        // libpng writes the signature and the header chunks; the image data is ours.
        png_write_info(png_, info_);
        started = true;
    }
    if (!started) {
        const std::string reason = error_;
        close();
        throw std::runtime_error(reason);
    }
    // libpng is needed only for the header. This call sets both pointers to null, so close does
    // not free them again.
    png_destroy_write_struct(&png_, &info_);
    // A filter byte and three bytes a pixel: 3001 for a width of 1000.
    const size_t rowBytes = 1 + 3 * static_cast<size_t>(width);
    if (int64_t{width} * height < options.wholeBelowPixels) {
        stripBytes_ = rowBytes * static_cast<size_t>(height);
    } else {
        // Whole rows only, and at least one even when a row is larger than kStripBytes. With rows
        // of 3001 bytes, 524288 / 3001 gives 174 rows, a strip of 522174 bytes.
        stripBytes_ = std::max<size_t>(1, kStripBytes / rowBytes) * rowBytes;
        // The callback holds this object's address, so the writer must stay where it is while
        // deflate_ exists.
        deflate_ = std::make_unique<StripDeflate>(
            options.level, compressionThreads(options, width, height),
            [this](std::span<const uint8_t> bytes) { return writeChunk("IDAT", bytes); });
    }
    strip_.reserve(stripBytes_);
}

PngRowWriter::~PngRowWriter()
{
    close();
}

bool PngRowWriter::writeRow(const uint8_t* bgr)
{
    if (!error_.empty())
        return false;
    if (rows_ >= height_)
        return fail("more rows than the picture's height");
    // Filter type 0, then the pixels as red, green, blue.
    strip_.push_back(0);
    const size_t at = strip_.size();
    strip_.resize(at + 3 * static_cast<size_t>(width_));
    uint8_t* rgb = strip_.data() + at;
    if (deflate_) {
        for (int32_t x = 0; x < width_; ++x, bgr += 3, rgb += 3) {
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
    } else {
        // The pixels unlike the one on their left, counted on the way.
        uint32_t left = uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
        // The row's first pixel is compared with itself and never counts: a row A A B B A has two
        // changes.
        uint32_t changes = 0;
        for (int32_t x = 0; x < width_; ++x, bgr += 3, rgb += 3) {
            const uint32_t pixel = uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
            changes += pixel != left;
            left = pixel;
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
        changes_ += changes;
    }
    ++rows_;
    // stripBytes_ is a multiple of the row's length, so a strip fills exactly at a row's end. The
    // last one may be shorter: 1000 rows in strips of 174 give five full strips and one of 130
    // rows.
    if (deflate_ && (strip_.size() >= stripBytes_ || rows_ == height_)) {
        std::vector<uint8_t> full = std::move(strip_);
        // A moved-from vector has no promised contents; the next row must start from an empty one.
        strip_ = {};
        if (rows_ < height_)
            strip_.reserve(stripBytes_);
        if (!deflate_->add(std::move(full)))
            return fail(deflate_->error());
    }
    return true;
}

bool PngRowWriter::writeChunk(const char* type, std::span<const uint8_t> data)
{
    // Length, type, data, and the CRC-32 of type and data, numbers most significant byte first.
    auto big = [](uint32_t value, uint8_t* out) {
        out[0] = static_cast<uint8_t>(value >> 24);
        out[1] = static_cast<uint8_t>(value >> 16);
        out[2] = static_cast<uint8_t>(value >> 8);
        out[3] = static_cast<uint8_t>(value);
    };
    // The length counts the data alone, so an empty chunk such as IEND takes 12 bytes: length 0,
    // type and CRC.
    uint8_t head[8];
    big(static_cast<uint32_t>(data.size()), head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (!data.empty())  // crc32 of a null buffer starts afresh
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    uint8_t tail[4];
    big(static_cast<uint32_t>(crc), tail);
    if (std::fwrite(head, 1, sizeof head, file_) != sizeof head ||
        (!data.empty() && std::fwrite(data.data(), 1, data.size(), file_) != data.size()) ||
        std::fwrite(tail, 1, sizeof tail, file_) != sizeof tail)
        return fail(std::strerror(errno));
    return true;
}

bool PngRowWriter::finish()
{
    if (!error_.empty())
        return false;
    // The header already states the height, so a picture short of rows cannot be completed.
    if (rows_ != height_)
        return fail("the picture ended after " + std::to_string(rows_) + " of " +
                    std::to_string(height_) + " rows");
    if (deflate_) {
        if (!deflate_->finish())
            return fail(deflate_->error());
    } else {
        // The product is taken in 64 bits. A picture of 1000 by 1000 pixels is sparse with fewer
        // than 100,000 changes.
        const std::optional<std::vector<uint8_t>> data = deflateWhole(
            strip_, level_, sparse(changes_, uint64_t(width_) * uint64_t(height_)));
        if (!data)
            return fail("out of memory");
        strip_ = {};
        if (!writeChunk("IDAT", *data))
            return false;
    }
    if (!writeChunk("IEND", {}))
        return false;
    std::FILE* file = file_;
    file_ = nullptr;
    std::string error;
    // Standard output is flushed but left open; a write error that buffering had held back shows
    // up here. A temporary output counts as written only once its commit succeeds.
    if (temporary_ ? !temporary_->commit(error) : std::fflush(file) != 0)
        return fail(error.empty() ? std::strerror(errno) : error);
    finished_ = true;
    return true;
}

// The context carries the writer's address in 32 bits, so this works only where a pointer fits in
// them. Rows are appended without their index, so any row but the one due, or several at once, is
// refused before it reaches strip_.
int32_t PngRowWriter::receiveRow(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t,
                                 int32_t rowIndex, uint32_t lineCount, uint32_t)
{
    auto* writer = reinterpret_cast<PngRowWriter*>(static_cast<uintptr_t>(context));
    if (rowIndex != writer->rows_ || lineCount != 1) {
        writer->fail("row " + std::to_string(rowIndex) + " came when row " +
                     std::to_string(writer->rows_) + " was due");
        return kErrRowOrder;
    }
    return writer->writeRow(row) ? FLT_SUCCESS : kErrWriteOutput;
}

// Must not return to libpng, so it jumps back to the constructor's setjmp. An empty error_ means
// no failure, hence the substitute for a missing or empty message.
void PngRowWriter::onError(png_structp png, png_const_charp message)
{
    auto* writer = static_cast<PngRowWriter*>(png_get_error_ptr(png));
    writer->error_ = message != nullptr && *message != '\0' ? message : "libpng failed";
    png_longjmp(png, 1);
}

// Keeps the first cause: when writeChunk fails inside deflate_, the later fail with deflate_'s own
// error does not replace it. Returns false so that callers can return its result directly.
bool PngRowWriter::fail(const std::string& message)
{
    if (error_.empty())
        error_ = message;
    return false;
}

// Runs from the destructor and from the constructor's failure paths, so each part may be absent.
// deflate_ goes first, as its callback writes to file_.
void PngRowWriter::close() noexcept
{
    deflate_.reset();
    if (png_ != nullptr)
        png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    // The temporary output closes and, unless it was committed, removes its file.
    file_ = nullptr;
    temporary_.reset();
}

}  // namespace dgnconv
