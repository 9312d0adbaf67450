// Painting into an image surface in bands of rows: the object walk is recorded into a display
// list (display_list.h) a chunk at a time, and each chunk is played into every band it reaches,
// each band by a cairo context of its own over its rows of the surface, on threads that live
// only for the call. The bands that an operation reaches come from the rows it may touch, so a
// band never looks at what lies elsewhere.
//
// The picture is the one a single paint gives: every band sees the operations it gets in their
// order, with the same pens and the same batches of gathered strokes, and a dash pattern runs
// on across band edges because every stroke reaches cairo whole.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "kernels/vector_kernel.h"
#include "toolkit/vector/painting/painter.h"

// Whether `context` draws straight into the whole of an image surface, which bands can share
// out: no device offset or scale, and no clip of its own.
bool paintsInBands(cairo_t* context);

// Paints the drawing behind `handle` into the image surface that `context` draws into (as
// paintsInBands() allows), fitted into `viewport`, on `threads` threads (1: on the caller's
// alone, in one band). VK_SUCCESS, or VK_ERR_BAD_HANDLE for a handle that holds no drawing, or
// VK_ERR_NO_MEMORY.
int32_t paintInBands(cairo_t* context, VectorHandle* handle, const PixelRect& viewport,
                     bool antialias, int threads);
