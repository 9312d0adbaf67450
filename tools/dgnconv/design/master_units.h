// The coordinates a person can match against other programs. A drawing holds positions in
// design units (units of resolution) as the file stores them; the design's header says how
// many make a master unit (sub units per master unit x design units per sub unit) and where
// its global origin lies. In master units a position is (stored - origin) / design units per
// master unit, and a length is stored / design units per master unit.
//
// info, dump, the --window option and the catalogue all convert through a CoordinateFrame.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "tools/dgnconv/design/design_header.h"
#include "tools/dgnconv/design/drawing_model.h"

namespace dgnconv {

// What coordinates are given in: the design's master units (the default) or design units as
// stored.
enum class Units { master, design };

// "master" or "design".
const char* unitsName(Units units);
// The units a name names ("master" or "design"), or nothing.
std::optional<Units> unitsNamed(const std::string& name);

class CoordinateFrame {
public:
    // Design units as stored: every number as it is.
    CoordinateFrame() = default;
    // Master units of `designPerMaster` design units (above 0), with the global `origin`
    // (design units) taken off, named `name` ("M", "FT"; may be empty).
    CoordinateFrame(double designPerMaster, const std::array<double, 3>& origin, std::string name);

    // The frame for a design: its master units when `wanted` is master and the header gives
    // both its unit counts above 0 (an origin it does not hold is 0); design units otherwise.
    static CoordinateFrame of(const std::optional<DesignHeader>& header, Units wanted);

    Units units() const { return units_; }
    double designPerUnit() const { return designPerUnit_; }
    const std::array<double, 3>& origin() const { return origin_; }
    // The master unit's name as the header spells it; "" for design units or a header without one.
    const std::string& unitName() const { return name_; }
    // For a person: "design units", "master units (M)", or "master units" for a nameless one.
    std::string label() const;

    // A position, a length and a box from design units into this frame's units.
    Point3 point(const Point3& design) const;
    double x(double design) const { return (design - origin_[0]) / designPerUnit_; }
    double y(double design) const { return (design - origin_[1]) / designPerUnit_; }
    double length(double design) const { return design / designPerUnit_; }
    Extents extents(const Extents& design) const;
    // Every position and length of an object; angles, pens and brushes stay as they are.
    DrawingObject object(DrawingObject design) const;

    // A box minX, minY, maxX, maxY given in this frame's units, in design units.
    std::array<double, 4> boxToDesign(const std::array<double, 4>& box) const;

private:
    Units units_ = Units::design;
    double designPerUnit_ = 1;
    std::array<double, 3> origin_{};
    std::string name_;
};

}  // namespace dgnconv
