#include "tools/dgnconv/png/png_encoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "interface/results.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/png/png_palette.h"
#include "tools/dgnconv/png/strip_deflate.h"
#include "tools/dgnconv/png/whole_deflate.h"

namespace dgnconv {

namespace {

// Uncompressed bytes in a strip: enough that a strip's compression outweighs starting it.
constexpr size_t kStripBytes = 512 * 1024;

int compressionThreads(const PngOptions& options, int32_t width, int32_t height)
{
    if (options.threads > 0)
        return options.threads;
    if (!takesThreads(width, height))
        return 1;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

}  // namespace

namespace {

void bigEndian(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

}  // namespace

PngEncoder::PngEncoder(std::filesystem::path path, int32_t width, int32_t height,
                       int32_t dotsPerInch, PngOptions options, PngPixels pixels,
                       const TemporaryHook& announce)
    : path_(std::move(path)), width_(width), height_(height), dotsPerInch_(dotsPerInch),
      pixels_(pixels), level_(options.level)
{
    if (width < 1 || height < 1) {
        fail("a picture needs at least one pixel");
        return;
    }
    if (path_ == "-") {
        file_ = stdout;
    } else {
        temporary_.emplace(path_, announce);
        if (temporary_->failure()) {
            fail(*temporary_->failure());
            close();
            return;
        }
        file_ = temporary_->stream();
    }
    out_.emplace(file_, path_);
    const size_t rowBytes = 1 + (pixels == PngPixels::rgba ? 4 : 3) * static_cast<size_t>(width);
    if (int64_t{width} * height < options.wholeBelowPixels) {
        // The header waits for the last row, which tells whether a palette holds the colours
        // (of blue-green-red rows: a palette of colours with alpha is not worth its tRNS).
        stripBytes_ = rowBytes * static_cast<size_t>(height);
        if (pixels == PngPixels::bgr) {
            palette_ = std::make_unique<PngPalette>();
            indices_.reserve((1 + static_cast<size_t>(width)) * static_cast<size_t>(height));
        } else {
            strip_.reserve(stripBytes_);
        }
        return;
    }
    if (writeHeader({})) {
        close();
        return;
    }
    stripBytes_ = std::max<size_t>(1, kStripBytes / rowBytes) * rowBytes;
    strip_.reserve(stripBytes_);
    deflate_ = std::make_unique<StripDeflate>(
        options.level, compressionThreads(options, width, height),
        layout(),
        path_, [this](std::span<const uint8_t> bytes) { return writeChunk("IDAT", bytes); });
}

std::optional<Failure> PngEncoder::writeHeader(std::span<const uint32_t> palette)
{
    // The signature, the header (8 bits a sample; red-green-blue, a palette, or
    // red-green-blue-alpha), the pixel density when known, and the palette's triples.
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (auto failure = out_->write(kSignature, sizeof kSignature))
        return fail(*failure);
    uint8_t header[13] = {};
    bigEndian(static_cast<uint32_t>(width_), header);
    bigEndian(static_cast<uint32_t>(height_), header + 4);
    header[8] = 8;
    header[9] = !palette.empty() ? 3 : pixels_ == PngPixels::rgba ? 6 : 2;
    if (auto failure = writeChunk("IHDR", header))
        return failure;
    if (dotsPerInch_ > 0) {
        const auto perMetre = static_cast<uint32_t>(dotsPerInch_ / 0.0254 + 0.5);
        uint8_t density[9] = {};
        bigEndian(perMetre, density);
        bigEndian(perMetre, density + 4);
        density[8] = 1;  // per metre
        if (auto failure = writeChunk("pHYs", density))
            return failure;
    }
    if (palette.empty())
        return std::nullopt;
    std::vector<uint8_t> triples;
    for (const uint32_t colour : palette)
        triples.insert(triples.end(), {static_cast<uint8_t>(colour >> 16),
                                       static_cast<uint8_t>(colour >> 8),
                                       static_cast<uint8_t>(colour)});
    return writeChunk("PLTE", triples);
}

PngEncoder::~PngEncoder()
{
    close();
}

namespace {

uint32_t colourAt(const uint8_t* bgr) { return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]; }

// A word read from memory as its bytes stand there, first lowest.
uint32_t littleEndian(uint32_t word)
{
    if constexpr (std::endian::native == std::endian::big)
        return __builtin_bswap32(word);
    return word;
}

}  // namespace

std::optional<Failure> PngEncoder::writeRow(const uint8_t* pixels)
{
    if (failure_)
        return failure_;
    if (rows_ >= height_)
        return fail("more rows than the picture's height");
    if (pixels_ == PngPixels::rgba) {
        appendRgba(pixels);
    } else if (deflate_ || !palette_ || !appendIndices(pixels)) {
        // Held whole: a byte a pixel while a palette holds every colour so far, else three.
        if (palette_)
            leavePalette();
        appendRgb(pixels);
    }
    ++rows_;
    if (!deflate_)
        return std::nullopt;
    return sendStrip();
}

std::optional<Failure> PngEncoder::sendStrip()
{
    if (strip_.size() < stripBytes_ && rows_ < height_)
        return std::nullopt;
    std::vector<uint8_t> full = std::move(strip_);
    strip_ = {};
    if (rows_ < height_)
        strip_.reserve(stripBytes_);
    if (auto failure = deflate_->add(std::move(full)))
        return fail(*failure);
    return std::nullopt;
}

void PngEncoder::appendRgb(const uint8_t* bgr)
{
    // Filter type 0, then the pixels as red, green, blue; for a picture held whole, the pixels
    // unlike the one on their left counted on the way.
    strip_.push_back(0);
    const size_t at = strip_.size();
    strip_.resize(at + 3 * static_cast<size_t>(width_));
    uint8_t* rgb = strip_.data() + at;
    uint32_t left = colourAt(bgr);
    uint32_t changes = 0;
    for (int32_t x = 0; x < width_; ++x, bgr += 3, rgb += 3) {
        const uint32_t pixel = colourAt(bgr);
        changes += pixel != left;
        left = pixel;
        rgb[0] = bgr[2];
        rgb[1] = bgr[1];
        rgb[2] = bgr[0];
    }
    changes_ += changes;
}

void PngEncoder::appendRgba(const uint8_t* rgba)
{
    strip_.push_back(0);
    const size_t bytes = 4 * static_cast<size_t>(width_);
    strip_.insert(strip_.end(), rgba, rgba + bytes);
    uint32_t changes = 0;
    for (size_t x = 4; x < bytes; x += 4)
        changes += std::memcmp(rgba + x, rgba + x - 4, 4) != 0;
    changes_ += changes;
}

bool PngEncoder::appendIndices(const uint8_t* bgr)
{
    const auto width = static_cast<size_t>(width_);
    indices_.push_back(0);
    const size_t at = indices_.size();
    indices_.resize(at + width);
    uint8_t* index = indices_.data() + at;
    PngPalette& palette = *palette_;
    uint32_t left = colourAt(bgr);
    uint32_t changes = 0;
    for (size_t x = 0; x < width; ++x, bgr += 3) {
        // Four bytes read at once but at the row's last pixel: blue, green, red and the next.
        uint32_t pixel;
        if (x + 1 < width) {
            std::memcpy(&pixel, bgr, 4);
            pixel = littleEndian(pixel) & 0xFFFFFF;
        } else {
            pixel = colourAt(bgr);
        }
        changes += pixel != left;
        left = pixel;
        // Every pixel is looked up: a quarter of a page of texts changes colour, too often and
        // too irregularly for a test against the pixel on the left to pay.
        int found = palette.quickIndex(pixel);
        uint8_t slow = 0;
        if (found < 0) {
            if (!palette.indexOf(pixel, slow)) {
                indices_.resize(at - 1);  // the row goes as red, green, blue
                return false;
            }
            found = slow;
        }
        index[x] = static_cast<uint8_t>(found);
    }
    changes_ += changes;
    return true;
}

void PngEncoder::leavePalette()
{
    // Colour 257: the rows so far are turned back into red, green, blue (their filter bytes
    // kept), written in place.
    const std::vector<uint32_t>& colours = palette_->colours();
    const size_t rowBytes = 1 + static_cast<size_t>(width_);
    strip_.reserve(stripBytes_);
    strip_.resize(indices_.size() / rowBytes * (1 + 3 * static_cast<size_t>(width_)));
    uint8_t* out = strip_.data();
    for (size_t row = 0; row < indices_.size(); row += rowBytes) {
        *out++ = 0;
        for (size_t x = 1; x < rowBytes; ++x, out += 3) {
            const uint32_t colour = colours[indices_[row + x]];
            out[0] = static_cast<uint8_t>(colour >> 16);
            out[1] = static_cast<uint8_t>(colour >> 8);
            out[2] = static_cast<uint8_t>(colour);
        }
    }
    palette_.reset();
    indices_ = {};
}

DrawingLayout PngEncoder::layout() const
{
    const size_t pixelBytes = palette_ ? 1 : pixels_ == PngPixels::rgba ? 4 : 3;
    return {pixelBytes, 1 + pixelBytes * static_cast<size_t>(width_)};
}

std::optional<Failure> PngEncoder::writeChunk(const char* type, std::span<const uint8_t> data)
{
    // Length, type, data, and the CRC-32 of type and data, numbers most significant byte first.
    uint8_t head[8];
    bigEndian(static_cast<uint32_t>(data.size()), head);
    std::memcpy(head + 4, type, 4);
    // libdeflate's CRC-32 is zlib's (and PNG's), a few times as fast.
    uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    if (!data.empty())
        crc = libdeflate_crc32(crc, data.data(), data.size());
    uint8_t tail[4];
    bigEndian(crc, tail);
    if (out_->write(head, sizeof head) || out_->write(data.data(), data.size()) ||
        out_->write(tail, sizeof tail))
        return fail(*out_->failure());
    return std::nullopt;
}

std::optional<Failure> PngEncoder::finish()
{
    if (failure_)
        return failure_;
    if (rows_ != height_)
        return fail("the picture ended after " + std::to_string(rows_) + " of " +
                    std::to_string(height_) + " rows");
    if (deflate_) {
        if (auto failure = deflate_->finish())
            return fail(*failure);
    } else {
        const std::span<const uint8_t> bytes = palette_ ? indices_ : strip_;
        const std::optional<std::vector<uint8_t>> data =
            deflateWhole(bytes, level_, sparse(changes_, uint64_t(width_) * uint64_t(height_)),
                         layout());
        if (!data)
            return fail("out of memory");
        strip_ = {};
        indices_ = {};
        if (auto failure = writeHeader(palette_ ? std::span<const uint32_t>(palette_->colours())
                                                : std::span<const uint32_t>()))
            return failure;
        if (auto failure = writeChunk("IDAT", *data))
            return failure;
    }
    if (auto failure = writeChunk("IEND", {}))
        return failure;
    file_ = nullptr;
    if (auto failure = temporary_ ? temporary_->commit() : out_->flush())
        return fail(*failure);
    finished_ = true;
    return std::nullopt;
}

int32_t PngEncoder::receiveRow(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t,
                               int32_t rowIndex, uint32_t lineCount, uint32_t)
{
    auto* writer = reinterpret_cast<PngEncoder*>(static_cast<uintptr_t>(context));
    if (rowIndex != writer->rows_ || lineCount != 1) {
        writer->fail("row " + std::to_string(rowIndex) + " came when row " +
                         std::to_string(writer->rows_) + " was due",
                     kErrRowOrder);
        return kErrRowOrder;
    }
    return writer->writeRow(row) ? kErrWriteOutput : FLT_SUCCESS;
}

std::optional<Failure> PngEncoder::fail(const std::string& message, int32_t code)
{
    return fail(writeFailure(path_, message, code));
}

std::optional<Failure> PngEncoder::fail(const Failure& failure)
{
    if (!failure_)
        failure_ = failure;
    return failure_;
}

void PngEncoder::close() noexcept
{
    deflate_.reset();
    // The temporary output closes and, unless it was committed, removes its file.
    file_ = nullptr;
    out_.reset();
    temporary_.reset();
}

}  // namespace dgnconv
