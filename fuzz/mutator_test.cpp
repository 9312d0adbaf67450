// The structure-aware mutator's framing: an input split into elements and joined again is the
// same bytes, and every element-level mutation and cross-over leaves whole elements whose
// words-to-follow words match their lengths.
#include <gtest/gtest.h>

#include "fuzz/design_mutator.h"
#include "tests/inputs/every_kind.h"

namespace {

using namespace dgnmutate;

// The combined designs come first, so designs().front() is one holding many elements; the
// single-kind designs after them are all three-dimensional and carry a linkage.
std::vector<Bytes> designs()
{
    std::vector<Bytes> all;
    for (const auto& [name, bytes] : everykind::allKindsDesigns())
        all.push_back(bytes);
    for (const everykind::Kind& kind : everykind::kKinds)
        all.push_back(everykind::single(kind, dgnbuild::Dimension::Three, true));
    return all;
}

// Joined again after splitting, the bytes are those split: the elements, then the tail.
void expectFramed(const Bytes& bytes, const Design& design)
{
    // An ASSERT here leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop their own loop. The counts are compared first because the loop indexes both lists by
    // the same number.
    const Design again = split(bytes.data(), bytes.size());
    ASSERT_EQ(again.elements.size(), design.elements.size());
    for (size_t i = 0; i < design.elements.size(); ++i)
        ASSERT_EQ(again.elements[i], design.elements[i]) << "element " << i;
    ASSERT_EQ(again.tail, design.tail);
}

TEST(Mutator, SplitAndJoinGiveTheInputBack)
{
    for (const Bytes& design : designs()) {
        Design parts = split(design.data(), design.size());
        EXPECT_GT(parts.elements.size(), 2u);
        EXPECT_TRUE(isMarker(parts.elements.back()));
        EXPECT_TRUE(parts.tail.empty());
        EXPECT_EQ(join(parts), design);
    }
}

TEST(Mutator, AnElementCutOffStaysInTheTail)
{
    const Bytes design = designs().front();
    const Design whole = split(design.data(), design.size());
    // Cutting size - 3 leaves just the first three bytes, less than an element's two header words,
    // so the tail has to hold them all.
    for (size_t cut : {size_t{1}, size_t{3}, size_t{20}, design.size() - 3}) {
        Design parts = split(design.data(), design.size() - cut);
        ASSERT_LT(parts.elements.size(), whole.elements.size());
        size_t framed = 0;
        for (const Bytes& element : parts.elements)
            framed += element.size();
        EXPECT_EQ(framed + parts.tail.size(), design.size() - cut);
        EXPECT_EQ(join(parts), Bytes(design.begin(), design.end() - static_cast<long>(cut)));
    }
}

TEST(Mutator, EveryMutationKeepsTheFramingWhole)
{
    const std::vector<Bytes> seeds = designs();
    Random random(17);
    size_t changed = 0;
    for (int round = 0; round < 4000; ++round) {
        const Bytes& seed = seeds[pick(random, seeds.size())];
        Design design = split(seed.data(), seed.size());
        const size_t steps = 1 + pick(random, 4);
        // The result is ignored: whether or not a mutation was made, the design must still be
        // framed whole.
        for (size_t i = 0; i < steps; ++i)
            mutateDesign(random, design);
        const Bytes bytes = join(design);
        changed += bytes != seed;
        ASSERT_NO_FATAL_FAILURE(expectFramed(bytes, design)) << "round " << round;
    }
    // Unchanged seeds would pass the framing check too, so more than 90% of the 4000 rounds must
    // really alter the bytes.
    EXPECT_GT(changed, 3600u);
}

TEST(Mutator, CrossOverSplicesWholeElements)
{
    const std::vector<Bytes> seeds = designs();
    Random random(5);
    for (int round = 0; round < 1000; ++round) {
        const Bytes& a = seeds[pick(random, seeds.size())];
        const Bytes& b = seeds[pick(random, seeds.size())];
        const Design first = split(a.data(), a.size()), second = split(b.data(), b.size());
        Design spliced = crossOver(random, first, second);
        for (const Bytes& element : spliced.elements) {
            // Elements are compared byte for byte, so a cross-over that altered even one byte of
            // an element while moving it would fail here.
            const bool fromFirst = std::find(first.elements.begin(), first.elements.end(), element) !=
                                   first.elements.end();
            const bool fromSecond = std::find(second.elements.begin(), second.elements.end(),
                                              element) != second.elements.end();
            ASSERT_TRUE(fromFirst || fromSecond);
        }
        const Bytes bytes = join(spliced);
        ASSERT_NO_FATAL_FAILURE(expectFramed(bytes, spliced));
    }
}

// A linkage goes after the element's core, and the attribute index says where the core ends.
TEST(Mutator, ALinkageFollowsTheCoreThatTheAttributeIndexGives)
{
    Random random(3);
    for (int round = 0; round < 200; ++round) {
        Bytes element = makeElement(random, 6, round & 1);
        // addLinkage changes the element in place, so the copy keeps the core's length and bytes
        // for the checks below.
        const Bytes core = element;
        addLinkage(random, element);
        ASSERT_TRUE(word(element.data() + 32) & 0x0800);
        ASSERT_EQ(coreLength(element), core.size());
        ASSERT_GT(element.size(), core.size());
        // The comparison starts at byte 36 because the linkage changes words before it, such as
        // the flags at byte 32. The size check above keeps it within the longer element.
        EXPECT_TRUE(std::equal(core.begin() + 36, core.end(), element.begin() + 36));
    }
}

}  // namespace

// A run made the components of a complex element: a chain or shape header before them, its
// word count (from its byte 38 on) their words and its own, or a count a little off; each
// component marked complex.
TEST(Mutator, AComplexHeaderFramesTheRunAfterIt)
{
    Random random(11);
    size_t exact = 0, off = 0;
    for (int round = 0; round < 400; ++round) {
        const Bytes seed = everykind::allKindsDesigns()[round % 4].second;
        Design design = split(seed.data(), seed.size());
        const size_t before = design.elements.size();
        // The last element is never picked as the start, but a run can reach it: with 10 elements,
        // first 8 and count 3, the run is min(3, 2) = 2, elements 8 and 9.
        const size_t first = pick(random, before - 1), count = 1 + pick(random, 3);
        const size_t run = std::min(count, before - first);
        wrapInComplex(random, design.elements, first, run);
        ASSERT_EQ(design.elements.size(), before + 1);
        const Bytes& header = design.elements[first];
        ASSERT_TRUE(typeOf(header) == 12 || typeOf(header) == 14);
        // The header's own share starts after the count word at byte 36, so a header of 48 bytes
        // would add (48 - 38) / 2 = 5 words.
        size_t words = (header.size() - 38) / 2;
        for (size_t i = first + 1; i <= first + run; ++i) {
            // An element too short for two header words, as an end marker can be, has no complex
            // bit to check and adds nothing to the count.
            if (design.elements[i].size() < 4)
                continue;
            EXPECT_TRUE(design.elements[i][0] & 0x80) << "component " << i;
            words += design.elements[i].size() / 2;
        }
        const size_t counted = word(header.data() + 36);
        (counted == words ? exact : off) += 1;
        EXPECT_LE(counted, words + 2);
        // Adding 2 on the left avoids words - 2, which would wrap round in unsigned arithmetic
        // when words is below 2.
        EXPECT_GE(counted + 2, words);
        ASSERT_NO_FATAL_FAILURE(expectFramed(join(design), design));
    }
    // Both outcomes must turn up in the 400 rounds: mostly exact counts, yet enough wrong ones to
    // show that the mutator still produces them.
    EXPECT_GT(exact, 250u);
    EXPECT_GT(off, 20u);
}
