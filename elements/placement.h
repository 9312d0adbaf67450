// Objects drawn through a shared-cell placement: moved, scaled and turned by its map before
// they are added.
#pragma once

#include "kernels/vector_objects.h"

struct ConversionState;

// Applies the placement the state draws through, if any, to the descriptor's points, sizes and
// angles. `angle` is the degrees by which the object is to be turned about its own point after
// it is added (an ellipse's or a text's); the result is that angle as placed. Without a
// placement nothing changes and `angle` comes back as it was.
double dgnPlace(const ConversionState* state, ObjectHeader* descriptor, double angle);
