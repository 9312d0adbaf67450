// One conversion run: the signature check, the element loop and its dispatch, the ways a run
// ends, and the view-state reset.
#include <gtest/gtest.h>

#include <cstring>

#include "dgn/bytes.h"
#include "filter/conversion.h"
#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/recording/recording.h"

using namespace recording;
using dgnbuild::Builder;
using dgnbuild::Header;

namespace {

// Builds small designs as bytes, runs dgnConvert on each one and judges the run by its return code
// and by the log of host calls. Tests start from design() or a bare Builder and hand the bytes to
// convert(), which opens them, prepares a zeroed state, runs, copies the colours out and frees the
// state. runNames() and endedNormally() then read the log from firstCall_ on, so they describe the
// latest run. The three names in kViewReset, in this order at the end of that log, are the mark of
// a normal end.
const std::vector<std::string> kViewReset = {"vkSetTranslation", "vkSetRotation", "vkSetCamera"};

class Conversion : public RecordingTest {
protected:
    // Runs one conversion over `bytes`, from `position`, into a host drawing.
    int32_t convert(const Bytes& bytes, int32_t checkSignature = 1, int32_t position = 0)
    {
        file_ = openBytes(bytes);
        ikSeek(file_, position, IK_SEEK_SET);
        reset_calls_before_run();
        // The state is wiped before its two inputs are filled in; wiping it later would lose the
        // drawing and the signature switch.
        std::memset(&state_, 0, sizeof state_);
        state_.checkSignature = checkSignature;
        state_.drawing = &drawing_;
        dgnStateInit(&state_);
        const int32_t result = dgnConvert(&state_, file_);
        // Copied out before dgnStateFree, so that a test can still compare the table after
        // convert() has returned.
        colours_ = state_.colours;
        dgnStateFree(&state_);
        return result;
    }

    // The log from the run on (the seek that placed the file is not part of it).
    void reset_calls_before_run() { firstCall_ = calls().size(); }
    std::vector<std::string> runNames() const
    {
        // Finding "vk" at position 0 keeps the drawing calls and drops the file and memory calls,
        // whose names begin with "ik". Lists compared in the tests therefore don't depend on how
        // often the run reads or allocates.
        std::vector<std::string> names;
        for (size_t i = firstCall_; i < calls().size(); ++i)
            if (calls()[i].name.rfind("vk", 0) == 0)
                names.push_back(calls()[i].name);
        return names;
    }
    bool endedNormally() const
    {
        const auto names = runNames();
        // The size is tested first because names.end() - 3 would lie before the beginning of a
        // shorter list, as after a refused signature, when no drawing call was made.
        return names.size() >= 3 &&
               std::vector<std::string>(names.end() - 3, names.end()) == kViewReset;
    }

    int32_t file_ = -1;
    VectorHandle drawing_{};
    ConversionState state_{};
    ColourTable colours_{};
    size_t firstCall_ = 0;
};

Builder design()
{
    Builder file;
    file.signature(100);
    return file;
}

TEST_F(Conversion, SignatureDecidesBeforeAnythingIsTouched)
{
    // The two failures are told apart: six bytes with a wrong beginning are an invalid format,
    // while a single byte is too short to decide on and is a read failure.
    const struct {
        Bytes bytes;
        int32_t result;
    } cases[] = {
        {Builder(dgnbuild::Dimension::Two).signature().endOfDesign().bytes(), FLT_SUCCESS},
        {Builder(dgnbuild::Dimension::Three).signature().endOfDesign().bytes(), FLT_SUCCESS},
        {{0x09, 0x08, 0x10, 0x00, 0xFF, 0xFF}, FLT_ERR_INVALID_FORMAT},
        {{0x08}, FLT_ERR_FILE_READ},
    };
    for (const auto& c : cases) {
        reset();
        EXPECT_EQ(convert(c.bytes), c.result);
        if (c.result != FLT_SUCCESS) {
            EXPECT_TRUE(runNames().empty()) << "the drawing was touched";
            // The count covers dgnStateInit as well, so neither the setup nor the signature check
            // may allocate.
            EXPECT_EQ(countOf("ikAlloc"), 0u);
        }
        expectClean();
    }
}

TEST_F(Conversion, EmptyDesignEndsNormallyWithTheViewStateReset)
{
    ASSERT_EQ(convert(design().endOfDesign().bytes()), FLT_SUCCESS);
    EXPECT_EQ(runNames(), (std::vector<std::string>{"vkBeginDrawing", "vkSetTranslation",
                                                    "vkSetRotation", "vkSetCamera"}));
    for (const std::string& name : kViewReset) {
        const Call& call = *callsNamed(name).at(0);
        EXPECT_EQ(call.pointer(0), &drawing_) << name;
        for (size_t i = 1; i < call.args.size(); ++i)
            EXPECT_EQ(call.pointer(i), nullptr) << name << " argument " << i;
    }
    EXPECT_EQ(std::memcmp(&colours_, &dgnDefaultColours, sizeof colours_), 0);
}

TEST_F(Conversion, EndsOfDesign)
{
    // The element type is the low seven bits of the second byte and the top bit marks deletion. FF
    // FF, 00 7F and 3F FF thus all give type 127, and 01 87 is a deleted type 7.
    const struct {
        const char* what;
        Bytes tail;
    } cases[] = {
        {"marker 0xFFFF", {0xFF, 0xFF}},
        {"marker 0x7F00", {0x00, 0x7F}},
        {"deleted marker", {0x3F, 0xFF}},
        {"zero bytes after the design", Bytes(64, 0)},
        {"a zero-words element of a skipped type", {0x01, 0x07, 0x00, 0x00}},
        {"a deleted zero-words element", {0x01, 0x87, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        reset();
        // After the end, an element that would fail to read if the run went on.
        Bytes bytes = design().raw(c.tail).bytes();
        // Measured before the trap is appended. Its header announces 0x40 words, or 128 bytes,
        // that aren't there, so reading on would turn success into a read failure.
        const size_t end = bytes.size();
        bytes.insert(bytes.end(), {0x01, 0x07, 0x40, 0x00});
        EXPECT_EQ(convert(bytes), FLT_SUCCESS) << c.what;
        EXPECT_TRUE(endedNormally()) << c.what;
        EXPECT_LE(static_cast<size_t>(filePosition(file_)), end) << c.what;
        expectClean(c.what);
    }
}

// The file's own end after a whole element ends the design as a marker does: seed files stop
// there. Whatever the last element is, the run has read all of it and the design is whole.
TEST_F(Conversion, FileEndAfterAWholeElementEndsTheDesign)
{
    const struct {
        const char* what;
        Builder file;
    } cases[] = {
        {"the signature alone", design()},
        {"a skipped element", design().element(7, Bytes(20, 1))},
        {"a line", design().line({0, 0}, {10, 10})},
        {"a shared-cell definition still open",
         design().sharedCellDefinition({.name = "C"}, Builder().line({0, 0}, {1, 1}), 200)},
    };
    for (const auto& c : cases) {
        reset();
        EXPECT_EQ(convert(c.file.bytes()), FLT_SUCCESS) << c.what;
        EXPECT_TRUE(endedNormally()) << c.what;
        EXPECT_EQ(filePosition(file_), static_cast<int32_t>(c.file.size())) << c.what;
        expectClean(c.what);
    }
    reset();
    ASSERT_EQ(convert(design().line({0, 0}, {10, 10}).bytes()), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddObject"), 1u);

    // Without the signature check an empty file holds no element at all: no design.
    reset();
    EXPECT_EQ(convert(Bytes{}, 0), FLT_ERR_FILE_READ);
    EXPECT_FALSE(endedNormally());
}

TEST_F(Conversion, DesignCutInsideAnElementIsAReadFailureWithoutTheReset)
{
    const Bytes cases[] = {
        design().raw({0x01}).bytes(),                                    // cut in a first word
        design().raw({0x01, 0x07}).bytes(),                              // cut in a header
        design().raw({0x01, 0x07, 0x20, 0x00, 1, 2, 3}).bytes(),         // cut in an element
    };
    for (const Bytes& bytes : cases) {
        reset();
        EXPECT_EQ(convert(bytes), FLT_ERR_FILE_READ);
        EXPECT_FALSE(endedNormally());
        EXPECT_EQ(countOf("vkSetTranslation"), 0u);
        expectClean();
    }
}

TEST_F(Conversion, TypesWithoutATranslatorAreSkipped)
{
    Builder file = design();
    // Stops at 126 because type 127 is the end marker and would finish the run early.
    for (int type = 0; type < 127; ++type) {
        const bool translated = type == 3 || type == 4 || type == 5 || type == 6 || type == 11 ||
                                type == 15 || type == 16 || type == 17 || type == 21;
        if (!translated)
            file.element(type, Bytes(40, 0x5A), {.symbology = {.colour = 3}});
    }
    // Deleted elements of every translated type: nothing is made of them either.
    file.line({0, 0}, {10, 10}, {.deleted = true});
    file.lineString({{0, 0}, {1, 1}, {2, 2}}, {.deleted = true});
    file.text({.characters = "gone"}, {.deleted = true});
    file.colourTable({}, {.deleted = true});
    ASSERT_EQ(convert(file.endOfDesign().bytes()), FLT_SUCCESS);
    EXPECT_EQ(runNames(), (std::vector<std::string>{"vkBeginDrawing", "vkSetTranslation",
                                                    "vkSetRotation", "vkSetCamera"}));
    // The deleted table holds zeros, so applying it would have changed the default colours.
    EXPECT_EQ(std::memcmp(&colours_, &dgnDefaultColours, sizeof colours_), 0);
}

TEST_F(Conversion, WithoutTheSignatureCheckTheFileIsReadFromWhereItStands)
{
    // Junk that is no design at all, then a design that lacks a signature element.
    Bytes bytes = {0x09, 0x08, 0xAA, 0xBB, 0xCC, 0xDD};
    const Bytes rest = Builder().element(7, Bytes(8, 0)).endOfDesign().bytes();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    EXPECT_EQ(convert(bytes, 0, 6), FLT_SUCCESS);
    EXPECT_TRUE(endedNormally());
    // Call 0 is the seek made by convert() itself. Call 1 moves by 0 from the current position and
    // yields 6, the length of the junk, so the run didn't rewind.
    EXPECT_EQ(callsNamed("ikSeek").at(1)->arg(1), 0);   // the reader's first position query
    EXPECT_EQ(callsNamed("ikSeek").at(1)->arg(2), IK_SEEK_CUR);
    EXPECT_EQ(callsNamed("ikSeek").at(1)->result, 6);

    reset();
    EXPECT_EQ(convert(rest, 0), FLT_SUCCESS);  // no signature at all
}

TEST_F(Conversion, OutOfMemoryForTheElementBuffer)
{
    failAlloc(1);
    EXPECT_EQ(convert(design().endOfDesign().bytes()), FLT_ERR_NO_MEMORY);
    expectClean("first buffer");
    reset();
    // The 2000-byte body makes the run allocate again, after the first buffer was granted.
    failAlloc(2);
    EXPECT_EQ(convert(design().element(7, Bytes(2000, 0)).endOfDesign().bytes()), FLT_ERR_NO_MEMORY);
    EXPECT_FALSE(endedNormally());
}

// These need a line element to become an object.
class ConversionWithLines : public Conversion {
protected:
    void SetUp() override
    {
        Conversion::SetUp();
    }
};

TEST_F(ConversionWithLines, ObjectsAddedBeforeAReadFailureStay)
{
    Bytes bytes = design().line({0, 0}, {10, 10}).line({5, 5}, {6, 6}).bytes();
    // The header of the second line stays whole and its data lacks three bytes, so the failure
    // comes after the first line has been added.
    bytes.resize(bytes.size() - 3);  // the second line is cut short
    EXPECT_EQ(convert(bytes), FLT_ERR_FILE_READ);
    EXPECT_EQ(countOf("vkAddObject"), 1u);
    EXPECT_FALSE(endedNormally());
}

TEST_F(ConversionWithLines, ZeroWordsLineIsDispatchedAndEndsTheDesign)
{
    const Bytes bytes = design().line({0, 0}, {1, 1}).zeroWords(3).line({2, 2}, {3, 3}).bytes();
    EXPECT_EQ(convert(bytes), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddObject"), 1u);  // the zero-words line itself is too short to draw
    EXPECT_TRUE(endedNormally());
}

TEST_F(ConversionWithLines, DeletedLineAddsNothing)
{
    EXPECT_EQ(convert(design().line({0, 0}, {1, 1}, {.deleted = true}).endOfDesign().bytes()),
              FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddObject"), 0u);
    // No layer either: a deleted element is dropped before the layer step.
    EXPECT_EQ(countOf("vkAddLayer"), 0u);
}

TEST_F(ConversionWithLines, ColourTableOnLevelOneRecoloursLaterLinesOnly)
{
    dgnbuild::ColourTriplets red{};
    red[0] = {255, 255, 255};
    red[3] = {10, 20, 30};
    Builder file = design();
    file.line({0, 0}, {1, 1}, {.symbology = {.colour = 3}});
    file.colourTable(red, {.level = 2});  // other levels are skipped
    file.line({0, 0}, {1, 1}, {.symbology = {.colour = 3}});
    file.colourTable(red);
    file.line({0, 0}, {1, 1}, {.symbology = {.colour = 3}});
    ASSERT_EQ(convert(file.endOfDesign().bytes()), FLT_SUCCESS);
    const auto adds = callsNamed("vkAddObject");
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(adds[0]->recordAs<LineDescriptor>(0).pen.colour, 0x0000FFu);
    EXPECT_EQ(adds[1]->recordAs<LineDescriptor>(0).pen.colour, 0x0000FFu);
    // The packed colour has blue on top and red at the bottom: 30, 20, 10 become 1E, 14, 0A.
    EXPECT_EQ(adds[2]->recordAs<LineDescriptor>(0).pen.colour, 0x1E140Au);
}

}  // namespace
