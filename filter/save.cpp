// fltSave: design files are read, never written.
#include "filter/host_records.h"
#include "filter/results.h"

extern "C" int32_t fltSave(SaveRequest* request)
{
    if (request->mode != FLT_MODE_VECTOR)
        return FLT_ERR_INVALID_FORMAT;
    if (request->drawing == nullptr)
        return FLT_ERR_INVALID_PARAMETER;
    return FLT_ERR_INVALID_FORMAT;
}
