// The point buffer that the vertex-list translator shares, and stored points converted in place.
#include "dgn/bytes.h"
#include "elements/points.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using recording::callNames;
using recording::callsNamed;
using recording::countOf;

namespace {

class PointBuffer : public TranslatorTest {};

// Reads the byte count from the first argument of each recorded ikAlloc, in call order, so a test
// can compare the whole allocation history at once.
std::vector<intptr_t> allocationSizes()
{
    std::vector<intptr_t> sizes;
    for (const Call* call : callsNamed("ikAlloc"))
        sizes.push_back(static_cast<intptr_t>(call->args.at(0)));
    return sizes;
}

TEST_F(PointBuffer, GrowsToExactlyWhatIsAsked)
{
    ASSERT_EQ(dgnEnsurePoints(&state, 5), FLT_SUCCESS);
    VectorPoint* first = state.points;
    EXPECT_EQ(state.pointCapacity, 5);
    // A smaller, an equal and a zero request must all keep the same pointer and capacity: the
    // buffer never shrinks.
    for (int32_t count : {3, 5, 0}) {
        ASSERT_EQ(dgnEnsurePoints(&state, count), FLT_SUCCESS);
        EXPECT_EQ(state.points, first) << count;
        EXPECT_EQ(state.pointCapacity, 5) << count;
    }
    ASSERT_EQ(dgnEnsurePoints(&state, 7), FLT_SUCCESS);
    EXPECT_EQ(state.pointCapacity, 7);

    // A point takes 28 bytes, so 5 points need 140 and 7 need 196; spare room added on growth
    // would change these sizes.
    EXPECT_EQ(allocationSizes(), (std::vector<intptr_t>{140, 196}));
    ASSERT_EQ(countOf("ikFree"), 1u);
    EXPECT_EQ(callsNamed("ikFree")[0]->pointer(0), first);
    // The old block is freed before the new one is requested, so points already in the buffer
    // don't survive growth.
    EXPECT_EQ(callNames({"ikAlloc", "ikFree"}),
              (std::vector<std::string>{"ikAlloc", "ikFree", "ikAlloc"}));
}

TEST_F(PointBuffer, FailureLeavesNoBuffer)
{
    ASSERT_EQ(dgnEnsurePoints(&state, 2), FLT_SUCCESS);
    // The request for 4 points makes the second ikAlloc of this test, which is the one set to
    // fail.
    recording::failAlloc(2);
    EXPECT_EQ(dgnEnsurePoints(&state, 4), FLT_ERR_NO_MEMORY);
    // The old block is already gone here. If the capacity stayed at 2, a later request for 2
    // points would seem to fit and use freed memory.
    EXPECT_EQ(state.points, nullptr);
    EXPECT_EQ(state.pointCapacity, 0);
    EXPECT_EQ(countOf("ikFree"), 1u) << "the old buffer is released first";
}

// Through the translator: one buffer serves the elements of a run and is replaced only when an
// element has more vertices than it holds.
TEST_F(PointBuffer, IsSharedByTheElementsOfARun)
{
    auto vertices = [](int n) {
        std::vector<dgnbuild::IntPoint> points;
        for (int i = 0; i < n; ++i)
            points.push_back({i, i * i});
        return points;
    };
    Builder file;
    // The counts 5, 3, 7, 2 make the run allocate, reuse, grow and reuse again.
    file.signature()
        .lineString(vertices(5))
        .shape(vertices(3))
        .bsplinePoles(vertices(7))
        .lineString(vertices(2))
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);

    std::vector<intptr_t> pointAllocations;
    // 1024 is not a multiple of 28, so this filter can't hide a point allocation.
    for (intptr_t size : allocationSizes())
        if (size != 1024)  // the element buffer
            pointAllocations.push_back(size);
    EXPECT_EQ(pointAllocations, (std::vector<intptr_t>{140, 196}));

    const auto added = objects();
    ASSERT_EQ(added.size(), 4u);
    const int counts[] = {5, 3, 7, 2};
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(added[i]->points.size(), static_cast<size_t>(counts[i])) << i;
    // The seventh vertex is (6, 36), so the points written after the growth are the right ones.
    EXPECT_EQ(added[2]->points.at(6).y, 36.0);
}

// A stored point, high word first, becomes host integers in place; z only in 3D.
TEST(StoredPoints, AreConvertedInPlaceAndReadBack)
{
    Bytes stored;
    for (int32_t value : {70000, -5, INT32_MIN})
        for (uint8_t byte : dgnbuild::int32Bytes(value))
            stored.push_back(byte);
    for (bool is3d : {false, true}) {
        // Each pass needs a fresh copy, because the conversion overwrites its input.
        Bytes at = stored;
        dgnConvertPoint(at.data(), is3d);
        EXPECT_EQ(dgnGetI32(&at[0]), 70000);
        EXPECT_EQ(dgnGetI32(&at[4]), -5);
        // INT32_MIN has two different words, so swapping them in 3D must change the bytes.
        EXPECT_EQ(Bytes(at.begin() + 8, at.end()) == Bytes(stored.begin() + 8, stored.end()), !is3d)
            << "a 2D point leaves the bytes after it alone";
        VectorPoint point{};
        dgnGetPoint(at.data(), is3d, &point);
        EXPECT_EQ(point.x, 70000.0);
        EXPECT_EQ(point.y, -5.0);
        EXPECT_EQ(point.z, is3d ? -2147483648.0 : 0.0);
    }
}

}  // namespace
