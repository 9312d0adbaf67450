// One object of a drawing as a GeoJSON Feature (RFC 7946), in the units of the coordinate
// frame it was converted into:
//
// - geometry: a line or polyline is a LineString; a polygon a Polygon (its ring closed and
//   counter-clockwise); an ellipse a Polygon and an arc a LineString through the points the
//   painter's flattening gives them (see strokeConic); a text a Point at its origin. Positions
//   are [x, y], or [x, y, z] for a 3D design. What has too few points for its type becomes the
//   LineString or Point it reduces to; an object without a finite position has a null geometry.
// - properties, in this order: "Layer" ("level N") and "level" (when the object's level is
//   known), "kind" (line, polyline, polygon, ellipse, arc, text), then from the
//   element when it is known "type" (its element type), "colour" (its colour index), "weight"
//   and "style" (its line style, 0 to 7); "rgb" (the pen's colour, #rrggbb), for a polygon or
//   ellipse "fill" (#rrggbb when filled, else null), for a placed part "cell" (the shared
//   cell's name), for a text "text", "height", "width" and "angle" (degrees counter-clockwise),
//   and last "OGR_STYLE", the same in GDAL's feature style syntax.
//
// Texts and names are 8-bit characters (ISO 8859-1) as the design stores them, given as
// UTF-8: every byte is the character of that code, so the output is always valid UTF-8 and
// the stored bytes come back exactly when it is encoded as ISO 8859-1 again.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/dgnconv/design/drawing_model.h"
#include "tools/dgnconv/design/element_facts.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

// The painter's flattening of centre + u cos t + v sin t for t from `start` over `sweep`
// (radians) at the size the module strokes its curves for: chords within a quarter of a
// pixel of the curve when the conic's larger diameter spans 4096 pixels (1/16384 of that
// diameter). z is the centre's. A conic of no size is its centre alone.
std::vector<Point3> strokeConic(const Point3& centre, const std::array<double, 2>& u,
                                const std::array<double, 2>& v, double start, double sweep);

// GDAL's feature style of the object: PEN (colour, width in pixels, dash pattern), BRUSH
// (before the pen, for a filled polygon or ellipse), LABEL for a text (its string, face, size
// in ground units, stretch, angle, anchor and colour).
std::string ogrStyle(const DrawingObject& shown);

// The Feature of an object whose positions and lengths are already in the frame's units;
// `facts` of its element when known, `threeD` for [x, y, z] positions.
Json featureJson(const DrawingObject& shown, const ElementFacts* facts, bool threeD);

}  // namespace dgnconv
