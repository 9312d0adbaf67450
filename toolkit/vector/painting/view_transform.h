// The view mapping: design units to pixels. The drawing's extents fill the viewport, centred,
// with their aspect ratio kept and y pointing up; the view state then pans, turns and zooms:
// - translation: added to every design point, so the picture pans while the fit stays that
//   of the extents;
// - rotation: the drawing turned about the centre of its extents by the first angle about x,
//   then the second about y, then the third about z (degrees, counter-clockwise looking down
//   the axis), and seen from above; the turned extents are fitted;
// - camera: its centre (a design point) shown at the viewport's centre, at `zoom` times the
//   fitted scale (a zoom that is not finite or not above 0 counts as 1);
// - view origin: pixels added to every position, right and down.
#pragma once

#include "toolkit/vector/drawing/drawing.h"
#include "toolkit/vector/painting/painter.h"

struct DesignPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

class ViewTransform {
public:
    // The extents' corners land on the centres of the viewport's edge pixels. Extents of no
    // size in one direction are fitted by the other; of no size at all, one unit per pixel.
    ViewTransform(const vk::Bounds& extents, const vk::ViewState& view, const PixelRect& viewport);

    PixelPoint map(const DesignPoint& p) const;
    // A design-space vector (a radius, a text's baseline) in pixels, without any offset.
    PixelPoint mapVector(const DesignPoint& v) const;
    // Pixels per design unit.
    double scale() const { return scale_; }

private:
    DesignPoint rotate(const DesignPoint& p) const;

    double rotation_[3][3];
    DesignPoint pivot_;        // the extents' centre, about which the view turns
    DesignPoint translation_;
    DesignPoint viewCentre_;   // the turned design point shown at the viewport's centre
    PixelPoint pixelCentre_;
    double scale_ = 1;
};
