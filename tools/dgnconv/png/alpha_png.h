// A PNG with an alpha channel (--background none), from one drawing painted twice by raster
// loads: on black, then on white. Painting lays each object over what lies below it, so a
// pixel is a x colour + (1 - a) x background: where the two paints differ, the drawing lets
// that much of the background through. Each pixel's alpha is 255 less the difference (its
// channels' mean), its colour the black paint's divided by the alpha. The rows of the first
// paint are held (3 bytes a pixel) until the second paint's come; each combined row goes to
// the PNG encoder as it does (png_encoder.h), which writes the file as it writes any other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "interface/host_records.h"
#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/png/png_encoder.h"

namespace dgnconv {

class AlphaPngWriter {
public:
    // Prepares a `width` x `height` picture at `dotsPerInch`, its temporary file told to
    // `announce`; failure() tells why it cannot be written.
    AlphaPngWriter(std::filesystem::path path, int32_t width, int32_t height, int32_t dotsPerInch,
                   PngOptions options, const TemporaryHook& announce);

    const std::optional<Failure>& failure() const { return failure_; }

    // The module's RowCallback for the paint on black, then for the paint on white; the
    // context is the writer. Each answers FLT_SUCCESS, or the failure's code.
    static int32_t receiveOnBlack(uint32_t context, BitmapHandle* bitmap, uint8_t* row,
                                  uint32_t rowFlags, int32_t rowIndex, uint32_t lineCount,
                                  uint32_t userData);
    static int32_t receiveOnWhite(uint32_t context, BitmapHandle* bitmap, uint8_t* row,
                                  uint32_t rowFlags, int32_t rowIndex, uint32_t lineCount,
                                  uint32_t userData);
    uint32_t callbackContext() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)); }

    // Once both paints are in: the picture ended and given its name.
    std::optional<Failure> finish();

    // One pixel: its black and white paints (blue, green, red) into red, green, blue, alpha.
    static void combine(const uint8_t* onBlack, const uint8_t* onWhite, uint8_t* rgba);

private:
    // Keeps the first failure.
    void fail(const Failure& failure);

    std::filesystem::path path_;
    int32_t width_;
    int32_t height_;
    std::optional<PngEncoder> encoder_;
    std::optional<Failure> failure_;
    std::vector<uint8_t> black_;  // the paint on black, rows top first
    int32_t blackRows_ = 0;
    int32_t whiteRows_ = 0;
    std::vector<uint8_t> row_;  // a combined row: red, green, blue, alpha pixels
};

}  // namespace dgnconv
