// fltLoad: delivers a design as a vector drawing or as rows of a raster image.
#include "filter/host_records.h"
#include "filter/results.h"

extern "C" int32_t fltLoad(LoadRequest* request)
{
    (void)request;
    return FLT_ERR_INVALID_FORMAT;
}
