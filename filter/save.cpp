// fltSave: design files are read, never written.
#include "interface/exports.h"
#include "interface/results.h"

extern "C" int32_t fltSave(SaveRequest* request)
{
    if (request->mode != FLT_MODE_VECTOR)
        return FLT_ERR_INVALID_FORMAT;
    if (request->drawing == nullptr)
        return FLT_ERR_INVALID_PARAMETER;
    return FLT_ERR_INVALID_FORMAT;
}
