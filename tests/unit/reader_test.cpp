// The element reader and the signature check, on in-memory files.
#include <gtest/gtest.h>

#include "dgn/bytes.h"
#include "dgn/reader.h"
#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/recording/recording.h"

using namespace recording;
using dgnbuild::Builder;

namespace {

// An element of `wordsToFollow` words whose body bytes count up, so a copy shows its origin.
Bytes elementOf(uint16_t wordsToFollow, uint8_t type = 7)
{
    // The count leaves out the two header words, hence the 4 extra bytes: 24 words to follow make
    // 24 * 2 + 4 = 52 bytes.
    Bytes bytes(wordsToFollow * 2u + 4u);
    // The type sits in the high byte of the first word, so type 7 gives 0x0701.
    dgnPutU16(&bytes[0], static_cast<uint16_t>(type << 8 | 1));
    dgnPutU16(&bytes[2], wordsToFollow);
    // The pattern repeats only after 256 bytes, so a body copied from a slightly wrong offset does
    // not compare equal.
    for (size_t i = 4; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Holds one reader over one in-memory file. open() resets the reader without freeing it, so a test
// that opens several files frees the reader at the end of each pass.
class Reader : public RecordingTest {
protected:
    // A failed ASSERT here leaves only this helper, not the calling test.
    void open(Bytes bytes)
    {
        file_ = openBytes(std::move(bytes));
        dgnReaderReset(&reader_);
        ASSERT_EQ(dgnReaderInit(&reader_, file_), FLT_SUCCESS);
    }
    // Some tests have already freed the reader and others never open it, so this also checks that
    // freeing an empty reader leaves the same empty state.
    void TearDown() override
    {
        dgnReaderFree(&reader_);
        EXPECT_EQ(reader_.buffer, nullptr);
        EXPECT_EQ(reader_.capacity, 0);
        EXPECT_EQ(reader_.file, -1);
        RecordingTest::TearDown();
    }
    // Takes `length` bytes, not `capacity`: after a short element the buffer can be longer than
    // what was read.
    Bytes current() const { return Bytes(reader_.buffer, reader_.buffer + reader_.length); }

    int32_t file_ = -1;
    ElementReader reader_{};
};

TEST_F(Reader, BufferGrowsToExactlyTheFirstLongerElementAndNeverShrinks)
{
    // In bytes these are 1024, 1026 and 100: an exact fit for the first buffer, the smallest
    // possible overflow of it, and one that would tempt a shrink.
    const Bytes fits = elementOf(510), grows = elementOf(511), small = elementOf(48);
    open(join({fits, grows, small}));
    EXPECT_EQ(reader_.capacity, 1024);
    ASSERT_EQ(countOf("ikAlloc"), 1u);

    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    EXPECT_EQ(reader_.length, 1024);
    EXPECT_EQ(current(), fits);
    EXPECT_EQ(countOf("ikAlloc"), 1u);

    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    EXPECT_EQ(reader_.length, 1026);
    EXPECT_EQ(reader_.capacity, 1026);
    EXPECT_EQ(current(), grows);
    ASSERT_EQ(countOf("ikAlloc"), 2u);
    // The new buffer has the element's exact size, neither doubled nor rounded up.
    EXPECT_EQ(callsNamed("ikAlloc")[1]->arg(0), 1026);
    EXPECT_EQ(countOf("ikFree"), 1u);  // the 1024-byte buffer

    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    EXPECT_EQ(reader_.length, 100);
    EXPECT_EQ(reader_.capacity, 1026);
    EXPECT_EQ(current(), small);
    EXPECT_EQ(countOf("ikAlloc"), 2u);
    ASSERT_EQ(liveBlocks().size(), 1u);
    EXPECT_EQ(liveBlocks()[0].size, 1026u);
}

TEST_F(Reader, LongestElementIsReadWhole)
{
    // 65535 * 2 + 4 = 131074 bytes, so neither length nor capacity would fit in 16 bits.
    const Bytes longest = elementOf(65535);
    open(longest);
    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    EXPECT_EQ(reader_.length, 131074);
    EXPECT_EQ(reader_.capacity, 131074);
    EXPECT_EQ(current(), longest);
}

TEST_F(Reader, EachElementCostsAQueryTwoHeaderReadsASeekAndOneRead)
{
    open(join({elementOf(20), elementOf(30)}));
    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    // The second element is measured, so that the calls of init and of the first read stay out of
    // the count.
    const size_t before = calls().size();
    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    const std::vector<Call> second(calls().begin() + static_cast<long>(before), calls().end());
    ASSERT_EQ(second.size(), 5u);
    // A seek by 0 from the current position asks where the element starts. After the two header
    // words the reader goes back to that start, 20 * 2 + 4 = 44, and reads all 64 bytes, header
    // included.
    EXPECT_EQ(second[0].name, "ikSeek");
    EXPECT_EQ((std::vector<int32_t>{second[0].arg(1), second[0].arg(2)}),
              (std::vector<int32_t>{0, IK_SEEK_CUR}));
    EXPECT_EQ(second[1].name, "ikRead");
    EXPECT_EQ(second[1].arg(2), 2);
    EXPECT_EQ(second[2].arg(2), 2);
    EXPECT_EQ(second[3].name, "ikSeek");
    EXPECT_EQ((std::vector<int32_t>{second[3].arg(1), second[3].arg(2)}),
              (std::vector<int32_t>{44, IK_SEEK_SET}));
    EXPECT_EQ(second[4].name, "ikRead");
    EXPECT_EQ(second[4].arg(2), 64);
    EXPECT_EQ(filePosition(file_), 44 + 64);
}

TEST_F(Reader, MarkersConsumeOnlyTheirWord)
{
    // All four words have bits 8 to 14 set; bit 15 and the low byte differ and must not matter.
    for (uint16_t marker : {0xFFFF, 0x7F00, 0xFF3F, 0x7FFF}) {
        Bytes bytes(2);
        dgnPutU16(bytes.data(), marker);
        // The element behind the marker gives a reader that took the marker for a header something
        // to consume, which the position check below would show.
        open(join({bytes, elementOf(20)}));
        ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS) << std::hex << marker;
        EXPECT_EQ(reader_.length, 2);
        EXPECT_EQ(dgnGetU16(reader_.buffer), marker);
        EXPECT_EQ(filePosition(file_), 2);
        dgnReaderFree(&reader_);
    }
}

TEST_F(Reader, ZeroWordsElementIsItsTwoHeaderWords)
{
    open(join({elementOf(0), elementOf(20)}));
    ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
    EXPECT_EQ(reader_.length, 4);
    EXPECT_EQ(current(), elementOf(0));
    EXPECT_EQ(filePosition(file_), 4);
}

TEST_F(Reader, ShortReadsAnywhereFail)
{
    const Bytes element = elementOf(24);
    // The cuts fall inside the first word, after it, inside the count, after the header, in the
    // body and one byte before the end. A cut of 0 is absent because an empty file is no error.
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{30}, element.size() - 1}) {
        open(Bytes(element.begin(), element.begin() + static_cast<long>(cut)));
        EXPECT_EQ(dgnReadElement(&reader_), FLT_ERR_FILE_READ) << "file of " << cut << " bytes";
        dgnReaderFree(&reader_);
    }
}

// Where the file ends on an element's boundary there is no element: the read succeeds with
// length 0 and consumes nothing, again and again.
TEST_F(Reader, EndOfFileOnAnElementBoundaryIsNoElement)
{
    for (const Bytes& bytes : {Bytes{}, elementOf(24)}) {
        open(bytes);
        if (!bytes.empty()) {
            ASSERT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
            EXPECT_EQ(reader_.length, static_cast<int32_t>(bytes.size()));
        }
        // The second pass shows that meeting the end leaves the reader usable and the position
        // unmoved.
        for (int again = 0; again < 2; ++again) {
            EXPECT_EQ(dgnReadElement(&reader_), FLT_SUCCESS);
            EXPECT_EQ(reader_.length, 0);
            EXPECT_EQ(filePosition(file_), static_cast<int32_t>(bytes.size()));
        }
        dgnReaderFree(&reader_);
    }
}

TEST_F(Reader, ReadErrorsOfTheKernelFail)
{
    // The three reads of an element are its first word, its count and then the whole element.
    for (int nth : {1, 2, 3}) {
        open(elementOf(24));
        failCall("ikRead", -1, nth);
        EXPECT_EQ(dgnReadElement(&reader_), FLT_ERR_FILE_READ) << "read " << nth;
        dgnReaderFree(&reader_);
        expectClean("read " + std::to_string(nth) + " failing");
        reset();
    }
}

TEST_F(Reader, AllocationFailuresLeaveNothingToRelease)
{
    // A separate reader is used because open() asserts that init succeeds.
    ElementReader fresh{};
    dgnReaderReset(&fresh);
    failAlloc(1);
    EXPECT_EQ(dgnReaderInit(&fresh, openBytes(elementOf(4))), FLT_ERR_NO_MEMORY);
    EXPECT_EQ(fresh.file, -1);
    EXPECT_EQ(fresh.buffer, nullptr);
    dgnReaderFree(&fresh);
    expectClean("init failing");

    reset();
    // 600 words make 1204 bytes, more than the initial 1024, so the read has to allocate. That is
    // allocation 2, as init made the first.
    open(elementOf(600));
    failAlloc(2);
    EXPECT_EQ(dgnReadElement(&reader_), FLT_ERR_NO_MEMORY);
    EXPECT_EQ(reader_.buffer, nullptr);
    EXPECT_TRUE(liveBlocks().empty());  // the old buffer went before the new one was asked for
}

TEST_F(Reader, SignatureIsTheFirstWordOfATwoOrThreeDimensionalDesign)
{
    // Read low byte first, the accepted words are 0x0908 and 0x09C8: bits 6 and 7 are both clear
    // or both set. Swapped bytes or another high byte are a wrong format, while a file shorter
    // than one word is a read error.
    const struct {
        Bytes bytes;
        int32_t result;
    } cases[] = {
        {{0x08, 0x09, 0x10, 0x00}, FLT_SUCCESS},
        {{0xC8, 0x09, 0x10, 0x00}, FLT_SUCCESS},
        {{0x09, 0x08, 0x10, 0x00}, FLT_ERR_INVALID_FORMAT},
        {{0x08, 0x19}, FLT_ERR_INVALID_FORMAT},
        {{0x48, 0x09}, FLT_ERR_INVALID_FORMAT},  // bit 6 alone
        {{0x08}, FLT_ERR_FILE_READ},
        {{}, FLT_ERR_FILE_READ},
    };
    for (const auto& c : cases) {
        const int32_t file = openBytes(c.bytes);
        EXPECT_EQ(dgnCheckSignature(file), c.result) << testing::PrintToString(c.bytes);
        if (c.result == FLT_SUCCESS) {
            // An accepted file is left at its start, so the first element can still be read from
            // there.
            EXPECT_EQ(filePosition(file), 0);
        }
    }
}

}  // namespace
