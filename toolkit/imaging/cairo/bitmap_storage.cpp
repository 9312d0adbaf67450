// Bitmap storage as a cairo image surface of 32 bits a pixel (0x00RRGGBB in native order), so
// that a device context paints straight into it. Rows are numbered bottom-up: row r is the
// surface's line height - 1 - r.
#include "toolkit/imaging/bitmap_storage.h"

#include <cairo.h>

#include <algorithm>
#include <new>

namespace imaging {
namespace {

class SurfaceStorage final : public BitmapStorage {
public:
    // Takes over the one reference to `surface`.
    explicit SurfaceStorage(cairo_surface_t* surface) : surface_(surface) {}
    ~SurfaceStorage() override { cairo_surface_destroy(surface_); }

    void* native() const override { return surface_; }
    int32_t width() const override { return cairo_image_surface_get_width(surface_); }
    int32_t height() const override { return cairo_image_surface_get_height(surface_); }
    int32_t stride() const override { return cairo_image_surface_get_stride(surface_); }

    void flush() override { cairo_surface_flush(surface_); }

    void fill(uint32_t colour) override
    {
        cairo_surface_flush(surface_);
        // 0x00BBGGRR, as the kernel's users give colours, to cairo's 0x00RRGGBB.
        const uint32_t pixel =
            ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
        const int32_t lines = height();
        const int32_t pixels = width();
        for (int32_t line = 0; line < lines; ++line) {
            uint32_t* first = this->line(line);
            std::fill(first, first + pixels, pixel);
        }
        cairo_surface_mark_dirty(surface_);
    }

    void copyRow(int32_t row, uint8_t* out, int32_t bytes) override
    {
        const uint32_t* pixels = line(height() - 1 - row);
        const int32_t whole = bytes / 3;
        for (int32_t x = 0; x < whole; ++x) {
            const uint32_t pixel = pixels[x];
            out[3 * x] = static_cast<uint8_t>(pixel);            // blue
            out[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);   // green
            out[3 * x + 2] = static_cast<uint8_t>(pixel >> 16);  // red
        }
        for (int32_t i = 3 * whole; i < bytes; ++i)  // a pixel cut short
            out[i] = static_cast<uint8_t>(pixels[whole] >> (8 * (i % 3)));
    }

private:
    uint32_t* line(int32_t line) const
    {
        unsigned char* data = cairo_image_surface_get_data(surface_);
        return reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(line) * stride());
    }

    cairo_surface_t* surface_;
};

}  // namespace

std::shared_ptr<BitmapStorage> allocateStorage(int32_t width, int32_t height)
{
    // Every pixel starts as 0: black.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    std::shared_ptr<BitmapStorage> storage(new (std::nothrow) SurfaceStorage(surface));
    if (!storage)
        cairo_surface_destroy(surface);
    return storage;
}

}  // namespace imaging
