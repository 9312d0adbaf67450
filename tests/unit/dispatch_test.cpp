// The run's dispatch: each element type reaches its translator, every other type is skipped.
#include "filter/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Header;

namespace {

class Dispatch : public TranslatorTest {};

TEST_F(Dispatch, EachTypeReachesItsTranslator)
{
    const std::vector<dgnbuild::IntPoint> points = {{0, 0}, {5, 5}, {9, 0}};
    Builder file;
    file.signature().line({0, 0}, {1, 1});
    // Every type without a translator, from 0 to 126, with a body any translator would take.
    for (int type = 0; type < 127; ++type) {
        const bool known = type == 3 || type == 4 || type == 5 || type == 6 || type == 11 ||
                           type == 15 || type == 16 || type == 17 || type == 21;
        if (!known && type != 9)
            file.element(type, dgnbuild::Body().word(3).zeros(3 * 8).data());
    }
    file.lineString(points)
        .shape(points)
        .curve(points)
        .bsplinePoles(points)
        .ellipse({.primary = 2, .secondary = 1})
        .arc({.primary = 2, .secondary = 1})
        .text({.characters = "t"})
        .line({0, 0}, {1, 1}, Header{.deleted = true})
        .text({.characters = "deleted"}, Header{.deleted = true})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);

    std::vector<int32_t> types;
    for (const Call* add : objects())
        types.push_back(add->arg(2));
    EXPECT_EQ(types, (std::vector<int32_t>{VK_OBJECT_LINE, VK_OBJECT_POLYLINE, VK_OBJECT_POLYGON,
                                           VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE,
                                           VK_OBJECT_ELLIPSE, VK_OBJECT_ARC, VK_OBJECT_TEXT}));
}

}  // namespace
