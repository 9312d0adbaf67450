// The single layer "0" of a run, and the point buffer that the vertex-list translator shares.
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

class Layer : public TranslatorTest {};

// The descriptor as bytes: size 57, "0", 1 at offset 45, every other byte 0.
Bytes expectedLayerDescriptor()
{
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
    recording::failCall("vkSetActiveLayer", -7, 1);
    EXPECT_EQ(dgnEnsureLayer(&state), -7);
    EXPECT_EQ(state.layerReady, 0);
    EXPECT_EQ(dgnEnsureLayer(&state), FLT_SUCCESS);
    EXPECT_EQ(state.layerReady, 1);
    EXPECT_EQ(dgnEnsureLayer(&state), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddLayer"), 2u);
    EXPECT_EQ(countOf("vkSetActiveLayer"), 2u);
}

std::vector<intptr_t> allocationSizes()
{
    std::vector<intptr_t> sizes;
    for (const Call* call : callsNamed("ikAlloc"))
        sizes.push_back(static_cast<intptr_t>(call->args.at(0)));
    return sizes;
}

TEST_F(Layer, PointBufferGrowsToExactlyWhatIsAsked)
{
    ASSERT_EQ(dgnEnsurePoints(&state, 5), FLT_SUCCESS);
    VectorPoint* first = state.points;
    EXPECT_EQ(state.pointCapacity, 5);
    for (int32_t count : {3, 5, 0}) {
        ASSERT_EQ(dgnEnsurePoints(&state, count), FLT_SUCCESS);
        EXPECT_EQ(state.points, first) << count;
        EXPECT_EQ(state.pointCapacity, 5) << count;
    }
    ASSERT_EQ(dgnEnsurePoints(&state, 7), FLT_SUCCESS);
    EXPECT_EQ(state.pointCapacity, 7);

    EXPECT_EQ(allocationSizes(), (std::vector<intptr_t>{140, 196}));
    ASSERT_EQ(countOf("ikFree"), 1u);
    EXPECT_EQ(callsNamed("ikFree")[0]->pointer(0), first);
    EXPECT_EQ(callNames({"ikAlloc", "ikFree"}),
              (std::vector<std::string>{"ikAlloc", "ikFree", "ikAlloc"}));
}

TEST_F(Layer, PointBufferFailureLeavesNoBuffer)
{
    ASSERT_EQ(dgnEnsurePoints(&state, 2), FLT_SUCCESS);
    recording::failAlloc(2);
    EXPECT_EQ(dgnEnsurePoints(&state, 4), FLT_ERR_NO_MEMORY);
    EXPECT_EQ(state.points, nullptr);
    EXPECT_EQ(state.pointCapacity, 0);
    EXPECT_EQ(countOf("ikFree"), 1u) << "the old buffer is released first";
}

// Through the translator: one buffer serves the elements of a run and is replaced only when an
// element has more vertices than it holds.
TEST_F(Layer, PointBufferIsSharedByTheElementsOfARun)
{
    auto vertices = [](int n) {
        std::vector<dgnbuild::IntPoint> points;
        for (int i = 0; i < n; ++i)
            points.push_back({i, i * i});
        return points;
    };
    Builder file;
    file.signature()
        .lineString(vertices(5))
        .shape(vertices(3))
        .curve(vertices(7))
        .lineString(vertices(2))
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);

    std::vector<intptr_t> pointAllocations;
    for (intptr_t size : allocationSizes())
        if (size != 1024)  // the element buffer
            pointAllocations.push_back(size);
    EXPECT_EQ(pointAllocations, (std::vector<intptr_t>{140, 196}));

    const auto added = objects();
    ASSERT_EQ(added.size(), 4u);
    const int counts[] = {5, 3, 7, 2};
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(added[i]->points.size(), static_cast<size_t>(counts[i])) << i;
    EXPECT_EQ(added[2]->points.at(6).y, 36.0);
}

}  // namespace
