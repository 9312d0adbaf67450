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

// Charges the object the descriptor describes, drawn through a placement, against the points
// that placements may still draw in the run (an object costs its points, at least one): true
// to add it, false to leave it out once that would pass the bound, which spends what is left
// and tells the drawing (dgnWarnPlacementsCut). Outside a placement always true, at no charge.
bool dgnChargePlacement(ConversionState* state, const ObjectHeader* descriptor);

// Tells the drawing that a placement was drawn short: the run's bound on the elements or the
// points that placements draw was reached.
void dgnWarnPlacementsCut(ConversionState* state);
