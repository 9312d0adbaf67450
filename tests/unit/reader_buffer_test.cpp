// The reader's buffer holds nothing but bytes of the file, and a colour table shorter than its
// 806 bytes takes nothing past its end: a design converts to the same colours every time.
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

// A colour table takes only the colours it holds: past its end the buffer holds other
// elements' bytes (or, were it not filled, the heap's), and a colour it does not hold keeps
// its default. The drawing is told how many it lacked.
TEST_F(ReaderBuffer, AShortColourTableTakesOnlyTheColoursItHolds)
{
    dgnbuild::Bytes whole(2 + 3 * 256, 0);
    whole[2 + 3 * 2] = 0;  // colour 1 green (triplet 2), colour 254 (triplet 255) grey 7
    whole[2 + 3 * 2 + 1] = 255;
    for (int i = 0; i < 3; ++i)
        whole[2 + 3 * 255 + i] = 7;
    struct Case {
        const char* name;
        dgnbuild::Bytes data;  // from byte 36: two bytes not read, then the triplets
        uint32_t colour1;
        uint32_t colour254;
        int32_t missing;       // the warning's count, 0 for none
    };
    const Case cases[] = {
        // Colour 255 (white, the background), colour 0 and colour 1 (red) only: the table
        // element ends 48 bytes in.
        {"three colours", {0, 0, 255, 255, 255, 9, 9, 9, 255, 0, 0}, 0x0000FFu, 0xC0C0C0u, 253},
        {"no colours", {0, 0}, 0xFF0000u, 0xC0C0C0u, 256},
        // Two triplets, the second filled out by the element's padding: colours 255 and 0.
        {"two colours, padded", {0, 0, 255, 255, 255, 1, 2}, 0xFF0000u, 0xC0C0C0u, 254},
        {"every colour", whole, 0x00FF00u, 0x070707u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording::reset();
        Builder design;
        design.signature()
            .element(dgnbuild::kColourTable, c.data)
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
        EXPECT_EQ(adds[0]->recordAs<LineDescriptor>(0).pen.colour, c.colour1);
        EXPECT_EQ(adds[1]->recordAs<LineDescriptor>(0).pen.colour, c.colour254)
            << "colour 254 lies past the element and past every earlier element";
        const auto warnings = recording::callsNamed("vkxAddWarning");
        if (c.missing == 0) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            const auto& kind = warnings[0]->records.at(0);
            EXPECT_EQ(std::string(kind.begin(), kind.end()), "colour-table-short");
            EXPECT_EQ(warnings[0]->arg(2), c.missing);
            EXPECT_EQ(warnings[0]->arg(3), 36) << "the table's own byte, after the header";
        }
    }
}

}  // namespace
