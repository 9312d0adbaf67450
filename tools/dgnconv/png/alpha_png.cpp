#include "tools/dgnconv/png/alpha_png.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "interface/results.h"

namespace dgnconv {

namespace {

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
    try {
        encoder_.emplace(path_, width, height, dotsPerInch, options, PngPixels::rgba, announce);
    } catch (const std::runtime_error& error) {
        fail(kErrWriteOutput, error.what());
        return;
    }
    black_.resize(std::size_t(width) * 3 * std::size_t(height));
    row_.resize(std::size_t(width) * 4);
}

bool AlphaPngWriter::fail(int32_t code, const std::string& reason)
{
    if (!failure_)
        failure_ = Failure{code, "cannot write " + path_.string() + ": " + reason};
    return false;
}

void AlphaPngWriter::combine(const uint8_t* onBlack, const uint8_t* onWhite, uint8_t* rgba)
{
    int through = 0;  // how much of the background shows, 0 to 255 a channel
    for (int c = 0; c < 3; ++c)
        through += std::max(0, int(onWhite[c]) - int(onBlack[c]));
    const int alpha = 255 - (through + 1) / 3;
    for (int c = 0; c < 3; ++c) {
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
    if (rowIndex != writer->blackRows_ || lineCount != 1 || rowIndex >= writer->height_) {
        writer->fail(kErrRowOrder, "row " + std::to_string(rowIndex) + " came out of order");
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
        writer->fail(kErrRowOrder, "row " + std::to_string(rowIndex) + " came out of order");
        return kErrRowOrder;
    }
    const uint8_t* black = &writer->black_[std::size_t(rowIndex) * 3 * std::size_t(writer->width_)];
    for (int32_t x = 0; x < writer->width_; ++x)
        combine(black + 3 * x, row + 3 * x, &writer->row_[4 * std::size_t(x)]);
    ++writer->whiteRows_;
    if (!writer->encoder_->writeRow(writer->row_.data())) {
        writer->fail(kErrWriteOutput, writer->encoder_->error());
        return kErrWriteOutput;
    }
    return FLT_SUCCESS;
}

std::optional<Failure> AlphaPngWriter::finish()
{
    if (failure_)
        return failure_;
    if (whiteRows_ != height_) {
        fail(kErrRowOrder, "the picture ended after " + std::to_string(whiteRows_) + " of " +
                               std::to_string(height_) + " rows");
        return failure_;
    }
    if (!encoder_->finish())
        fail(kErrWriteOutput, encoder_->error());
    return failure_;
}

}  // namespace dgnconv
