#include "tools/dgnconv/png/alpha_png.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "interface/results.h"

namespace dgnconv {

namespace {

constexpr std::size_t kChunkBytes = 1 << 16;

void bigEndian(uint32_t value, uint8_t* out)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

AlphaPngWriter* writerOf(uint32_t context)
{
    return reinterpret_cast<AlphaPngWriter*>(static_cast<uintptr_t>(context));
}

}  // namespace

AlphaPngWriter::AlphaPngWriter(std::filesystem::path path, int32_t width, int32_t height, int level)
    : path_(std::move(path)), width_(width), height_(height)
{
    if (width < 1 || height < 1) {
        fail(kErrWriteOutput, "a picture needs at least one pixel");
        return;
    }
    if (path_ == "-") {
        file_ = stdout;
    } else {
        try {
            temporary_.emplace(path_);
            file_ = temporary_->stream();
        } catch (const std::runtime_error& error) {
            fail(kErrWriteOutput, error.what());
            return;
        }
    }
    if (deflateInit(&zip_, level) != Z_OK) {
        fail(FLT_ERR_NO_MEMORY, "no memory to compress the picture");
        return;
    }
    zipping_ = true;
    black_.resize(std::size_t(width) * 3 * std::size_t(height));
    row_.resize(1 + std::size_t(width) * 4);

    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t header[13] = {};
    bigEndian(static_cast<uint32_t>(width), header);
    bigEndian(static_cast<uint32_t>(height), header + 4);
    header[8] = 8;  // bits a sample
    header[9] = 6;  // red, green, blue, alpha
    write(kSignature, sizeof kSignature) && chunk("IHDR", header, sizeof header);
}

AlphaPngWriter::~AlphaPngWriter()
{
    if (zipping_)
        deflateEnd(&zip_);
}

bool AlphaPngWriter::fail(int32_t code, const std::string& reason)
{
    if (!failure_)
        failure_ = Failure{code, "cannot write " + path_.string() + ": " + reason};
    return false;
}

bool AlphaPngWriter::write(const void* bytes, std::size_t size)
{
    if (failure_)
        return false;
    if (size == 0)
        return true;
    if (std::fwrite(bytes, 1, size, file_) != size)
        return fail(kErrWriteOutput, std::strerror(errno));
    return true;
}

bool AlphaPngWriter::chunk(const char* type, const uint8_t* data, std::size_t size)
{
    uint8_t head[8];
    bigEndian(static_cast<uint32_t>(size), head);
    std::memcpy(head + 4, type, 4);
    static constexpr uint8_t kNothing = 0;  // zlib takes a null buffer for "start afresh"
    uLong crc = crc32(0, head + 4, 4);
    crc = crc32(crc, size == 0 ? &kNothing : data, static_cast<uInt>(size));
    uint8_t tail[4];
    bigEndian(static_cast<uint32_t>(crc), tail);
    return write(head, sizeof head) && write(data, size) && write(tail, sizeof tail);
}

bool AlphaPngWriter::deflateRow(const uint8_t* bytes, std::size_t size, int flush)
{
    zip_.next_in = const_cast<Bytef*>(bytes);
    zip_.avail_in = static_cast<uInt>(size);
    uint8_t out[kChunkBytes];
    int result = Z_OK;
    do {
        zip_.next_out = out;
        zip_.avail_out = sizeof out;
        result = deflate(&zip_, flush);
        if (result == Z_STREAM_ERROR)
            return fail(kErrWriteOutput, "the compressor failed");
        compressed_.insert(compressed_.end(), out, out + (sizeof out - zip_.avail_out));
        if (compressed_.size() >= kChunkBytes) {
            if (!chunk("IDAT", compressed_.data(), compressed_.size()))
                return false;
            compressed_.clear();
        }
    } while (zip_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    return true;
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
    writer->row_[0] = 0;  // no filter
    for (int32_t x = 0; x < writer->width_; ++x)
        combine(black + 3 * x, row + 3 * x, &writer->row_[1 + 4 * std::size_t(x)]);
    ++writer->whiteRows_;
    const bool last = writer->whiteRows_ == writer->height_;
    if (!writer->deflateRow(writer->row_.data(), writer->row_.size(), last ? Z_FINISH : Z_NO_FLUSH))
        return writer->failure_->code;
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
    if (!compressed_.empty() && !chunk("IDAT", compressed_.data(), compressed_.size()))
        return failure_;
    if (!chunk("IEND", nullptr, 0))
        return failure_;
    if (temporary_) {
        std::string reason;
        if (!temporary_->commit(reason))
            fail(kErrWriteOutput, reason);
    } else if (std::fflush(file_) != 0) {
        fail(kErrWriteOutput, std::strerror(errno));
    }
    return failure_;
}

}  // namespace dgnconv
