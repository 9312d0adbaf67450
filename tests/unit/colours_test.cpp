// The colour table (the default one and one loaded from the design) and the pens and brushes
// made from an element's symbology and properties.
#include "dgn/colours.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::ColourTriplets;
using dgnbuild::Header;
using dgnbuild::Rgb;

namespace {

class Colours : public TranslatorTest {
protected:
    void loadTable(const ColourTriplets& triplets)
    {
        Builder file;
        file.colourTable(triplets);
        hold(file);
        ASSERT_EQ(dgnLoadColourTable(&state), 1);
    }
};

TEST_F(Colours, DefaultTable)
{
    const struct {
        int index;
        uint32_t colour;
    } cases[] = {
        // Spot checks of the format's standard table as GDAL reads it (#rrggbb there).
        {0, 0xFFFFFF},   // white, a colour of its own
        {1, 0xFF0000},   {2, 0x00FF00}, {3, 0x0000FF}, {4, 0x00FFFF},  {5, 0xFF00FF},
        {6, 0x007FFF},   // orange
        {7, 0xFFFF00},   {8, 0x404040}, {9, 0xC0C0C0}, {10, 0x6000FE}, {13, 0xA00080},
        {22, 0x007AF0},  {128, 0x878787}, {214, 0x003E3C}, {254, 0xC0C0C0}, {255, 0x64001C},
        {-1, 0xFF0000}, {256, 0xFF0000},  // outside the table: as 1
    };
    for (const auto& c : cases)
        EXPECT_EQ(dgnColourOf(&state, c.index), c.colour) << "index " << c.index;
}

TEST_F(Colours, LoadedTableReplacesEveryEntry)
{
    ColourTriplets triplets{};
    for (int i = 0; i < 256; ++i)
        triplets[i] = Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i ^ 0x55)};
    triplets[5] = Rgb{10, 20, 30};
    loadTable(triplets);

    EXPECT_EQ(dgnColourOf(&state, 5), 0x1E140Au);
    for (int i = 0; i < 256; ++i) {
        const Rgb& rgb = triplets[i];
        EXPECT_EQ(dgnColourOf(&state, i),
                  static_cast<uint32_t>(rgb.blue << 16 | rgb.green << 8 | rgb.red))
            << "index " << i;
        EXPECT_EQ(state.colours.entries[i][3], 0) << "index " << i;
    }
}

// Where each colour lies in the element: colour 255, also the background, in the first triplet
// (bytes 38-40), colours 0 to 254 from byte 41.
TEST_F(Colours, TableElementStoresColour255FirstThenColoursFrom0)
{
    Bytes body(770, 0);  // from byte 36 to byte 805
    const auto put = [&](int at, uint8_t red, uint8_t green, uint8_t blue) {
        body[at - 36] = red;
        body[at - 35] = green;
        body[at - 34] = blue;
    };
    put(38, 1, 2, 3);     // colour 255 and the background
    put(41, 4, 5, 6);     // colour 0
    put(44, 7, 8, 9);     // colour 1
    put(41 + 3 * 17, 0, 120, 255);
    put(803, 10, 11, 12); // colour 254
    Builder file;
    file.element(dgnbuild::kColourTable, body);
    hold(file);
    ASSERT_EQ(dgnLoadColourTable(&state), 1);

    EXPECT_EQ(dgnColourOf(&state, 255), 0x030201u);
    EXPECT_EQ(dgnColourOf(&state, 1), 0x090807u);
    EXPECT_EQ(dgnColourOf(&state, 0), 0x060504u) << "colour 0 is its own";
    EXPECT_EQ(dgnColourOf(&state, 17), 0xFF7800u);
    EXPECT_EQ(dgnColourOf(&state, 254), 0x0C0B0Au);
}

// Entry 1 becomes black only when it equals the background in all three components.
TEST_F(Colours, ForegroundEqualToTheBackgroundTurnsBlack)
{
    const struct {
        Rgb background, first;
        uint32_t colour;
    } cases[] = {
        {{255, 255, 255}, {255, 255, 255}, 0x000000},
        {{0, 0, 0}, {0, 0, 0}, 0x000000},
        {{7, 8, 9}, {7, 8, 9}, 0x000000},
        {{7, 8, 9}, {6, 8, 9}, 0x090806},
        {{7, 8, 9}, {7, 7, 9}, 0x090707},
        {{7, 8, 9}, {7, 8, 10}, 0x0A0807},
    };
    for (const auto& c : cases) {
        ColourTriplets triplets{};
        triplets[dgnbuild::kBackgroundColour] = c.background;
        triplets[0] = c.background;  // only entry 1 is compared
        triplets[1] = c.first;
        triplets[2] = c.background;
        loadTable(triplets);
        EXPECT_EQ(dgnColourOf(&state, 1), c.colour);
        EXPECT_EQ(dgnColourOf(&state, 0), dgnColourOf(&state, 2));
        EXPECT_EQ(dgnColourOf(&state, 2),
                  static_cast<uint32_t>(c.background.blue << 16 | c.background.green << 8 |
                                        c.background.red));
    }
}

// Each colour table in a design replaces the whole table for the elements after it; a type 5
// element on another level is no colour table.
TEST_F(Colours, TablesInADesignAffectOnlyLaterElements)
{
    ColourTriplets first{}, second{};
    first[5] = Rgb{1, 2, 3};
    second[5] = Rgb{4, 5, 6};
    second[9] = Rgb{7, 8, 9};
    ColourTriplets ignored{};
    ignored[5] = Rgb{0xEE, 0xEE, 0xEE};
    const Header colour5{.symbology = {.colour = 5}};
    const Header colour9{.symbology = {.colour = 9}};

    Builder file;
    file.signature()
        .line({0, 0}, {1, 1}, colour5)
        .colourTable(first)
        .line({0, 0}, {1, 1}, colour5)
        .line({0, 0}, {1, 1}, colour9)
        .colourTable(second)
        .colourTable(ignored, Header{.level = 0})
        .colourTable(ignored, Header{.level = 2})
        .colourTable(ignored, Header{.level = 63})
        .line({0, 0}, {1, 1}, colour5)
        .line({0, 0}, {1, 1}, colour9)
        .endOfDesign();
    ASSERT_EQ(convert(file), 1);

    const auto lines = objects();
    ASSERT_EQ(lines.size(), 5u);
    const uint32_t expected[] = {0xFF00FF, 0x030201, 0x000000, 0x060504, 0x090807};
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(added<LineDescriptor>(lines[i]).pen.colour, expected[i]) << "line " << i;
}

TEST_F(Colours, PenFromSymbology)
{
    const struct {
        uint16_t symbology;
        int32_t style, width;
        uint32_t colour;
    } cases[] = {
        {0x0000, VK_PEN_SOLID, 0, 0xFFFFFF},  // colour 0: white, not colour 1's blue
        {0x0100, VK_PEN_SOLID, 0, 0xFF0000},
        {0x0339, VK_PEN_DOT, 1, 0x0000FF},  // colour 3, weight 7, style 1
        // Every line style.
        {0x0200, VK_PEN_SOLID, 0, 0x00FF00},
        {0x0201, VK_PEN_DOT, 0, 0x00FF00},
        {0x0202, VK_PEN_DASH, 0, 0x00FF00},
        {0x0203, VK_PEN_DASH, 0, 0x00FF00},
        {0x0204, VK_PEN_DASHDOT, 0, 0x00FF00},
        {0x0205, VK_PEN_DASH, 0, 0x00FF00},
        {0x0206, VK_PEN_DASHDOTDOT, 0, 0x00FF00},
        {0x0207, VK_PEN_DASHDOT, 0, 0x00FF00},
        // Weights 6, 7 and 31 (0 above).
        {6 << 3, VK_PEN_SOLID, 0, 0xFFFFFF},
        {7 << 3, VK_PEN_SOLID, 1, 0xFFFFFF},
        {31 << 3 | 0x0900, VK_PEN_SOLID, 25, 0xC0C0C0},
        {0xFFFF, VK_PEN_DASHDOT, 25, 0x64001C},
    };
    for (const auto& c : cases) {
        VectorPen pen;
        std::memset(&pen, 0xCC, sizeof pen);
        dgnMakePen(&state, c.symbology, &pen);
        EXPECT_EQ(pen.size, 20) << std::hex << c.symbology;
        EXPECT_EQ(pen.style, c.style) << std::hex << c.symbology;
        EXPECT_EQ(pen.width, c.width) << std::hex << c.symbology;
        EXPECT_EQ(pen.flags, 1) << std::hex << c.symbology;
        EXPECT_EQ(pen.colour, c.colour) << std::hex << c.symbology;
    }
}

// A brush is solid only in the colour of a shape-fill linkage found by walking the linkages
// after the core; the hole bit and the element's own colour play no part.
TEST_F(Colours, BrushFromTheShapeFillLinkage)
{
    const Bytes fill3 = dgnbuild::shapeFill(3);
    const Bytes database = {0x00, 0x00, 7, 0, 0x65, 0, 0, 1};
    const Bytes database80 = {0x00, 0x80, 7, 0, 0x65, 0, 0, 1};
    const Bytes otherUser = {0x07, 0x10, 0x71, 0x19, 0x81, 0x0f, 0x07, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    // A user linkage of another type with a colour of its own where a fill's colour would be.
    const Bytes otherUserColour2 = {0x07, 0x10, 0x71, 0x19, 0x81, 0x0f, 0x07, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    const Bytes shortFill = {0x03, 0x10, 0x41, 0x00, 0, 0, 0, 0};  // ends before byte 8
    const Bytes notALinkage = {0x07, 0x00, 0x41, 0x00, 0, 0, 0, 0};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct {
        const char* name;
        uint16_t properties;
        Bytes linkage;
        size_t cut;  // bytes taken off the element's end
        int32_t style;
        uint32_t colour;
    } cases[] = {
        {"no linkage", 0x0000, {}, 0, VK_BRUSH_HOLLOW, 0},
        {"no linkage, hole", 0x8000, {}, 0, VK_BRUSH_HOLLOW, 0},
        {"fill", 0x0000, fill3, 0, VK_BRUSH_SOLID, 0x0000FF},
        {"fill, hole", 0x8000, fill3, 0, VK_BRUSH_SOLID, 0x0000FF},
        {"fill colour 0 is its own", 0x0000, dgnbuild::shapeFill(0), 0, VK_BRUSH_SOLID, 0xFFFFFF},
        {"after a database linkage", 0x0000, join({database, fill3}), 0, VK_BRUSH_SOLID, 0x0000FF},
        {"after one that begins 00 80", 0x0000, join({database80, fill3}), 0, VK_BRUSH_SOLID,
         0x0000FF},
        {"after another user linkage", 0x0000, join({otherUser, database, fill3}), 0,
         VK_BRUSH_SOLID, 0x0000FF},
        {"the first fill counts", 0x0000, join({fill3, dgnbuild::shapeFill(2)}), 0,
         VK_BRUSH_SOLID, 0x0000FF},
        {"after a user linkage of another colour", 0x0000, join({otherUserColour2, fill3}), 0,
         VK_BRUSH_SOLID, 0x0000FF},
        {"only a user linkage of another type", 0x0000, otherUserColour2, 0, VK_BRUSH_HOLLOW, 0},
        {"after a word that ends the list", 0x0000, join({notALinkage, fill3}), 0,
         VK_BRUSH_HOLLOW, 0},
        {"a fill too short to hold its colour", 0x0000, shortFill, 0, VK_BRUSH_HOLLOW, 0},
        {"cut off by the element's end", 0x0000, fill3, 6, VK_BRUSH_HOLLOW, 0},
        {"cut off by one word, its colour still inside", 0x0000, fill3, 2, VK_BRUSH_HOLLOW, 0},
        {"after a linkage cut off", 0x0000, join({fill3, database}), 2, VK_BRUSH_SOLID, 0x0000FF},
        {"cut off after a database linkage", 0x0000, join({database, fill3}), 4, VK_BRUSH_HOLLOW,
         0},
    };
    for (const auto& c : cases) {
        Builder file;
        file.shape({{0, 0}, {1, 0}, {1, 1}, {0, 0}},
                   Header{.properties = c.properties, .symbology = {.colour = 9},
                          .linkage = c.linkage});
        Bytes bytes = lastElement(file);
        bytes.resize(bytes.size() - c.cut);  // held exactly: no byte beyond it can be read
        hold(bytes);
        VectorBrush brush;
        std::memset(&brush, 0xCC, sizeof brush);
        dgnMakeBrush(&state, &brush);
        EXPECT_EQ(brush.size, 16) << c.name;
        EXPECT_EQ(brush.style, c.style) << c.name;
        EXPECT_EQ(brush.colour, c.colour) << c.name;
        EXPECT_EQ(brush.hatch, 0) << c.name;
    }
}

}  // namespace
