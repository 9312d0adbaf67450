#include "tools/dgnconv/png_row_writer.h"

#include <csetjmp>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "interface/results.h"
#include "tools/dgnconv/failure.h"

namespace dgnconv {

// libpng reports errors by a long jump back to the setjmp of the call in progress; the code
// between each setjmp and the libpng calls it guards holds no object with a destructor.

PngRowWriter::PngRowWriter(std::filesystem::path path, int32_t width, int32_t height,
                           int32_t dotsPerInch)
    : path_(std::move(path)), width_(width), height_(height)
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
    if (info_ == nullptr) {
        close();
        throw std::runtime_error("out of memory");
    }
    bool started = false;
    if (setjmp(png_jmpbuf(png_)) == 0) {
        png_init_io(png_, file_);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (dotsPerInch > 0) {
            const auto perMetre = static_cast<png_uint_32>(dotsPerInch / 0.0254 + 0.5);
            png_set_pHYs(png_, info_, perMetre, perMetre, PNG_RESOLUTION_METER);
        }
        png_write_info(png_, info_);
        // The module's rows are blue-green-red; libpng swaps them as it writes.
        png_set_bgr(png_);
        started = true;
    }
    if (!started) {
        const std::string reason = error_;
        close();
        throw std::runtime_error(reason);
    }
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
    if (setjmp(png_jmpbuf(png_)) != 0)
        return false;
    png_write_row(png_, const_cast<png_bytep>(bgr));
    ++rows_;
    return true;
}

bool PngRowWriter::finish()
{
    if (!error_.empty())
        return false;
    if (rows_ != height_)
        return fail("the picture ended after " + std::to_string(rows_) + " of " +
                    std::to_string(height_) + " rows");
    if (setjmp(png_jmpbuf(png_)) != 0)
        return false;
    png_write_end(png_, info_);
    png_destroy_write_struct(&png_, &info_);
    std::FILE* file = file_;
    file_ = nullptr;
    std::string error;
    if (temporary_ ? !temporary_->commit(error) : std::fflush(file) != 0)
        return fail(error.empty() ? std::strerror(errno) : error);
    finished_ = true;
    return true;
}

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

void PngRowWriter::onError(png_structp png, png_const_charp message)
{
    auto* writer = static_cast<PngRowWriter*>(png_get_error_ptr(png));
    writer->error_ = message != nullptr && *message != '\0' ? message : "libpng failed";
    png_longjmp(png, 1);
}

bool PngRowWriter::fail(const std::string& message)
{
    if (error_.empty())
        error_ = message;
    return false;
}

void PngRowWriter::close() noexcept
{
    if (png_ != nullptr)
        png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
    // The temporary output closes and, unless it was committed, removes its file.
    file_ = nullptr;
    temporary_.reset();
}

}  // namespace dgnconv
