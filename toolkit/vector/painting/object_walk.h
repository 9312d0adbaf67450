// The object walk shared by every target: painting a drawing through a painter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/vector_kernel.h"
#include "toolkit/vector/painting/painter.h"

// Paints the background colour (when the drawing has one) and then every object of every
// visible layer, in the order they were added, fitted into `viewport` with the drawing's view
// state applied, and clipped to `viewport`, in the colours of the drawing's colour rule
// (page_colours.h): a painter sees only shown layers' objects, already recoloured. Returns VK_SUCCESS, or VK_ERR_BAD_HANDLE for a
// handle that holds no drawing.
int32_t paintDrawing(Painter& painter, VectorHandle* handle, const PixelRect& viewport);

// Tells the drawing behind `handle` that a paint of it left out `count` texts too large to
// paint: its warning "texts-too-large" counts the most that any one paint left out (the
// pictures of one drawing, a PNG's two paints on black and on white or a catalogue's tiles,
// leave out the same texts or some of them). Safe on several threads.
void tellTextsLeftOut(VectorHandle* handle, size_t count);

// The threads a paint of `pixels` pixels of a drawing of `objects` objects uses, as
// vkxSetPaintThreads (paint_options.h) says.
int paintThreadsFor(int64_t pixels, size_t objects);
