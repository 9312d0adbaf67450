// Arcs whose two axes differ: drawn as straight pieces through the elliptical arc, since the
// kernel's arc is circular. The pieces stray from the true arc by at most a quarter of a pixel
// when the arc fills a picture 4096 pixels wide, as a curve's do (curves.h).
#pragma once

#include <cstdint>

#include "kernels/vector_kernel.h"

struct EllipticalArc {
    VectorPoint centre;
    double primary;    // the axis along the arc's own x
    double secondary;  // the axis along its y
    double rotation;   // degrees from the design's x axis to the primary axis
    double start;      // degrees from the primary axis, as a parameter of the ellipse
    double sweep;      // degrees, counter-clockwise when positive; 0 is the whole ellipse
};

// The number of points dgnStrokeArc writes: at least 2, at most a few hundred.
int32_t dgnArcPointCount(const EllipticalArc& arc);

// Writes the arc's points, from its start to its end, into `points`; with `whole`, each to the
// nearest design unit.
void dgnStrokeArc(const EllipticalArc& arc, bool whole, VectorPoint* points);
