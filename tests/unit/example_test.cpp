// The bundled example is what its generator writes: regenerate it with
// `build/bin/make_example examples/site-plan.dgn` after changing the generator.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "filter/conversion.h"
#include "interface/results.h"
#include "tests/builder/site_plan.h"
#include "tests/recording/recording.h"

namespace {

// Holds the committed example file to the bytes dgnbuild::sitePlan() returns, then converts those
// bytes against the recording kernels. Because the first test compares file and generator byte for
// byte, the two conversion tests build the drawing in memory and need no file. Each of them sets
// up a state, converts, frees the state and reads the outcome from the recorded calls.
TEST(BundledExample, CommittedFileEqualsTheGeneratorsOutput)
{
    std::ifstream in(DGN_EXAMPLE_FILE, std::ios::binary);
    ASSERT_TRUE(in) << DGN_EXAMPLE_FILE << " is missing";
    const dgnbuild::Bytes committed{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(committed == dgnbuild::sitePlan())
        << DGN_EXAMPLE_FILE << " differs from make_example's output; regenerate it";
}

class BundledExampleRun : public recording::RecordingTest {};

TEST_F(BundledExampleRun, ConvertsToTheEnd)
{
    ConversionState state{};
    VectorHandle drawing{};
    state.checkSignature = 1;
    state.drawing = &drawing;
    dgnStateInit(&state);
    EXPECT_EQ(dgnConvert(&state, recording::openBytes(dgnbuild::sitePlan())), FLT_SUCCESS);
    dgnStateFree(&state);
    // vkSetCamera belongs to the closing calls of a conversion, so a run that stopped early would
    // leave this count at 0.
    EXPECT_EQ(recording::countOf("vkSetCamera"), 1u);
}

TEST_F(BundledExampleRun, HoldsEveryObjectKind)
{
    ConversionState state{};
    VectorHandle drawing{};
    state.drawing = &drawing;
    dgnStateInit(&state);
    ASSERT_EQ(dgnConvert(&state, recording::openBytes(dgnbuild::sitePlan())), FLT_SUCCESS);
    dgnStateFree(&state);
    // Tallied by the object kind in argument 2. Comparing whole maps also fails on a kind that is
    // not listed; the expected counts add up to 19 objects.
    std::map<int32_t, int> kinds;
    for (const recording::Call* add : recording::callsNamed("vkAddObject"))
        ++kinds[add->arg(2)];
    const std::map<int32_t, int> expected = {
        {VK_OBJECT_LINE, 3}, {VK_OBJECT_POLYLINE, 3}, {VK_OBJECT_POLYGON, 3},
        {VK_OBJECT_ELLIPSE, 1}, {VK_OBJECT_ARC, 4}, {VK_OBJECT_TEXT, 5}};
    EXPECT_EQ(kinds, expected);
}

}  // namespace
