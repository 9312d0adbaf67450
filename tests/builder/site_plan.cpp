#include "tests/builder/site_plan.h"

namespace dgnbuild {

namespace {

// The plan's own palette; entries not named stay black.
enum Colour : int {
    kOutline = 1,
    kLawn = 2,
    kBuilding = 3,
    kRoad = 4,
    kWater = 5,
    kTree = 6,
    kLabel = 7,
    kBoundary = 8,
};

ColourTriplets palette()
{
    ColourTriplets colours{};
    colours[kBackgroundColour] = {255, 255, 255};
    colours[kOutline] = {40, 40, 40};
    colours[kLawn] = {90, 170, 80};
    colours[kBuilding] = {180, 80, 50};
    colours[kRoad] = {120, 120, 120};
    colours[kWater] = {70, 130, 200};
    colours[kTree] = {20, 100, 30};
    colours[kLabel] = {10, 10, 10};
    colours[kBoundary] = {200, 0, 0};
    return colours;
}

Header in(int colour, int weight = 0, int style = 0)
{
    Header header;
    header.symbology = {style, weight, colour};
    return header;
}

// An area filled in `fill`, outlined in `colour`.
Header filled(int fill, int colour, int weight = 0)
{
    Header header = in(colour, weight);
    header.linkage = shapeFill(fill);
    return header;
}

}  // namespace

// Units are centimetres on a 60 m x 40 m plot.
Bytes sitePlan()
{
    Builder plan;
    plan.signature().colourTable(palette());

    // The plot: a hollow boundary in dashes, a lawn filled solid.
    plan.shape({{0, 0}, {6000, 0}, {6000, 4000}, {0, 4000}, {0, 0}}, in(kBoundary, 8, 2));
    plan.shape({{300, 300}, {3200, 300}, {3200, 3700}, {300, 3700}, {300, 300}},
               filled(kLawn, kLawn));

    // The house, filled, with its ridge line and a door swing.
    plan.shape({{3600, 1800}, {5400, 1800}, {5400, 3400}, {3600, 3400}, {3600, 1800}},
               filled(kBuilding, kBuilding, 7));
    plan.line({3600, 2600}, {5400, 2600}, in(kOutline, 7, 1));
    plan.arc({.start = angleUnits(0), .sweep = angleUnits(90), .primary = 90, .secondary = 90,
              .centre = {4400, 1800}},
             in(kOutline));

    // The road along the south edge and the driveway up to the house.
    plan.line({0, -400}, {6000, -400}, in(kRoad, 10));
    plan.line({0, -900}, {6000, -900}, in(kRoad, 10));
    // A curve runs through its vertices but the first two and the last two, which set its ends'
    // directions.
    plan.curve({{4500, -1600}, {4500, -1000}, {4500, -400}, {4700, 500}, {4400, 1200}, {4500, 1800},
                {4500, 2400}, {4500, 3000}},
               in(kRoad, 9));
    plan.lineString({{500, 1900}, {1500, 2100}, {2500, 1800}, {3600, 2000}}, in(kOutline, 0, 1));
    plan.bsplinePoles({{800, 600}, {1400, 1100}, {2200, 700}, {2900, 1200}}, in(kTree, 0, 4));

    // A pond and three trees (full-circle arcs) on the lawn.
    plan.ellipse({.primary = 500, .secondary = 300, .centre = {1600, 3000}},
                 filled(kWater, kWater));
    for (const RealPoint& tree : {RealPoint{700, 1300}, RealPoint{2700, 2600}, RealPoint{2800, 800}})
        plan.arc({.start = 0, .sweep = angleUnits(360), .primary = 180, .secondary = 180,
                  .centre = tree},
                 in(kTree, 8));

    // Labels in several justifications. A text's origin is its lower-left corner whatever its
    // justification; its size is six thousandths of its multipliers.
    plan.text({.justification = 7, .lengthMultiplier = 25000, .heightMultiplier = 25000,
               .origin = {4160, 2925}, .characters = "HOUSE"},
              in(kLabel));
    plan.text({.justification = 2, .lengthMultiplier = 16000, .heightMultiplier = 16000,
               .origin = {400, 3550}, .characters = "Lawn"},
              in(kLabel));
    plan.text({.justification = 8, .lengthMultiplier = 16000, .heightMultiplier = 16000,
               .origin = {1420, 2560}, .characters = "Pond"},
              in(kWater));
    plan.text({.justification = 14, .lengthMultiplier = 20000, .heightMultiplier = 20000,
               .origin = {4750, -710}, .characters = "Station Road"},
              in(kRoad));
    plan.text({.justification = 1, .lengthMultiplier = 12000, .heightMultiplier = 12000,
               .rotation = angleUnits(90), .origin = {-150, 1000}, .characters = "Plot 17"},
              in(kBoundary));

    plan.endOfDesign();
    return plan.bytes();
}

}  // namespace dgnbuild
