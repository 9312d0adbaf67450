// The reader's buffer holds nothing but bytes of the file: a colour table shorter than its
// 806 bytes takes the rest from earlier elements or from zeros, never from whatever the heap
// held before, so a design converts to the same colours every time.
#include <gtest/gtest.h>
#include <malloc.h>

#include "interface/exports.h"
#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/recording/recording.h"

namespace {

using dgnbuild::Builder;

class ReaderBuffer : public recording::RecordingTest {
protected:
    // Every block the C allocator hands out comes filled with 0xAA, as a reused block would
    // hold stale data (the sanitizers fill new blocks with a byte of their own).
    void SetUp() override
    {
        RecordingTest::SetUp();
        mallopt(M_PERTURB, 0x55);
    }
    void TearDown() override
    {
        mallopt(M_PERTURB, 0);
        RecordingTest::TearDown();
    }
};

TEST_F(ReaderBuffer, AShortColourTableTakesNoColourFromTheHeap)
{
    // Colour 255 (white, the background), colour 0 and colour 1 (red) only: the table element
    // ends 48 bytes in.
    const dgnbuild::Bytes triplets = {0, 0, 255, 255, 255, 9, 9, 9, 255, 0, 0};
    Builder design;
    design.signature()
        .element(dgnbuild::kColourTable, triplets)
        .line({0, 0}, {1, 1}, {.symbology = {.colour = 1}})
        .line({0, 0}, {2, 2}, {.symbology = {.colour = 254}})
        .endOfDesign();

    FileInfo info{};
    InfoRequest request{};
    request.fileHandle = recording::openBytes(design.bytes());
    request.fileInfo = &info;
    request.sizingMode = 1;
    ASSERT_EQ(fltInfo(&request), FLT_SUCCESS);

    const auto adds = recording::callsNamed("vkAddObject");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0]->recordAs<LineDescriptor>(0).pen.colour, 0x0000FFu);
    EXPECT_EQ(adds[1]->recordAs<LineDescriptor>(0).pen.colour, 0x000000u)
        << "colour 254 lies past the element and past every earlier element";
}

}  // namespace
