// The header words of every element of a design set in turn to hostile values: the module
// gives the code the damaged framing calls for (or a kernel's refusal), and whenever fltInfo
// succeeds the drawing it made paints, row by row, without a fault; drawing and pixels are the
// same whatever the heap held before.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/host_runs.h"
#include "tests/inputs/design_end.h"
#include "tests/inputs/every_kind.h"
#include "tests/inputs/sweep_designs.h"

namespace {

using hostruns::Bytes;
using ::testing::Test;

// The common element header: its size, and the words that find an element's core.
constexpr size_t kHeaderSize = 36;
constexpr size_t kAttributeIndex = 30;
constexpr size_t kProperties = 32;
constexpr uint16_t kLinkageFollows = 0x0800;

// The elements of a design up to its end: offset and length of each, the marker excluded.
std::vector<std::pair<size_t, size_t>> elementsOf(const Bytes& bytes)
{
    std::vector<std::pair<size_t, size_t>> elements;
    const size_t end = dgnFindDesignEnd(bytes.data(), bytes.size(), true).end;
    for (size_t at = 0; at + 4 <= end;) {
        if ((bytes[at + 1] & 0x7f) == 0x7f)
            break;
        const size_t length = (bytes[at + 2] | (bytes[at + 3] << 8)) * 2 + 4;
        elements.emplace_back(at, length);
        at += length;
    }
    return elements;
}

uint16_t wordAt(const Bytes& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

void putWord(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Values for any header word; the last three shorten or lengthen a length or an index.
const struct {
    const char* what;
    uint16_t (*value)(uint16_t original);
} kHostileWords[] = {
    {"0", [](uint16_t) -> uint16_t { return 0; }},
    {"0xFFFF", [](uint16_t) -> uint16_t { return 0xFFFF; }},
    {"0x8000", [](uint16_t) -> uint16_t { return 0x8000; }},
    {"0x7FFF", [](uint16_t) -> uint16_t { return 0x7FFF; }},
    {"0x0800", [](uint16_t) -> uint16_t { return 0x0800; }},
    {"one word more", [](uint16_t original) -> uint16_t { return original + 1; }},
    {"one word less", [](uint16_t original) -> uint16_t { return original - 1; }},
    {"half", [](uint16_t original) -> uint16_t { return original / 2; }},
};

// Attribute indexes, with the linkage bit set, that put the core past the element's end or
// before its header's end.
const int kIndexesPastTheEnd[] = {1, 2, 3, 64, 0x7FFF};
const int16_t kIndexesTooSmall[] = {0, -1, -16, -17, -0x8000};

void expectSound(const Bytes& bytes, const std::string& what)
{
    SCOPED_TRACE(what);
    const DesignEnd expected = dgnFindDesignEnd(bytes.data(), bytes.size(), true);
    const auto [run, again] = hostruns::examineOverTwoHeaps(bytes);
    ASSERT_EQ(again.info, run.info);
    ASSERT_EQ(again.drawing, run.drawing) << "the drawing depends on the heap's contents";
    ASSERT_EQ(again.rows.checksum, run.rows.checksum) << "the pixels depend on the heap's contents";
    ASSERT_TRUE(dgnResultFitsFraming(run.info, expected))
        << "fltInfo gave " << run.info << " where the framing gives " << expected.result;
    if (run.info != FLT_SUCCESS)
        return;
    ASSERT_EQ(run.raster, FLT_SUCCESS);
    ASSERT_EQ(run.rows.delivered, 48);
    ASSERT_TRUE(run.rows.inOrder);
}

void sweepHeaders(const sweeps::Design& design)
{
    SCOPED_TRACE(design.name);
    for (const auto& [elementOffset, elementLength] : elementsOf(design.bytes)) {
        const size_t offset = elementOffset;  // named again: a lambda below captures them
        const size_t length = elementLength;
        const std::string element = "element at " + std::to_string(offset);
        for (size_t word = 0; word + 2 <= kHeaderSize && word + 2 <= length; word += 2) {
            for (const auto& hostile : kHostileWords) {
                Bytes damaged = design.bytes;
                putWord(damaged, offset + word, hostile.value(wordAt(damaged, offset + word)));
                expectSound(damaged, element + ", word " + std::to_string(word) + " set to " +
                                         hostile.what);
                if (Test::HasFatalFailure())
                    return;
            }
        }
        if (length < kHeaderSize)
            continue;
        auto linked = [&](int index, const char* what) {
            Bytes damaged = design.bytes;
            putWord(damaged, offset + kProperties,
                    wordAt(damaged, offset + kProperties) | kLinkageFollows);
            putWord(damaged, offset + kAttributeIndex, static_cast<uint16_t>(index));
            expectSound(damaged, element + ", attribute index " + std::to_string(index) + what);
        };
        const int wordsPastHeader = static_cast<int>(length - 32) / 2;
        for (int past : kIndexesPastTheEnd)
            linked(wordsPastHeader + past, " (past the element)");
        for (int16_t index : kIndexesTooSmall)
            linked(index, " (inside the header)");
        if (Test::HasFatalFailure())
            return;
    }
}

TEST(HostileHeaders, EveryKindDesignsGiveACodeOrADrawing)
{
    for (const auto& design : sweeps::everyKindDesigns()) {
        ASSERT_GT(elementsOf(design.bytes).size(), 10u) << design.name;
        sweepHeaders(design);
        if (Test::HasFatalFailure())
            return;
    }
}

TEST(HostileHeaders, SamplesGiveACodeOrADrawing)
{
    const auto designs = sweeps::sampleDesigns();
    SKIP_WITHOUT_SAMPLES(designs);
    for (const auto& design : designs) {
        sweepHeaders(design);
        if (Test::HasFatalFailure())
            return;
    }
}

}  // namespace
