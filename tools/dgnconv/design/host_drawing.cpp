/*
 * Pairs the handle's initialisation with its release, which runs before its memory goes.
 */
#include "tools/dgnconv/design/host_drawing.h"

namespace dgnconv {

HostDrawing::HostDrawing() : handle_(std::make_unique<VectorHandle>())
{
    vkInitHandle(handle_.get());
}

HostDrawing::~HostDrawing()
{
    vkFreeHandle(handle_.get());
}

}  // namespace dgnconv
