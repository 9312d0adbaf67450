// A layer per level, when the drawing's host asks for it in the handle: the layer calls a run
// makes, the names and descriptors of its layers, and which level each object goes to.
#include <string>
#include <vector>

#include "elements/layer.h"
#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Header;
using recording::calls;
using recording::countOf;

namespace {

class Levels : public TranslatorTest {
protected:
    void SetUp() override
    {
        TranslatorTest::SetUp();
        drawing.layerRule = VK_LAYERS_BY_LEVEL;
    }

    // The run's layer calls and objects in order: "add NAME" for vkAddLayer, "activate ID",
    // "object". The recording kernel hands out layer ids 1, 2, 3 ... in the order of the adds.
    static std::vector<std::string> layerEvents()
    {
        std::vector<std::string> events;
        for (const Call& call : calls()) {
            if (call.name == "vkAddLayer") {
                events.push_back("add " + std::string(call.recordAs<LayerDescriptor>(0).name));
            } else if (call.name == "vkSetActiveLayer") {
                events.push_back("activate " +
                                 std::to_string(call.recordAs<VectorLayerRef>(0).id));
            } else if (call.name == "vkAddObject") {
                EXPECT_EQ(call.pointer(1), nullptr) << "objects go to the active layer";
                events.push_back("object");
            }
        }
        return events;
    }
};

// The descriptor as bytes: size 57, the name, 1 at offset 45, every other byte 0.
Bytes layerDescriptor(const std::string& name)
{
    Bytes bytes(57, 0);
    bytes[0] = 57;
    for (size_t i = 0; i < name.size(); ++i)
        bytes[4 + i] = static_cast<uint8_t>(name[i]);
    bytes[45] = 1;
    return bytes;
}

TEST_F(Levels, EachLevelGetsOneLayerMadeActiveWhenTheLevelChanges)
{
    Builder file;
    file.signature()
        .line({0, 0}, {1, 1}, {.level = 5})
        .lineString({{0, 0}, {1, 1}, {2, 0}}, {.level = 5})
        .text({.characters = "T"}, {.level = 63})
        .line({0, 0}, {2, 2}, {.level = 5})
        .ellipse({.primary = 2, .secondary = 1}, {.level = 0})
        .arc({.sweep = 9000000, .primary = 2, .secondary = 2}, {.level = 63})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_EQ(layerEvents(), (std::vector<std::string>{
                                 "add level 5", "activate 1", "object", "object",
                                 "add level 63", "activate 2", "object",
                                 "activate 1", "object",
                                 "add level 0", "activate 3", "object",
                                 "activate 2", "object"}));
    const auto adds = recording::callsNamed("vkAddLayer");
    ASSERT_EQ(adds.size(), 3u);
    EXPECT_EQ(adds[0]->records.at(0), layerDescriptor("level 5"));
    EXPECT_EQ(adds[1]->records.at(0), layerDescriptor("level 63"));
    EXPECT_EQ(adds[2]->records.at(0), layerDescriptor("level 0"));
    for (const Call* add : adds) {
        EXPECT_EQ(add->pointer(0), &drawing);
        EXPECT_EQ(add->arg(3), 0);
    }

    // A second run into the same drawing makes layers of its own.
    recording::reset();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_EQ(countOf("vkAddLayer"), 3u);
}

// Only the exact request changes anything: a handle whose bytes there hold something else
// (another kernel's, or a stray flag) keeps the one layer "0".
TEST_F(Levels, AnyOtherValueOfTheHandleFieldKeepsTheOneLayer)
{
    for (uint32_t rule : {0u, 1u, 0xFFFFFFFFu, VK_LAYERS_BY_LEVEL ^ 1u, 0x4C45564Cu}) {
        restart();
        drawing.layerRule = rule;
        Builder file;
        file.signature()
            .line({0, 0}, {1, 1}, {.level = 5})
            .line({0, 0}, {1, 2}, {.level = 9})
            .endOfDesign();
        ASSERT_EQ(convert(file), FLT_SUCCESS);
        EXPECT_EQ(layerEvents(), (std::vector<std::string>{"add 0", "activate 1", "object",
                                                           "object"}))
            << std::hex << rule;
    }
}

// A placement's parts go to the placement's level, whatever levels the definition stores
// (real designs keep their symbols' parts on one level of their own).
TEST_F(Levels, APlacementsPartsGoToThePlacementsLevel)
{
    Builder parts;
    parts.line({0, 0}, {10, 0}, {.level = 63}).ellipse({.primary = 4, .secondary = 2}, {.level = 7});
    Builder file;
    file.signature()
        .sharedCellDefinition({.name = "TREE"}, parts, {}, {.level = 63})
        .sharedCell({.name = "TREE", .origin = {100, 100}}, {.level = 21})
        .line({0, 0}, {1, 1}, {.level = 63})
        .sharedCell({.name = "TREE", .origin = {200, 100}}, {.level = 21})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_EQ(layerEvents(), (std::vector<std::string>{
                                 "add level 21", "activate 1", "object", "object",
                                 "add level 63", "activate 2", "object",
                                 "activate 1", "object", "object"}));
}

TEST_F(Levels, AFailingLayerCallEndsTheRunWithItsCode)
{
    // The second level's layer call fails: the first level's object stays, no more are added.
    for (const char* failing : {"vkAddLayer", "vkSetActiveLayer"}) {
        restart();
        recording::failCall(failing, -203, 2);
        Builder file;
        file.signature()
            .line({0, 0}, {1, 1}, {.level = 2})
            .line({0, 0}, {2, 2}, {.level = 3})
            .line({0, 0}, {3, 3}, {.level = 3})
            .endOfDesign();
        EXPECT_EQ(convert(file), -203) << failing;
        EXPECT_EQ(countOf("vkAddObject"), 1u) << failing;
        EXPECT_EQ(countOf("vkSetTranslation"), 0u) << failing;
    }
}

TEST_F(Levels, NoLayerForADesignWithoutObjects)
{
    Builder file;
    file.signature()
        .colourTable({})
        .line({0, 0}, {1, 1}, Header{.level = 4, .deleted = true})
        .lineString({{0, 0}}, {.level = 4})
        .endOfDesign();
    ASSERT_EQ(convert(file), FLT_SUCCESS);
    EXPECT_TRUE(layerEvents().empty());
}

}  // namespace
