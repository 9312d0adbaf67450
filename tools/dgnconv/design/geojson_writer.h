// A drawing as one GeoJSON FeatureCollection, streamed a feature at a time: every value goes
// through the JSON library, and the collection is written in pieces so that a design of
// millions of objects never stands in memory as one document.
//
//   {"type": "FeatureCollection", "name": NAME, "crs": {...}, "features": [FEATURE, ...]}
//
// A design file knows no coordinate reference system: by default "crs" names the design's own
// plane as an engineering CRS, LOCAL_CS["design plane, master units (')", UNIT["unknown", 1]]
// in the OGC WKT that GDAL reads, so that GDAL does not take the coordinates for longitudes
// and latitudes (a GeoPackage then holds them in an undefined Cartesian system). A CRS the
// user gives takes its place; "none" leaves the member out (plain RFC 7946, which readers take
// for WGS 84).
#pragma once

#include <optional>
#include <string>

#include "tools/dgnconv/files/checked_write.h"
#include "tools/dgnconv/design/drawing_model.h"
#include "tools/dgnconv/design/element_facts.h"
#include "tools/dgnconv/design/master_units.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

// The coordinate reference system a collection names.
struct GeoJsonCrs {
    enum class Kind { designPlane, named, none };
    Kind kind = Kind::designPlane;
    std::string name;  // named: as the user gave it, EPSG:n written as urn:ogc:def:crs:EPSG::n
};

// --crs: "none", "design", EPSG:n, or any other name or WKT that GDAL reads (written as
// given); nothing for an empty or blank text or a malformed EPSG code.
std::optional<GeoJsonCrs> parseCrs(const std::string& text);

// The "crs" member for a collection in `frame`'s units, or null for none.
Json crsJson(const GeoJsonCrs& crs, const CoordinateFrame& frame);

class GeoJsonWriter {
public:
    // Starts the collection named `name` (its layer's name in GDAL) with the objects of a
    // design in `frame`, [x, y, z] positions when `threeD`.
    GeoJsonWriter(CheckedWrite& out, const std::string& name, const CoordinateFrame& frame,
                  bool threeD, const GeoJsonCrs& crs);

    // An object in design units, as the drawing holds it. Nothing, or the failure of the
    // write (once one failed, every call gives it).
    std::optional<Failure> add(const DrawingObject& design, const ElementFacts* facts);
    // Ends the collection and hands its last bytes on. Nothing, or the failure of a write.
    std::optional<Failure> finish();

    int64_t features() const { return features_; }
    int64_t bytes() const { return written_; }

private:
    std::optional<Failure> flush();

    CheckedWrite& out_;
    CoordinateFrame frame_;
    bool threeD_;
    std::string pending_;
    int64_t features_ = 0;
    int64_t written_ = 0;
};

}  // namespace dgnconv
