// Cutting pixel geometry down to a rectangle a little larger than what can be seen, so that a
// back end never meets coordinates far outside its range (a line a billion pixels long, a
// circle of a radius beyond the fixed-point limits) and the visible picture stays the same.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "toolkit/vector/painting/painter.h"

PixelRect boundsOf(std::span<const PixelPoint> points);
PixelRect expanded(const PixelRect& rect, double margin);
bool contains(const PixelRect& outer, const PixelRect& inner);

// Hands each connected run of the polyline that lies inside `box` to `run`.
void clipPolyline(std::span<const PixelPoint> points, const PixelRect& box,
                  const std::function<void(std::span<const PixelPoint>)>& run);

// The closed outline cut to `box` (Sutherland-Hodgman): inside the box it fills exactly as
// the whole outline does; what it adds lies on the box's edges.
std::vector<PixelPoint> clipPolygon(std::span<const PixelPoint> points, const PixelRect& box);

// The curve centre + u cos t + v sin t for t from `start` over `sweep` radians as a polyline,
// flat to a tenth of a pixel wherever it may pass through `box`; where it cannot, a piece is
// replaced by its chord, which lies outside `box` as well. At most `limit` points.
std::vector<PixelPoint> flattenConic(PixelPoint centre, PixelPoint u, PixelPoint v, double start,
                                     double sweep, const PixelRect& box, size_t limit = 65536);
