// The drawings the filter allocates itself, and the InfoCache that holds one between fltInfo
// and fltLoad.
#include "filter/info_cache.h"

#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"

VectorHandle* dgnNewDrawing()
{
    auto* drawing = static_cast<VectorHandle*>(ikAlloc(sizeof(VectorHandle)));
    if (drawing != nullptr)
        vkInitHandle(drawing);
    return drawing;
}

void dgnReleaseDrawing(VectorHandle* drawing)
{
    vkFreeHandle(drawing);
    ikFree(drawing);
}

void dgnReleaseCache(InfoCache* cache)
{
    if (cache->ownsDrawing != 0)
        dgnReleaseDrawing(cache->drawing);
    ikFree(cache);
}
