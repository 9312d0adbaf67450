// The view mapping: design units to pixels. The drawing's extents fill the viewport, centred,
// with their aspect ratio kept and y pointing up; the view state then pans, turns and zooms.
#pragma once

#include <optional>

#include "toolkit/vector/painter.h"

struct DesignPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

struct DesignBox {
    DesignPoint min;
    DesignPoint max;
};

struct ViewCamera {
    double zoom = 1;       // not finite or not above 0: 1
    DesignPoint centre;    // shown at the viewport's centre
};

struct ViewState {
    DesignPoint translation;                // added to every design point
    double rotation[3] = {0, 0, 0};         // degrees about x, then y, then z
    std::optional<ViewCamera> camera;       // none: the extents' centre at the centre, zoom 1
    PixelPoint origin = {0, 0};             // pixels added to the result, right and down
};

class ViewTransform {
public:
    // The extents' corners land on the centres of the viewport's edge pixels. Extents of no
    // size in one direction are fitted by the other; of no size at all, one unit per pixel.
    ViewTransform(const DesignBox& extents, const ViewState& view, const PixelRect& viewport);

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
