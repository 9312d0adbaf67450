// The words dgnconv finds for a failed file.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "tests/builder/dgn_builder.h"
#include "tests/tools/temp_folder.h"
#include "tools/dgnconv/base/failure.h"

using namespace dgnconv;

// Checks how an error code becomes the words a user reads. describeCode goes by the code alone,
// failureLine puts path, cause and code on one line, and explainFailure also looks at the file to
// give a more exact cause. The later tests write small files to a temporary folder, whole or
// broken on purpose, and compare the complete sentence, byte offsets included. The last one asks
// both by path and through an open handle, and the two answers must agree.
TEST(FailureWords, EachCodeHasItsOwnCause)
{
    const struct {
        int32_t code;
        const char* cause;
    } cases[] = {
        {FLT_ERR_NO_MEMORY, "out of memory"},
        {FLT_ERR_FILE_READ, "cut off: the file ends before the end of the design"},
        {FLT_ERR_INVALID_FORMAT, "not a DGN design file"},
        {FLT_ERR_FILE_OPEN, "cannot be opened"},
        {IK_ERR_TOO_LARGE, "the picture would need more than 2 GiB"},
        {kErrWriteOutput, "cannot write the output"},
        {-12345, "the module failed"},
    };
    // The last row is a code with no cause of its own, which must still get a general sentence.
    for (const auto& c : cases)
        EXPECT_EQ(describeCode(c.code), c.cause) << c.code;
}

TEST(FailureWords, TheLineNamesTheFileTheCauseAndTheCode)
{
    // The number in brackets is the value of the code itself, kept so that the exact error can be
    // told from the line.
    EXPECT_EQ(failureLine("plans/site.dgn", {FLT_ERR_INVALID_FORMAT, "not a DGN design file"}),
              "plans/site.dgn: not a DGN design file (-9)");
}

TEST(FailureWords, ALookAtTheFileSharpensTheCause)
{
    TempFolder folder;
    const std::array<unsigned char, 12> compound{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1,
                                                 0x1A, 0xE1, 0x00, 0x00, 0x3E, 0x00};
    const auto version8 = folder.write("plan.dgn", compound);
    const auto text = folder.write("notes.dgn", std::string("hello, world"));
    // Only the first four bytes of the longer sample: a partial match must not be enough to call
    // the file version 8.
    const auto shortCompound = folder.write("short.dgn", std::string("\xD0\xCF\x11\xE0"));
    const auto empty = folder.write("empty.dgn", std::string());
    // The last two bytes, low byte first, are 0x02FE, or 766 words to follow. With the 4 bytes of
    // the header that makes 2 * 766 + 4 = 1536 bytes, the length in the expected cause, while the
    // file has only 4.
    const auto cut = folder.write("cut.dgn", std::string("\x08\x09\xFE\x02", 4));

    const struct {
        std::filesystem::path file;
        int32_t code;
        std::string cause;
    } cases[] = {
        {version8, FLT_ERR_INVALID_FORMAT, "a DGN version 8 file, which this filter does not read"},
        {text, FLT_ERR_INVALID_FORMAT, "not a DGN design file"},
        {shortCompound, FLT_ERR_INVALID_FORMAT, "not a DGN design file"},
        {empty, FLT_ERR_FILE_READ, "an empty file"},
        {cut, FLT_ERR_FILE_READ,
         "damaged at byte 0: an element of 1536 bytes begins there, but the file ends at byte 4"},
        {folder / "missing.dgn", FLT_ERR_FILE_OPEN, "cannot be opened: No such file or directory"},
        {folder.path(), FLT_ERR_FILE_OPEN, "cannot be opened: it is a folder"},
        // The code decides what is looked at: a version 8 file that ran out of memory did so.
        {version8, FLT_ERR_NO_MEMORY, "out of memory"},
    };
    for (const auto& c : cases) {
        const Failure failure = explainFailure(c.file, c.code);
        // A closer look may change the words but never the code.
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.cause, c.cause) << c.file;
    }
}

// A design that the module read short is told by its framing: one that simply ends after a
// whole element is cut off; one whose element runs past the end of the file, or whose last
// element's header is cut, is damaged there; one whose framing is whole failed otherwise.
TEST(FailureWords, ADesignReadShortIsCutOffOrDamagedWhereItsFramingBreaks)
{
    dgnbuild::Builder lines;
    lines.signature();
    lines.line({0, 0}, {100, 100});
    // Taken between the two calls, so it is the offset of the second line's first byte, where the
    // damage must be reported when that element is broken.
    const std::size_t second = lines.bytes().size();  // where the second line begins
    lines.line({0, 100}, {100, 0});
    const dgnbuild::Bytes whole = lines.bytes();  // no end-of-design marker
    // Applies a change to a fresh copy of the design, so that no case sees the damage done for
    // another.
    auto with = [&](auto change) {
        dgnbuild::Bytes bytes = whole;
        change(bytes);
        return bytes;
    };
    const auto at = [](std::size_t byte) { return "damaged at byte " + std::to_string(byte) + ": "; };
    // An element's length is 4 bytes plus 2 for each word to follow, so setting both count bytes
    // to 0xFF gives 4 + 2 * 65535 = 131074. One or three bytes after the last element are fewer
    // than the 4 of a header, so the damage lies at the old end of the file. Where the framing
    // holds to the end, the cause falls back to that of the code.
    const struct {
        const char* name;
        dgnbuild::Bytes bytes;
        std::string cause;
    } cases[] = {
        {"ends after a whole element", whole, "cut off: the file ends before the end of the design"},
        {"the last element cut by one word", with([](auto& b) { b.resize(b.size() - 2); }),
         at(second) + "an element of " + std::to_string(whole.size() - second) +
             " bytes begins there, but the file ends at byte " + std::to_string(whole.size() - 2)},
        {"words to follow past the file", with([&](auto& b) { b[second + 2] = b[second + 3] = 0xFF; }),
         at(second) + "an element of 131074 bytes begins there, but the file ends at byte " +
             std::to_string(whole.size())},
        {"a byte after the last element", with([](auto& b) { b.push_back(0x00); }),
         at(whole.size()) + "the file ends inside the header of the element there"},
        {"a type word without its words to follow", with([](auto& b) { b.insert(b.end(), {0x00, 0x04, 0x10}); }),
         at(whole.size()) + "the file ends inside the header of the element there"},
        {"a whole design", with([](auto& b) { b.insert(b.end(), {0xFF, 0xFF}); }),
         "cut off: the file ends before the end of the design"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        const auto file = folder.write("design.dgn", c.bytes);
        EXPECT_EQ(explainFailure(file, FLT_ERR_FILE_READ).cause, c.cause) << c.name;
        // The same from the handle the module reads through, which is left where it was.
        HeldFile held = holdFile(file);
        ASSERT_GE(held.handle, 0) << c.name;
        // Puts the handle at a place that is neither the start of the file nor the start of an
        // element. An explanation that read on from there would find other framing and report
        // other offsets.
        ASSERT_EQ(ikSeek(held.handle, 3, IK_SEEK_SET), 3);
        EXPECT_EQ(explainFailure(held, FLT_ERR_FILE_READ).cause, c.cause) << c.name;
        // Seeking by 0 from the current place only reports the position, which must still be 3
        // after the explanation has read the file.
        EXPECT_EQ(ikSeek(held.handle, 0, IK_SEEK_CUR), 3) << c.name;
        closeHeld(held);
    }
}
