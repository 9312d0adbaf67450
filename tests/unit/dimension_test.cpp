// Each element is read in its design's dimension, as the signature element that begins the
// design gives it: an element whose size fits only the other dimension's layout is skipped;
// a run that does not begin at a signature element reads each element in whichever layout it
// fits.
#include <functional>

#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Dimension;

namespace {

class Dimensions : public TranslatorTest {};

struct Kind {
    const char* name;
    std::function<void(Builder&)> write;  // one element that makes one object
};

const Kind kKinds[] = {
    {"line", [](Builder& f) { f.line({0, 0, 1}, {10, 10, 2}); }},
    {"line string", [](Builder& f) { f.lineString({{0, 0}, {5, 5}, {9, 0}}); }},
    {"shape", [](Builder& f) { f.shape({{0, 0}, {5, 5}, {9, 0}, {0, 0}}); }},
    {"curve", [](Builder& f) { f.curve({{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}, {5, 25}}); }},
    {"pole list", [](Builder& f) { f.bsplinePoles({{0, 0}, {5, 5}}); }},
    {"ellipse", [](Builder& f) { f.ellipse({.primary = 10, .secondary = 5}); }},
    {"arc", [](Builder& f) { f.arc({.sweep = 90 * 360000, .primary = 10, .secondary = 10}); }},
    {"text", [](Builder& f) { f.text({.characters = "AB"}); }},
    {"shared cell",
     [](Builder& f) {
         Builder part(f.dimension());
         part.line({0, 0}, {1, 1});
         f.sharedCellDefinition({.name = "CELL"}, part).sharedCell({.name = "CELL"});
     }},
};

TEST_F(Dimensions, AnElementOfTheOtherDimensionIsSkipped)
{
    for (const Kind& kind : kKinds) {
        for (const Dimension design : {Dimension::Two, Dimension::Three}) {
            for (const Dimension layout : {Dimension::Two, Dimension::Three}) {
                Builder file(design);
                file.signature().use(layout);
                kind.write(file);
                file.use(design).line({0, 0}, {3, 3});  // always read: the run went on
                restart();
                ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS) << kind.name;
                const size_t expected = design == layout ? 2u : 1u;
                EXPECT_EQ(objects().size(), expected)
                    << kind.name << (layout == Dimension::Three ? " in 3D" : " in 2D")
                    << " in a " << (design == Dimension::Three ? "3D" : "2D") << " design";
            }
        }
    }
}

TEST_F(Dimensions, WithoutASignatureElementEitherLayoutIsRead)
{
    for (const Kind& kind : kKinds) {
        Builder file(Dimension::Two);
        kind.write(file);
        file.use(Dimension::Three);
        kind.write(file);
        restart();
        ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS) << kind.name;
        EXPECT_EQ(objects().size(), 2u) << kind.name;
    }
}

}  // namespace
