// The run's dispatch: each element type reaches its own translator (the skipped types are
// covered with the conversion run).
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;

namespace {

class Dispatch : public TranslatorTest {};

TEST_F(Dispatch, EachTypeReachesItsTranslator)
{
    // The line string, the shape and the pole list share these points; the last differs from the
    // first, so the shape is given an open outline.
    const std::vector<dgnbuild::IntPoint> points = {{0, 0}, {5, 5}, {9, 0}};
    Builder file;
    // The two arcs differ only in their secondary axis: 2 and 2 gives an arc object, 2 and 1 a
    // polyline.
    file.signature()
        .line({0, 0}, {1, 1})
        .lineString(points)
        .shape(points)
        .curve({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}})
        .bsplinePoles(points)
        .ellipse({.primary = 2, .secondary = 1})
        .arc({.primary = 2, .secondary = 2})
        .arc({.primary = 2, .secondary = 1})
        .text({.characters = "t"})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);

    std::vector<int32_t> types;
    for (const Call* add : objects())
        types.push_back(add->arg(2));
    // One object per element, in file order. Four of the nine are polylines (line string, curve,
    // pole list, unequal arc), so only position tells those apart.
    EXPECT_EQ(types, (std::vector<int32_t>{VK_OBJECT_LINE, VK_OBJECT_POLYLINE, VK_OBJECT_POLYGON,
                                           VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE,
                                           VK_OBJECT_ELLIPSE, VK_OBJECT_ARC, VK_OBJECT_POLYLINE,
                                           VK_OBJECT_TEXT}));
}

}  // namespace
