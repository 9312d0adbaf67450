// The facts a listening host hears of each object's element (VectorHandle::elementSink): one
// note right after each object added, in order, with the element's type and symbology and the
// cell placed; without the request, not a single call or byte differs.
#include <string>
#include <vector>

#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::Header;
using dgnbuild::Symbology;

namespace {

struct Heard {
    int32_t size;
    int32_t type;
    int32_t colour;
    int32_t weight;
    int32_t style;
    std::string cell;
    size_t objectsBefore;  // vkAddObject calls recorded when the note came
};

void KERNEL_CALL listen(void* context, const VectorElementFacts* facts)
{
    static_cast<std::vector<Heard>*>(context)->push_back(
        {facts->size, facts->elementType, facts->colour, facts->weight, facts->lineStyle,
         std::string(facts->cell), recording::countOf("vkAddObject")});
}

Header symbology(int colour, int weight, int style)
{
    return {.symbology = Symbology{.style = style, .weight = weight, .colour = colour}};
}

class ElementFacts : public TranslatorTest {
protected:
    std::vector<Heard> heard;
    VectorElementSink sink{&listen, &heard};

    void listenTo(VectorHandle& handle)
    {
        handle.elementSinkTag = VK_ELEMENT_SINK_TAG;
        handle.elementSink = &sink;
    }

    // One of every element family, each with a symbology of its own, then a placement of a
    // cell that places another.
    static Builder design(Dimension dimension)
    {
        Builder inner(dimension);
        inner.line({0, 0}, {3, 0}, symbology(9, 2, 4));
        Builder parts(dimension);
        parts.line({0, 0}, {10, 0}, symbology(7, 1, 0))
            .sharedCell({.name = "INNER"}, symbology(1, 0, 0))
            .text({.lengthMultiplier = 1000, .heightMultiplier = 1000, .characters = "P"},
                  symbology(6, 0, 3));
        Builder file(dimension);
        file.signature()
            .line({0, 0}, {100, 0}, symbology(3, 7, 1))
            .lineString({{0, 0}, {5, 5}, {10, 0}}, symbology(4, 31, 7))
            .shape({{0, 0}, {5, 0}, {5, 5}, {0, 0}}, symbology(255, 0, 2))
            .curve({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}, symbology(5, 3, 6))
            .ellipse({.primary = 4, .secondary = 2, .rotation = 9000000, .centre = {10, 0}},
                     symbology(2, 8, 5))
            .arc({.start = 0, .sweep = 9000000, .primary = 5, .secondary = 5}, symbology(0, 0, 0))
            .text({.lengthMultiplier = 1000, .heightMultiplier = 1000, .characters = "T"},
                  symbology(12, 4, 0))
            .sharedCellDefinition({.name = "INNER"}, inner)
            .sharedCellDefinition({.name = "OUTER"}, parts)
            .sharedCell({.name = "OUTER", .origin = {50, 50}}, symbology(1, 0, 0))
            .endOfDesign();
        return file;
    }
};

TEST_F(ElementFacts, EachObjectIsToldItsElementRightAfterItIsAdded)
{
    struct Expected {
        int32_t type, colour, weight, style;
        const char* cell;
    };
    const std::vector<Expected> expected = {
        {3, 3, 7, 1, ""},      {4, 4, 31, 7, ""},     {6, 255, 0, 2, ""},  {11, 5, 3, 6, ""},
        {15, 2, 8, 5, ""},     {16, 0, 0, 0, ""},     {17, 12, 4, 0, ""},
        // The placed parts keep their own symbology and name the cell the design places,
        // the nested line too.
        {3, 7, 1, 0, "OUTER"}, {3, 9, 2, 4, "OUTER"}, {17, 6, 0, 3, "OUTER"},
    };
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        restart();
        heard.clear();
        listenTo(drawing);
        ASSERT_EQ(convert(design(dimension)), FLT_SUCCESS);
        ASSERT_EQ(objects().size(), expected.size());
        ASSERT_EQ(heard.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("object " + std::to_string(i));
            EXPECT_EQ(heard[i].size, static_cast<int32_t>(sizeof(VectorElementFacts)));
            EXPECT_EQ(heard[i].type, expected[i].type);
            EXPECT_EQ(heard[i].colour, expected[i].colour);
            EXPECT_EQ(heard[i].weight, expected[i].weight);
            EXPECT_EQ(heard[i].style, expected[i].style);
            EXPECT_EQ(heard[i].cell, expected[i].cell);
            EXPECT_EQ(heard[i].objectsBefore, i + 1) << "told right after its own vkAddObject";
        }
    }
}

// An object the kernel refuses is not told: the notes stay one for each object the drawing
// holds, so that a host pairs them in order.
TEST_F(ElementFacts, ARefusedObjectIsNotTold)
{
    for (int refused : {1, 5, 7, 9}) {
        restart();
        heard.clear();
        listenTo(drawing);
        recording::failCall("vkAddObject", VK_ERR_BAD_RECORD, refused);
        EXPECT_LT(convert(design(Dimension::Two)), 0);
        EXPECT_EQ(heard.size(), static_cast<size_t>(refused - 1)) << "refused object " << refused;
    }
}

// What a run's calls were, apart from the addresses they passed and allocations returned (a
// point buffer, a text's copy), which differ from run to run.
std::vector<std::string> callsSeen()
{
    std::vector<std::string> seen;
    for (const Call& call : recording::calls()) {
        const bool address = call.name == "ikAlloc" || call.name == "crtMalloc";
        std::string line = call.name + " -> " + (address ? "" : std::to_string(call.result)) +
                           " " + call.text;
        for (const VectorPoint& point : call.points)
            line += " " + std::to_string(point.x) + "," + std::to_string(point.y) + "," +
                    std::to_string(point.z);
        seen.push_back(line);
    }
    return seen;
}

// Without the tag, the sink is never followed and the calls are those of a host that never
// heard of it; listening changes no call either.
TEST_F(ElementFacts, WithoutTheTagNothingChanges)
{
    const Builder file = design(Dimension::Three);
    restart();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    const std::vector<std::string> plain = callsSeen();
    ASSERT_GT(plain.size(), 10u);

    for (uint32_t tag : {0u, VK_ELEMENT_SINK_TAG ^ 1u, VK_ELEMENT_SINK_TAG}) {
        restart();
        heard.clear();
        drawing.elementSinkTag = tag;
        drawing.elementSink = &sink;
        ASSERT_EQ(convert(file), FLT_SUCCESS);
        EXPECT_EQ(heard.empty(), tag != VK_ELEMENT_SINK_TAG) << std::hex << tag;
        EXPECT_EQ(callsSeen(), plain) << std::hex << tag;
    }
}

}  // namespace
