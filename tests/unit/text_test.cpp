// Text elements (type 17) into text objects turned about their origin.
#include <cmath>

#include "elements/translators.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Header;
using dgnbuild::Text;
using recording::callNames;
using recording::callsNamed;
using recording::countOf;

namespace {

// Fixture for the text tests. Each case holds one element and then calls `translate()`; the
// helpers read what the kernels recorded for that run, so a test that loops must call `restart()`
// between cases or the counts of calls from two runs add up.
class Texts : public TranslatorTest {
protected:
    // Runs `dgnAddText` on the element last given to `hold()`, checks its return code and checks
    // that at most one object was made. Gives nullptr when none was, so a caller that goes on to
    // read the descriptor has to assert on the result first.
    const Call* translate(int32_t expected = FLT_SUCCESS)
    {
        EXPECT_EQ(dgnAddText(&state), expected);
        const auto added = objects();
        EXPECT_LE(added.size(), 1u);
        return added.empty() ? nullptr : added[0];
    }

    static TextDescriptor descriptor(const Call* add) { return added<TextDescriptor>(add); }

    // The size the character copy was allocated with.
    static intptr_t copySize()
    {
        const auto mallocs = callsNamed("crtMalloc");
        EXPECT_EQ(mallocs.size(), 1u);
        // With no allocation recorded, -1 makes the caller's comparison fail, since a real copy
        // takes at least one byte for its terminator.
        return mallocs.empty() ? -1 : static_cast<intptr_t>(mallocs[0]->args.at(0));
    }
};

// The font record: every byte 0 but the character set and the face name.
Bytes expectedFont()
{
    Bytes font(60, 0);
    font[23] = 1;
    // Five bytes leave out the terminator; the zero fill of the record supplies it at byte 33.
    std::memcpy(&font[28], "Arial", 5);
    return font;
}

TEST_F(Texts, TwoDimensionalDescriptor)
{
    recording::setRotation({{10, 20, 30}});
    // The angle is stored in units of 1/360000 degree, so 180000 is half a degree. The two
    // multipliers differ only in sign, which shows that a negative height keeps its sign.
    hold(Builder().text({.font = 3, .justification = 7, .lengthMultiplier = 149,
                         .heightMultiplier = -149, .rotation = 180000, .origin = {-1000, -20},
                         .characters = "Hi"},
                        {.symbology = {.style = 1, .weight = 8, .colour = 3}}));
    const Call* add = translate();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->arg(2), VK_OBJECT_TEXT);
    EXPECT_TRUE(recording::initHeaderIntact(add->records.at(0)));
    EXPECT_EQ(add->text, "Hi");
    // Two characters and the terminator.
    EXPECT_EQ(copySize(), 3);

    const TextDescriptor text = descriptor(add);
    EXPECT_EQ(text.header.size, 184);
    EXPECT_EQ(text.header.type, 14);
    EXPECT_EQ(text.origin.x, -1000.0);
    EXPECT_EQ(text.origin.y, -20.0);
    EXPECT_EQ(text.origin.z, 0.0);
    EXPECT_EQ(text.alignment, VK_ALIGN_LEFT + VK_ALIGN_BOTTOM) << "centred, placed left-bottom";
    // Compared exactly, so the order of the arithmetic matters: 149 * 6.0 is exactly 894, and only
    // the division by 1000 rounds. Scaling by 0.006 instead could differ in the last bit.
    EXPECT_EQ(text.width, 149 * 6.0 / 1000);
    EXPECT_EQ(text.height, -149 * 6.0 / 1000);
    EXPECT_EQ(text.pen.style, VK_PEN_DOT);
    EXPECT_EQ(text.pen.width, 2);
    // Colour index 3 is looked up in the default table that the fixture copies into the state.
    EXPECT_EQ(text.pen.colour, 0x0000FFu);
    EXPECT_EQ(text.brush.style, VK_BRUSH_HOLLOW) << "no shape-fill linkage";
    EXPECT_EQ(text.brush.colour, 0u);
    EXPECT_EQ(text.fontRecordSize, 60);
    const Bytes& bytes = add->records.at(0);
    // The font record is the tail of the descriptor: 184 bytes in all less 60 for the font puts
    // its start at byte 124.
    EXPECT_EQ(Bytes(bytes.begin() + 124, bytes.end()), expectedFont());

    // Turned by the drawing's rotation plus the text angle, about the origin.
    const Call* rotate = callsNamed("vkRotateObject").at(0);
    // The recorded structures follow the order of the pointer arguments: record 0 is the rotation,
    // 1 the object reference and 2 the centre.
    const auto rotation = rotate->recordAs<VectorRotation>(0);
    EXPECT_EQ(rotation.angles[0], 10.0);
    EXPECT_EQ(rotation.angles[1], 20.0);
    // The drawing's third angle of 30 plus the text's 180000 / 360000 = 0.5; the other two angles
    // pass through unchanged.
    EXPECT_EQ(rotation.angles[2], 30.5);
    EXPECT_EQ(rotate->recordAs<VectorObjectRef>(1).id, 1u) << "the object vkAddObject made";
    const auto centre = rotate->recordAs<VectorPoint>(2);
    EXPECT_EQ(centre.x, -1000.0);
    EXPECT_EQ(centre.y, -20.0);
    EXPECT_EQ(centre.z, 0.0);
    EXPECT_EQ(rotate->arg(4), 0);
}

TEST_F(Texts, ThreeDimensionalDescriptor)
{
    recording::setRotation({{0, 45, -10}});
    // The four orientation words are deliberately not zero, so the rotation checks below would
    // notice if they were used. They also keep the element out of the 2D layout: 4 << 20 puts 64
    // in byte 58, while the core of 80 bytes less 60 is 20.
    hold(Builder(Dimension::Three)
             .text({.justification = 14, .lengthMultiplier = 1000, .heightMultiplier = -7,
                    .orientation = {1 << 20, 2 << 20, 3 << 20, 4 << 20},
                    .origin = {-5, -6, -70000}, .characters = "3D!"}));
    const Call* add = translate();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text, "3D!");
    EXPECT_EQ(copySize(), 4);
    const TextDescriptor text = descriptor(add);
    EXPECT_EQ(text.origin.x, -5.0);
    EXPECT_EQ(text.origin.y, -6.0);
    EXPECT_EQ(text.origin.z, -70000.0);
    EXPECT_EQ(text.width, 6.0);
    EXPECT_EQ(text.height, -7 * 6.0 / 1000);
    EXPECT_EQ(text.alignment, VK_ALIGN_LEFT + VK_ALIGN_BOTTOM) << "right, placed left-bottom";
    const auto rotation = callsNamed("vkRotateObject").at(0)->recordAs<VectorRotation>(0);
    EXPECT_EQ(rotation.angles[0], 0.0);
    EXPECT_EQ(rotation.angles[1], 45.0);
    EXPECT_EQ(rotation.angles[2], -10.0) << "a 3D text has no angle of its own";
    EXPECT_EQ(callsNamed("vkRotateObject").at(0)->recordAs<VectorPoint>(2).z, -70000.0);
}

// A multiplier times 6 over 1000 in design units, the fraction kept, in either layout: the
// same element gives the same size in 2D and in 3D.
TEST_F(Texts, SizesAreSixThousandthsOfTheMultiplierInBothLayouts)
{
    // The last row guards against 32-bit arithmetic: INT32_MIN * 6 is -12884901888, far outside
    // int32_t, so the multiplier must be widened before it is multiplied. The zero and one rows
    // show that small sizes are neither rounded away nor raised to a minimum.
    const struct {
        int32_t length, height;
        double width, tall;
    } cases[] = {{1000, 2000, 6.0, 12.0},
                 {149, -149, 0.894, -0.894},
                 {1, 49, 0.006, 0.294},
                 {0, -1, 0.0, -0.006},
                 {INT32_MIN, INT32_MAX, -12884901.888, 12884901.882}};
    for (const Dimension dimension : {Dimension::Two, Dimension::Three}) {
        for (const auto& c : cases) {
            restart();
            hold(Builder(dimension).text({.lengthMultiplier = c.length,
                                          .heightMultiplier = c.height, .characters = "x"}));
            const Call* add = translate();
            ASSERT_NE(add, nullptr);
            const char* layout = dimension == Dimension::Two ? "2D " : "3D ";
            EXPECT_DOUBLE_EQ(descriptor(add).width, c.width) << layout << c.length;
            EXPECT_DOUBLE_EQ(descriptor(add).height, c.tall) << layout << c.height;
        }
    }
}

TEST_F(Texts, TextAngleAddsToTheThirdRotation)
{
    // Stored angle over 360000 gives degrees: 32400000 / 360000 = 90 and -9000000 / 360000 = -25.
    // The drawing's own rotation is left at zero here, so the third angle is the text's alone.
    const struct {
        int32_t rotation;
        double angle;
    } cases[] = {{32400000, 90.0}, {180000, 0.5}, {0, 0.0}, {-9000000, -25.0}, {1, 1.0 / 360000}};
    for (const auto& c : cases) {
        restart();
        hold(Builder().text({.rotation = c.rotation, .characters = "ab"}));
        ASSERT_NE(translate(), nullptr);
        const auto rotation = callsNamed("vkRotateObject").at(0)->recordAs<VectorRotation>(0);
        EXPECT_EQ(rotation.angles[0], 0.0);
        EXPECT_EQ(rotation.angles[1], 0.0);
        EXPECT_DOUBLE_EQ(rotation.angles[2], c.angle) << c.rotation;
        // These two quotients have exact binary values, so no tolerance is accepted for them,
        // whereas 1/360000 can only be approximated.
        if (c.angle == 90.0 || c.angle == 0.5) {
            EXPECT_EQ(rotation.angles[2], c.angle) << c.rotation;
        }
    }
}

// The stored origin is the lower-left corner whatever the justification: every text is
// placed left-bottom on it.
TEST_F(Texts, EveryJustificationStandsLeftBottomOnItsOrigin)
{
    for (int justification : {0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15, 200, 255}) {
        for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
            restart();
            hold(Builder(dimension).text({.justification = static_cast<uint8_t>(justification),
                                          .origin = {70, 80}, .characters = "J"}));
            const Call* add = translate();
            ASSERT_NE(add, nullptr);
            EXPECT_EQ(descriptor(add).alignment, VK_ALIGN_LEFT + VK_ALIGN_BOTTOM) << justification;
            EXPECT_EQ(descriptor(add).origin.x, 70.0) << justification;
            EXPECT_EQ(descriptor(add).origin.y, 80.0) << justification;
        }
    }
}

// Counts 0 and 255, odd counts with their pad byte, in both layouts.
TEST_F(Texts, CharacterCountsAndThePadByte)
{
    const std::string longest(255, 'w');
    // The expected length is the header, 60 bytes in 2D or 76 in 3D, plus the characters rounded
    // up to an even number. So "abc" and "abcd" both give 64, and 255 characters in 3D give 76 +
    // 256 = 332.
    const struct {
        Dimension dimension;
        std::string characters;
        size_t length;
    } cases[] = {
        {Dimension::Two, "", 60},       {Dimension::Two, longest, 316},
        {Dimension::Two, "abc", 64},    {Dimension::Two, "abcd", 64},
        {Dimension::Three, "", 76},     {Dimension::Three, longest, 332},
        {Dimension::Three, "abcde", 82}, {Dimension::Three, "abcdef", 82},
    };
    for (const auto& c : cases) {
        restart();
        hold(Builder(c.dimension).text({.characters = c.characters}));
        // Confirms that the builder really wrote the pad byte; without it the odd counts would not
        // test what they are meant to.
        ASSERT_EQ(element.size(), c.length);
        const Call* add = translate();
        ASSERT_NE(add, nullptr) << c.characters.size();
        // An empty text must still pass a string, which is different from passing none.
        EXPECT_TRUE(add->hasText);
        EXPECT_EQ(add->text, c.characters);
        // The size follows the count byte and not the padded length: 255 characters take 256 bytes
        // with the terminator, and the pad byte is not copied.
        EXPECT_EQ(copySize(), static_cast<intptr_t>(c.characters.size() + 1));
    }
}

TEST_F(Texts, CharactersAreCopiedByteForByte)
{
    // The explicit length keeps the zero in the middle; built from the literal alone, the string
    // would end after "a".
    hold(Builder().text({.characters = std::string("a\0b", 3)}));
    const Call* add = translate();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(copySize(), 4);
    // The recorded text stops at the first zero, so only the allocation size above shows that the
    // count, not a string length, sized the copy.
    EXPECT_EQ(add->text, "a");
}

// A 3D element whose byte 58 happens to equal its core length less 60 is read as 2D: the
// orientation's words become the rotation, the origin and the characters.
// Where the design's dimension is not known (no signature element began the run), the 2D
// layout is tried first.
TEST_F(Texts, TwoDimensionalTestComesFirst)
{
    const int32_t core = 76 + 4;
    // Both layouts fit this element: byte 58 holds 80 - 60 = 20, the 2D count, and byte 74 holds
    // the true 3D count of 4. Only the order of the two tests decides. Read as 2D, the first
    // orientation word is the angle and the next two are the origin.
    hold(Builder(Dimension::Three)
             .text({.lengthMultiplier = 100,
                    .orientation = {180000, 111, 222, (core - 60) << 16},
                    .origin = {1, 2, 3}, .characters = "WXYZ"}));
    ASSERT_EQ(element.size(), static_cast<size_t>(core));
    const Call* add = translate();
    ASSERT_NE(add, nullptr);
    // Twenty bytes from byte 60 on are taken as characters, the 3D origin and "WXYZ" among them,
    // plus the terminator.
    EXPECT_EQ(copySize(), core - 60 + 1);
    const TextDescriptor text = descriptor(add);
    EXPECT_EQ(text.origin.x, 111.0);
    EXPECT_EQ(text.origin.y, 222.0);
    EXPECT_EQ(text.origin.z, 0.0);
    EXPECT_EQ(text.width, 0.6);
    EXPECT_EQ(callsNamed("vkRotateObject").at(0)->recordAs<VectorRotation>(0).angles[2], 0.5);
}

// In a 3D design every text is read in the 3D layout, also one whose bytes at the 2D count
// give it the 2D text's size (as orientations of rotated labels do); in a 2D design every text
// in the 2D layout. Texts of every length, each with such an orientation where one exists.
TEST_F(Texts, EveryLengthIsReadInTheDesignsDimension)
{
    for (const Dimension dimension : {Dimension::Three, Dimension::Two}) {
        const bool is3d = dimension == Dimension::Three;
        Builder file(dimension);
        file.signature();
        std::vector<std::string> characters;
        for (int n = 0; n <= 255; ++n) {
            characters.push_back(std::string(static_cast<size_t>(n), static_cast<char>('A' + n % 26)));
            // The 2D count byte is the high word's low byte of the fourth orientation value.
            const int32_t core3d = 76 + n + (n & 1);
            const int32_t lookalike = core3d - 60 <= 255 ? (core3d - 60) << 16 : 0;
            file.text({.orientation = {1 << 30, 0, 0, lookalike},
                       .origin = {1000 + n, -2000 - n, n},
                       .characters = characters.back()});
        }
        restart();
        ASSERT_EQ(convert(file.endOfDesign()), FLT_SUCCESS);
        const auto adds = objects();
        ASSERT_EQ(adds.size(), 256u) << (is3d ? "3D" : "2D");
        for (int n = 0; n <= 255; ++n) {
            const std::string what = (is3d ? "3D text of " : "2D text of ") + std::to_string(n);
            EXPECT_EQ(adds[n]->text, characters[n]) << what;
            const TextDescriptor text = descriptor(adds[n]);
            EXPECT_EQ(text.origin.x, 1000.0 + n) << what;
            EXPECT_EQ(text.origin.y, -2000.0 - n) << what;
            EXPECT_EQ(text.origin.z, is3d ? n : 0.0) << what;
        }
    }
}

TEST_F(Texts, FontNumberIsIgnored)
{
    std::vector<Bytes> records;
    for (uint8_t font : {0, 1, 127, 255}) {
        restart();
        hold(Builder().text({.font = font, .characters = "F"}));
        const Call* add = translate();
        ASSERT_NE(add, nullptr);
        // A copy, because the recorded call is const and one field has to be blanked before the
        // records can be compared.
        Bytes bytes = add->records.at(0);
        std::memset(&bytes[60], 0, 4);  // the copy's address may differ
        records.push_back(bytes);
    }
    for (const Bytes& bytes : records)
        EXPECT_EQ(bytes, records[0]);
}

TEST_F(Texts, ElementsFittingNeitherLayoutAreSkipped)
{
    // The core length is 32 + 2 * attributeIndex, and less the header it must match the count with
    // its pad. "abcd" with count 10 leaves 4 bytes for 10 characters; an index of (60 + 20 - 32) /
    // 2 = 24 announces 80 bytes where the element has only 62.
    const struct {
        const char* name;
        Builder file;
    } cases[] = {
        {"count larger than the characters", Builder().text({.characters = "abcd", .count = 10})},
        {"count smaller than the characters", Builder().text({.characters = "abcdef", .count = 2})},
        {"3D, count off by two", Builder(Dimension::Three).text({.characters = "ab", .count = 4})},
        {"core announced beyond the element",
         Builder().text({.characters = "ab"}, {.attributeIndex = (60 + 20 - 32) / 2})},
        {"header only", Builder().element(17, {}, {.attributeIndex = (60 - 32) / 2})},
    };
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        // Kept to show that a skipped element is not altered either.
        const Bytes before = element;
        EXPECT_EQ(translate(), nullptr) << c.name;
        // A skip is decided before the first kernel call, and `translate()` has already checked
        // that it counts as success, so one odd element does not end a conversion.
        EXPECT_TRUE(recording::calls().empty()) << c.name;
        EXPECT_EQ(element, before) << c.name;
    }
}

// Through a run: a text whose attribute index announces a 3D core beyond its element finds a
// fitting count only in what the earlier, longer text left in the buffer. It makes no object.
TEST_F(Texts, NoObjectFromWhatAnEarlierElementLeft)
{
    // The second text is not 2D, since its count of 2 differs from 80 - 60 = 20. As 3D it wants 80
    // - 76 = 4 at byte 74, beyond its own 62 bytes, and that is just what the first text left
    // there. The length of the element has to be checked before the count.
    Builder file(Dimension::Three);
    file.signature()
        .text({.characters = "WXYZ"})  // 80 bytes, count 4 at byte 74
        .use(Dimension::Two)
        .text({.characters = "ab"}, {.attributeIndex = (80 - 32) / 2})  // 62 bytes, core 80
        .endOfDesign();
    // This needs a whole run, where one reader takes both elements in turn; `hold()` gives an
    // element storage of its own with nothing left over.
    EXPECT_EQ(convert(file), FLT_SUCCESS);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EQ(objects()[0]->text, "WXYZ");
}

TEST_F(Texts, CallOrder)
{
    hold(Builder().text({.characters = "order"}));
    ASSERT_NE(translate(), nullptr);
    // The copy is made before the layer step, so a failed allocation leaves the drawing untouched.
    // It is freed last, after the calls that use the descriptor.
    EXPECT_EQ(callNames(), (std::vector<std::string>{
                               "vkInitObject", "crtMalloc", "vkAddLayer", "vkSetActiveLayer",
                               "vkAddObject", "vkGetRotation", "vkRotateObject", "crtFree"}));
    const Call* add = objects().at(0);
    const Call* rotate = callsNamed("vkRotateObject").at(0);
    EXPECT_EQ(add->pointer(0), &drawing);
    EXPECT_EQ(add->pointer(1), nullptr);
    // The structure that was initialised is the one handed over, not a second copy.
    EXPECT_EQ(add->pointer(3), callsNamed("vkInitObject").at(0)->pointer(0));
    EXPECT_NE(add->pointer(4), nullptr);
    EXPECT_EQ(rotate->pointer(0), &drawing);
    // The reference filled in by `vkAddObject` is what `vkRotateObject` turns, so the object must
    // be added first.
    EXPECT_EQ(rotate->pointer(2), add->pointer(4));
    // One rotation structure serves both calls: the drawing's angles are read into it and the text
    // angle is added in place.
    EXPECT_EQ(rotate->pointer(1), callsNamed("vkGetRotation").at(0)->pointer(1));
    // The centre points into the descriptor itself, so the descriptor has to stay alive and its
    // origin unchanged until the rotation is done.
    EXPECT_EQ(rotate->pointer(3),
              static_cast<const uint8_t*>(add->pointer(3)) + offsetof(TextDescriptor, origin));
    EXPECT_EQ(callsNamed("crtFree").at(0)->pointer(0),
              reinterpret_cast<const void*>(callsNamed("crtMalloc").at(0)->result));
}

// The result is the OR of the three kernel results; all three calls are made and the copy is
// freed whatever they return (the ledger checks the C allocator too).
TEST_F(Texts, KernelResultsAreCombined)
{
    // A successful call contributes 1, so an even code comes back one higher: -2 | 1 = -1, -14 | 1
    // = -13 and -202 | 1 = -201. Odd codes such as -7 and -9 already have that bit and come back
    // unchanged.
    const struct {
        const char* failing;
        int32_t code, result;
    } cases[] = {
        {"vkAddObject", -2, -1},  {"vkGetRotation", -14, -13}, {"vkRotateObject", -7, -7},
        {"vkAddObject", -9, -9},  {"vkRotateObject", -202, -201},
    };
    for (const auto& c : cases) {
        restart();
        recording::failCall(c.failing, c.code);
        hold(Builder().text({.characters = "or"}));
        EXPECT_EQ(dgnAddText(&state), c.result) << c.failing << " " << c.code;
        // Each count is 1 even when an earlier call failed: a failed `vkAddObject` does not keep
        // the rotation from being read and applied.
        EXPECT_EQ(countOf("vkAddObject"), 1u);
        EXPECT_EQ(countOf("vkGetRotation"), 1u);
        EXPECT_EQ(countOf("vkRotateObject"), 1u);
        EXPECT_EQ(countOf("crtFree"), 1u);
        recording::expectClean(c.failing);
    }
}

// Covers the two early exits, in contrast to the three combined calls, which run to the end
// whatever fails. Once the copy exists, leaving early must still free it.
TEST_F(Texts, CopyIsFreedOnEveryPath)
{
    // The layer step fails: its code, no object, the copy freed.
    recording::failCall("vkAddLayer", -203);
    hold(Builder().text({.characters = "layer"}));
    EXPECT_EQ(translate(-203), nullptr);
    EXPECT_EQ(countOf("crtFree"), 1u);
    recording::expectClean("layer failure");

    // The copy cannot be had: no layer, no object.
    restart();
    recording::failCrtMalloc(1);
    hold(Builder().text({.characters = "memory"}));
    EXPECT_EQ(translate(FLT_ERR_NO_MEMORY), nullptr);
    // The log ends at the failed allocation: there is no `crtFree`, as there is nothing to free,
    // and the layer calls are not reached.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"vkInitObject", "crtMalloc"}));
}

}  // namespace
