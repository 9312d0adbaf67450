/*
 * Converts between stored design units and the units a command shows. CoordinateFrame::of()
 * settles the scale and origin from the header, and the other methods apply them: positions lose
 * the origin and are divided, lengths are only divided. boxToDesign() goes the opposite way.
 */
#include "tools/dgnconv/design/master_units.h"

namespace dgnconv {

const char* unitsName(Units units)
{
    return units == Units::master ? "master" : "design";
}

std::optional<Units> unitsNamed(const std::string& name)
{
    if (name == "master")
        return Units::master;
    if (name == "design")
        return Units::design;
    return std::nullopt;
}

CoordinateFrame::CoordinateFrame(double designPerMaster, const std::array<double, 3>& origin,
                                 std::string name)
    : units_(Units::master), designPerUnit_(designPerMaster), origin_(origin), name_(std::move(name))
{
}

CoordinateFrame CoordinateFrame::of(const std::optional<DesignHeader>& header, Units wanted)
{
    if (wanted != Units::master || !header || !header->units)
        return {};
    const DesignUnits& units = *header->units;
    // Either count at zero would make the divisor 0, so such a header gives the design units
    // frame.
    if (units.subPerMaster == 0 || units.designPerSub == 0)
        return {};
    // One product, so that a coordinate is divided once and rounded once.
    const double perMaster = double(units.subPerMaster) * double(units.designPerSub);
    // With 10 sub units of 100 design units each the divisor is 1000; an origin of 500 then puts a
    // stored 5500 at 5.
    return {perMaster, header->origin.value_or(std::array<double, 3>{}), units.masterName};
}

std::string CoordinateFrame::label() const
{
    if (units_ == Units::design)
        return "design units";
    return name_.empty() ? "master units" : "master units (" + name_ + ")";
}

Point3 CoordinateFrame::point(const Point3& design) const
{
    return {x(design.x), y(design.y), (design.z - origin_[2]) / designPerUnit_};
}

Extents CoordinateFrame::extents(const Extents& design) const
{
    if (design.empty)
        return design;
    return {false, x(design.minX), y(design.minY), x(design.maxX), y(design.maxY)};
}

DrawingObject CoordinateFrame::object(DrawingObject design) const
{
    if (units_ == Units::design)
        return design;
    // The loop variable hides the method of the same name, hence this->.
    for (Point3& point : design.points)
        point = this->point(point);
    design.centre = point(design.centre);
    design.origin = point(design.origin);
    design.radii = {length(design.radii[0]), length(design.radii[1])};
    design.radius = length(design.radius);
    design.height = length(design.height);
    design.width = length(design.width);
    return design;
}

std::array<double, 4> CoordinateFrame::boxToDesign(const std::array<double, 4>& box) const
{
    // Undoes x() and y(): with a divisor of 1000 and an origin of 500, 5 becomes 5500 again.
    return {box[0] * designPerUnit_ + origin_[0], box[1] * designPerUnit_ + origin_[1],
            box[2] * designPerUnit_ + origin_[0], box[3] * designPerUnit_ + origin_[1]};
}

}  // namespace dgnconv
