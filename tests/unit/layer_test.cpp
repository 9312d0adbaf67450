// The single layer "0" of a run.
#include "elements/layer.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Header;
using recording::callNames;
using recording::callsNamed;
using recording::countOf;

namespace {

// Checks that a conversion creates its one layer lazily: vkAddLayer and vkSetActiveLayer run just
// before the first object and not again in that run. The tests build a design, convert it through
// the translator fixture and compare the recorded calls; the last one calls dgnEnsureLayer
// directly and watches state.layerReady, the flag that makes later calls return without touching
// the kernel.
class Layer : public TranslatorTest {};

// The descriptor as bytes: size 57, "0", 1 at offset 45, every other byte 0.
Bytes expectedLayerDescriptor()
{
    // Compared as raw bytes, so an unset or stray byte anywhere in the descriptor fails the test.
    Bytes bytes(57, 0);
    bytes[0] = 57;
    bytes[4] = '0';
    bytes[45] = 1;
    return bytes;
}

TEST_F(Layer, OnePairPerRunBeforeTheFirstObject)
{
    Builder file;
    file.signature()
        .line({0, 0}, {1, 1})
        .lineString({{0, 0}, {1, 1}, {2, 0}})
        .text({.characters = "T"})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);

    // callNames keeps only the three names passed to it, in call order, so other kernel calls
    // between them do not disturb the comparison.
    EXPECT_EQ(callNames({"vkAddLayer", "vkSetActiveLayer", "vkAddObject"}),
              (std::vector<std::string>{"vkAddLayer", "vkSetActiveLayer", "vkAddObject",
                                        "vkAddObject", "vkAddObject"}));
    const Call* add = callsNamed("vkAddLayer").at(0);
    EXPECT_EQ(add->pointer(0), &drawing);
    EXPECT_EQ(add->records.at(0), expectedLayerDescriptor());
    EXPECT_EQ(add->arg(3), 0);

    // The reference vkAddLayer filled is the one made active.
    const Call* activate = callsNamed("vkSetActiveLayer").at(0);
    EXPECT_EQ(activate->pointer(0), &drawing);
    EXPECT_EQ(activate->pointer(1), add->pointer(2));
    EXPECT_EQ(activate->recordAs<VectorLayerRef>(0).id, 1u);

    // Every object goes to the active layer.
    for (const Call* object : objects())
        EXPECT_EQ(object->pointer(1), nullptr);

    // A second run into the same drawing makes its own layer.
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddLayer"), 2u);
    EXPECT_EQ(countOf("vkSetActiveLayer"), 2u);
}

TEST_F(Layer, NoLayerForADesignWithoutObjects)
{
    // Each element here is one that yields no object, so the layer must not be made on its
    // account.
    Builder file;
    file.signature()
        .colourTable({})
        .line({0, 0}, {1, 1}, Header{.properties = 0x8000})  // not drawn
        .line({0, 0}, {1, 1}, Header{.deleted = true})
        .lineString({{0, 0}})                                  // one vertex
        .element(7, Bytes(20, 0))
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddLayer"), 0u);
    EXPECT_EQ(countOf("vkSetActiveLayer"), 0u);
    EXPECT_EQ(countOf("vkAddObject"), 0u);
}

TEST_F(Layer, AFailingLayerCallEndsTheRunWithItsCode)
{
    for (const char* failing : {"vkAddLayer", "vkSetActiveLayer"}) {
        restart();
        recording::failCall(failing, -203);
        Builder file;
        // Two lines are used so that a run which carried on after the failure would show a second
        // vkAddLayer or an added object.
        file.signature().line({0, 0}, {1, 1}).line({0, 0}, {2, 2}).endOfDesign();
        EXPECT_EQ(convert(file), -203) << failing;
        EXPECT_EQ(countOf("vkAddObject"), 0u) << failing;
        EXPECT_EQ(countOf("vkAddLayer"), 1u) << failing;
        EXPECT_EQ(countOf("vkSetActiveLayer"), std::string(failing) == "vkAddLayer" ? 0u : 1u);
        EXPECT_EQ(countOf("vkSetTranslation"), 0u) << "a failed run keeps its view state";
    }
}

TEST_F(Layer, FailedStepIsTriedAgainAndSucceededStepIsNot)
{
    // Only the first vkSetActiveLayer fails. The retry repeats both calls, since layerReady is set
    // only once both succeeded, and the third call makes none: hence two of each in total.
    recording::failCall("vkSetActiveLayer", -7, 1);
    EXPECT_EQ(dgnEnsureLayer(&state), -7);
    EXPECT_EQ(state.layerReady, 0);
    EXPECT_EQ(dgnEnsureLayer(&state), FLT_SUCCESS);
    EXPECT_EQ(state.layerReady, 1);
    EXPECT_EQ(dgnEnsureLayer(&state), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddLayer"), 2u);
    EXPECT_EQ(countOf("vkSetActiveLayer"), 2u);
}

}  // namespace
