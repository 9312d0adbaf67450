/*
 * Builds a PNG with transparency from two renderings of one picture, on black and on white. The
 * rows on black are kept in memory; each row on white is combined with its stored partner and goes
 * straight to the encoder. A white row is accepted only after the black row of the same index. The
 * first failure is kept in `failure_`, stops both callbacks and is what finish() returns.
 */
#include "tools/dgnconv/png/alpha_png.h"

#include <cerrno>
#include <cstring>

#include "interface/results.h"

namespace dgnconv {

namespace {

// The callbacks carry the writer's address as a 32-bit number, so the writer must live at an
// address that fits in one.
AlphaPngWriter* writerOf(uint32_t context)
{
    return reinterpret_cast<AlphaPngWriter*>(static_cast<uintptr_t>(context));
}

}  // namespace

AlphaPngWriter::AlphaPngWriter(std::filesystem::path path, int32_t width, int32_t height,
                               int32_t dotsPerInch, PngOptions options,
                               const TemporaryHook& announce)
    : path_(std::move(path)), width_(width), height_(height)
{
    encoder_.emplace(path_, width, height, dotsPerInch, options, PngPixels::rgba, announce);
    if (encoder_->failure()) {
        failure_ = encoder_->failure();
        return;
    }
    // Three bytes a pixel for the whole picture. Widening to size_t before multiplying keeps large
    // sizes from overflowing 32 bits.
    black_.resize(std::size_t(width) * 3 * std::size_t(height));
    row_.resize(std::size_t(width) * 4);
}

void AlphaPngWriter::fail(const Failure& failure)
{
    if (!failure_)
        failure_ = failure;
}

// Half-transparent red, in BGR order, is 0,0,128 on black and 127,127,255 on white. `through` is
// 381, alpha 255 - 382 / 3 = 128, and red (128 * 255 + 64) / 128 = 255, giving RGBA 255,0,0,128.
void AlphaPngWriter::combine(const uint8_t* onBlack, const uint8_t* onWhite, uint8_t* rgba)
{
    int through = 0;  // how much of the background shows, 0 to 255 a channel
    for (int c = 0; c < 3; ++c)
        through += std::max(0, int(onWhite[c]) - int(onBlack[c]));
    const int alpha = 255 - (through + 1) / 3;
    for (int c = 0; c < 3; ++c) {
        // Undoes the darkening by alpha, rounding to nearest; 2 - c turns BGR into RGB. Alpha 0
        // would divide by zero, and the cap below holds values that pass 255.
        const int value = alpha == 0 ? 0 : (onBlack[2 - c] * 255 + alpha / 2) / alpha;
        rgba[c] = static_cast<uint8_t>(std::min(255, value));
    }
    rgba[3] = static_cast<uint8_t>(alpha);
}

int32_t AlphaPngWriter::receiveOnBlack(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t,
                                       int32_t rowIndex, uint32_t lineCount, uint32_t)
{
    AlphaPngWriter* writer = writerOf(context);
    if (writer->failure_)
        return writer->failure_->code;
    // Rows must come singly and in order from 0; the height test keeps the copy inside `black_`.
    if (rowIndex != writer->blackRows_ || lineCount != 1 || rowIndex >= writer->height_) {
        writer->fail(writeFailure(writer->path_, "row " + std::to_string(rowIndex) + " came out of order",
                                  kErrRowOrder));
        return kErrRowOrder;
    }
    std::memcpy(&writer->black_[std::size_t(rowIndex) * 3 * std::size_t(writer->width_)], row,
                std::size_t(writer->width_) * 3);
    ++writer->blackRows_;
    return FLT_SUCCESS;
}

int32_t AlphaPngWriter::receiveOnWhite(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t,
                                       int32_t rowIndex, uint32_t lineCount, uint32_t)
{
    AlphaPngWriter* writer = writerOf(context);
    if (writer->failure_)
        return writer->failure_->code;
    if (rowIndex != writer->whiteRows_ || lineCount != 1 || rowIndex >= writer->blackRows_) {
        writer->fail(writeFailure(writer->path_, "row " + std::to_string(rowIndex) + " came out of order",
                                  kErrRowOrder));
        return kErrRowOrder;
    }
    const uint8_t* black = &writer->black_[std::size_t(rowIndex) * 3 * std::size_t(writer->width_)];
    for (int32_t x = 0; x < writer->width_; ++x)
        combine(black + 3 * x, row + 3 * x, &writer->row_[4 * std::size_t(x)]);
    ++writer->whiteRows_;
    if (auto failure = writer->encoder_->writeRow(writer->row_.data())) {
        writer->fail(*failure);
        return kErrWriteOutput;
    }
    return FLT_SUCCESS;
}

std::optional<Failure> AlphaPngWriter::finish()
{
    if (failure_)
        return failure_;
    // Fewer white rows than the height means an incomplete picture, so the encoder is not asked to
    // finish it.
    if (whiteRows_ != height_) {
        fail(writeFailure(path_, "the picture ended after " + std::to_string(whiteRows_) + " of " +
                                     std::to_string(height_) + " rows",
                          kErrRowOrder));
        return failure_;
    }
    if (auto failure = encoder_->finish())
        fail(*failure);
    return failure_;
}

}  // namespace dgnconv
