// Host records as a host fills them: zeroed, correctly sized, with the common fields set.
#pragma once

#include <memory>

#include "interface/host_records.h"

namespace dgnhost {

// Zero-filled records of the sizes the module expects.
InfoRequest makeInfoRequest();
LoadRequest makeLoadRequest();
SaveRequest makeSaveRequest();
FileInfo makeFileInfo();
// The per-file record is large; it lives on the heap, zero-filled.
std::unique_ptr<HostFileState> makeFileState();

// The bytes of one row of a 24-bit image `width` pixels wide, as the module reports them.
uint32_t bytesPerLine(int32_t width);

}  // namespace dgnhost
