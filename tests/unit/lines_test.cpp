// Line elements (type 3) into line objects.
#include <cmath>
#include <optional>

#include "dgn/bytes.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Body;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Header;
using recording::callNames;
using recording::callsNamed;
using recording::countOf;

namespace {

class Lines : public TranslatorTest {
protected:
    // Translates the element and returns the line added, if one was.
    std::optional<LineDescriptor> translate()
    {
        const int32_t result = dgnAddLine(&state);
        EXPECT_EQ(result, FLT_SUCCESS);
        const auto added = objects();
        if (added.empty())
            return std::nullopt;
        EXPECT_EQ(added.size(), 1u);
        return translator_test::added<LineDescriptor>(added[0]);
    }
};

// Which layout the core length selects: 2D reads the end point at 44, 3D at 48 and keeps z.
TEST_F(Lines, CoreLengthSelectsTheLayout)
{
    const Bytes linkage(8, 0xEE);
    Body body3d;
    body3d.int32(10).int32(20).int32(30).int32(40).int32(50).int32(60);
    const struct {
        const char* name;
        Builder file;
        std::optional<bool> is3d;  // none: skipped
        double endX = 40;
    } cases[] = {
        {"24 words to follow", Builder().line({10, 20}, {40, 50}), false},
        {"28 words to follow", Builder(Dimension::Three).line({10, 20, 30}, {40, 50, 60}), true},
        {"26 words to follow", Builder().element(3, Bytes(20, 0)), std::nullopt},
        {"attribute index 10", Builder().line({10, 20}, {40, 50}, {.linkage = linkage}), false},
        {"attribute index 14",
         Builder(Dimension::Three).line({10, 20, 30}, {40, 50, 60}, {.linkage = linkage}), true},
        // The attribute index wins over the whole length: a 3D body read as 2D.
        {"3D body, attribute index 10", Builder().element(3, body3d.data(), {.attributeIndex = 10}),
         false, 30},
        {"attribute index 12", Builder().line({10, 20}, {40, 50}, {.attributeIndex = 12}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        const auto line = translate();
        ASSERT_EQ(line.has_value(), c.is3d.has_value()) << c.name;
        if (!line)
            continue;
        EXPECT_EQ(line->start.x, 10.0) << c.name;
        EXPECT_EQ(line->start.y, 20.0) << c.name;
        if (*c.is3d) {
            EXPECT_EQ(line->start.z, 30.0) << c.name;
            EXPECT_EQ(line->end.x, 40.0) << c.name;
            EXPECT_EQ(line->end.z, 60.0) << c.name;
        } else {
            EXPECT_EQ(line->start.z, 0.0) << c.name;
            EXPECT_EQ(line->end.x, c.endX) << c.name;
            EXPECT_EQ(line->end.z, 0.0) << c.name;
        }
    }
}

// Elements too short for the layout their core length names: no object, and no read beyond
// the element (the element's storage is exactly its length).
TEST_F(Lines, ElementShorterThanItsLayoutIsSkipped)
{
    const struct {
        const char* name;
        Builder file;
    } cases[] = {
        {"2D core, one point", Builder().element(3, Body().int32(1).int32(2).data(), {.attributeIndex = 10})},
        {"3D core, 2D points", Builder().line({1, 2}, {3, 4}, {.attributeIndex = 14})},
        {"header only, attributes flagged", Builder().element(3, {}, {.attributeIndex = 10})},
    };
    for (const auto& c : cases) {
        restart();
        hold(c.file);
        EXPECT_EQ(dgnAddLine(&state), FLT_SUCCESS) << c.name;
        EXPECT_TRUE(recording::calls().empty()) << c.name;
    }
    // Shorter than the header itself: the words at 30 to 35 are not there to read.
    Bytes stub = lastElement(Builder().line({1, 2}, {3, 4}, {.attributeIndex = 10}));
    stub.resize(30);
    hold(stub);
    EXPECT_EQ(dgnAddLine(&state), FLT_SUCCESS);
    EXPECT_TRUE(recording::calls().empty());

    // Through a run: what the earlier, longer element left in the buffer makes no line.
    restart();
    Builder file;
    file.signature()
        .line({1, 2}, {3, 4})
        .element(3, Body().int32(7).int32(8).data(), {.attributeIndex = 10})
        .endOfDesign();
    EXPECT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddObject"), 1u);
}

TEST_F(Lines, CoordinatesAreTheStoredIntegers)
{
    Body body;
    body.bytes({0x01, 0x00, 0x70, 0x11, 0xFF, 0xFF, 0xFB, 0xFF})  // 70000, -5
        .int32(INT32_MIN)
        .int32(INT32_MAX);
    hold(Builder().element(3, body.data()));
    const auto line = translate();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->start.x, 70000.0);
    EXPECT_EQ(line->start.y, -5.0);
    EXPECT_EQ(line->end.x, -2147483648.0);
    EXPECT_EQ(line->end.y, 2147483647.0);
    for (double z : {line->start.z, line->end.z}) {
        EXPECT_EQ(z, 0.0);
        EXPECT_FALSE(std::signbit(z));
    }
    // Converted in place: the buffer now holds host integers.
    EXPECT_EQ(dgnGetI32(&element[36]), 70000);
    EXPECT_EQ(dgnGetI32(&element[48]), INT32_MAX);
}

TEST_F(Lines, ThreeDimensionalLineKeepsItsZ)
{
    Body body;
    body.int32(5).int32(6).bytes({0, 0, 0, 0})
        .int32(7).int32(8).bytes({0xFF, 0xFF, 0xFF, 0xFF});  // z 0 and -1
    hold(Builder().element(3, body.data()));
    auto line = translate();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->start.z, 0.0);
    EXPECT_EQ(line->end.x, 7.0);
    EXPECT_EQ(line->end.z, -1.0);

    restart();
    hold(Builder(Dimension::Three).line({5, 6, 1}, {7, 8, -1}));
    line = translate();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->start.z, 1.0);
    EXPECT_EQ(line->end.z, -1.0);
}

TEST_F(Lines, PropertiesBit15DrawsNothing)
{
    for (uint16_t properties : {0x8000, 0xF7FF}) {
        restart();
        hold(Builder().line({0, 0}, {1, 1}, {.properties = properties}));
        EXPECT_EQ(dgnAddLine(&state), FLT_SUCCESS);
        EXPECT_TRUE(recording::calls().empty()) << std::hex << properties;
    }
    // The other bits, bit 11 aside, do not matter.
    restart();
    hold(Builder().line({0, 0}, {1, 1}, {.properties = 0x7700}));
    EXPECT_TRUE(translate());
}

TEST_F(Lines, DescriptorAndCallOrder)
{
    hold(Builder().line({0, 0}, {100, 50}, {.symbology = {.style = 1, .weight = 7, .colour = 3}}));
    ASSERT_TRUE(translate());

    EXPECT_EQ(callNames(), (std::vector<std::string>{"vkInitObject", "vkAddLayer",
                                                     "vkSetActiveLayer", "vkAddObject"}));
    const Call* init = callsNamed("vkInitObject").at(0);
    const Call* add = objects().at(0);
    EXPECT_EQ(add->pointer(0), &drawing);
    EXPECT_EQ(add->pointer(1), nullptr);
    EXPECT_EQ(add->arg(2), VK_OBJECT_LINE);
    EXPECT_EQ(add->pointer(3), init->pointer(0));
    EXPECT_EQ(add->pointer(4), nullptr);

    const Bytes& bytes = add->records.at(0);
    EXPECT_TRUE(recording::initHeaderIntact(bytes));
    const auto line = added<LineDescriptor>(add);
    EXPECT_EQ(line.header.size, 108);
    EXPECT_EQ(line.header.type, 2);
    EXPECT_EQ(line.pen.size, 20);
    EXPECT_EQ(line.pen.style, VK_PEN_DOT);
    EXPECT_EQ(line.pen.width, 1);
    EXPECT_EQ(line.pen.flags, 1);
    EXPECT_EQ(line.pen.colour, 0x0000FFu);

    // The second line of the run makes no layer calls.
    recording::reset();  // the log only: the layer stays made
    hold(Builder().line({0, 0}, {1, 1}));
    ASSERT_TRUE(translate());
    EXPECT_EQ(callNames(), (std::vector<std::string>{"vkInitObject", "vkAddObject"}));
}

TEST_F(Lines, KernelFailuresArePassedOn)
{
    for (const char* failing : {"vkAddLayer", "vkSetActiveLayer", "vkAddObject"}) {
        restart();
        recording::failCall(failing, -201);
        hold(Builder().line({0, 0}, {1, 1}));
        EXPECT_EQ(dgnAddLine(&state), -201) << failing;
        const bool added = std::string(failing) == "vkAddObject";
        EXPECT_EQ(countOf("vkAddObject"), added ? 1u : 0u) << failing;
    }
}

}  // namespace
