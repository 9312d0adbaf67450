// Inside the imaging kernel: how a bitmap record reaches its storage. A record holds a cairo
// image surface (32 bits a pixel, 0x00RRGGBB in native order) that the kernel registered when
// it allocated it; a record is trusted only when its storage is registered and its size
// fields still match it, so that no record, however damaged, makes the kernel touch memory
// that is not a live bitmap's.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <utility>

#include "kernels/imaging_kernel.h"

namespace imaging {

// One reference to a surface, released when it goes.
class SurfaceRef {
public:
    SurfaceRef() = default;
    explicit SurfaceRef(cairo_surface_t* surface) : surface_(surface) {}
    ~SurfaceRef()
    {
        if (surface_ != nullptr)
            cairo_surface_destroy(surface_);
    }
    SurfaceRef(SurfaceRef&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}
    SurfaceRef& operator=(SurfaceRef&& other) noexcept
    {
        std::swap(surface_, other.surface_);
        return *this;
    }
    SurfaceRef(const SurfaceRef&) = delete;
    SurfaceRef& operator=(const SurfaceRef&) = delete;

    cairo_surface_t* get() const { return surface_; }
    explicit operator bool() const { return surface_ != nullptr; }

private:
    cairo_surface_t* surface_ = nullptr;
};

// The storage of a bitmap that has some, with a reference of the caller's own; or nothing,
// and in `error` the code that refuses the record.
SurfaceRef storageOf(const BitmapHandle* bitmap, int32_t* error);

}  // namespace imaging
