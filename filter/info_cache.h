// The InfoCache that fltInfo leaves with the host for a later load, and the drawings the
// filter allocates itself.
#pragma once

#include "interface/host_records.h"

// Releases the cache record, and its drawing when the filter allocated that.
void dgnReleaseCache(InfoCache* cache);

// Releases a drawing the filter allocated: the kernel's part first, then the record.
void dgnReleaseDrawing(VectorHandle* drawing);

// Allocates and initialises a drawing of the filter's own, or returns null.
VectorHandle* dgnNewDrawing();
