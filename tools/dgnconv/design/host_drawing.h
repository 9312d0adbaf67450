// A drawing that dgnconv owns: fltInfo converts into it, so that dgnconv can read it back,
// give it a background and export it. Prepared with vkInitHandle, released with vkFreeHandle.
#pragma once

#include <memory>

#include "kernels/vector_kernel.h"

namespace dgnconv {

class HostDrawing {
public:
    HostDrawing();
    ~HostDrawing();
    HostDrawing(const HostDrawing&) = delete;
    HostDrawing& operator=(const HostDrawing&) = delete;

    VectorHandle* get() { return handle_.get(); }
    const VectorHandle* get() const { return handle_.get(); }

private:
    std::unique_ptr<VectorHandle> handle_;
};

}  // namespace dgnconv
