#include "dgn/colours.h"

#include "dgn/linkages.h"
#include "dgn/reader.h"
#include "dgn/state.h"
#include "interface/results.h"

// Blue, green, red, 0. Entries not listed are black.
const ColourTable dgnDefaultColours = {{
    {0, 0, 0, 0},
    {255, 0, 0, 0},     // 1 blue
    {0, 255, 0, 0},     // 2 green
    {0, 0, 255, 0},     // 3 red
    {0, 255, 255, 0},   // 4 yellow
    {255, 0, 255, 0},   // 5 magenta
    {0, 0, 0, 0},       // 6
    {255, 255, 0, 0},   // 7 cyan
    {0, 0, 0, 0},       // 8
    {63, 63, 63, 0},    // 9 dark grey
}};

// The colour-table element: red, green, blue triplets from byte 38. The first one stored is
// colour 255, which is also the background; colours 0 to 254 follow from byte 41.
#define DGN_COLOUR_TRIPLETS 38
#define DGN_COLOUR_FIRST_INDEXED 41

static void dgnSetEntry(uint8_t* entry, const uint8_t* triplet)
{
    entry[0] = triplet[2];
    entry[1] = triplet[1];
    entry[2] = triplet[0];
}

int32_t dgnLoadColourTable(ConversionState* state)
{
    // The 806 bytes needed lie inside the reader's buffer, which never holds fewer than 1024
    // bytes, whatever the element's own length.
    const uint8_t* element = state->reader.buffer;
    uint8_t(*entries)[4] = state->colours.entries;
    dgnSetEntry(entries[0], element + DGN_COLOUR_TRIPLETS);
    dgnSetEntry(entries[255], element + DGN_COLOUR_TRIPLETS);
    // Colour 0 is never looked up (it reads as 1): entry 0 keeps the background.
    for (int c = 1; c < 255; ++c)
        dgnSetEntry(entries[c], element + DGN_COLOUR_FIRST_INDEXED + 3 * c);
    // A foreground colour equal to the background would draw invisibly.
    if (entries[1][0] == entries[0][0] && entries[1][1] == entries[0][1] &&
        entries[1][2] == entries[0][2]) {
        entries[1][0] = entries[1][1] = entries[1][2] = 0;
    }
    return FLT_SUCCESS;
}

uint32_t dgnColourOf(const ConversionState* state, int32_t index)
{
    if (index < 1 || index > 255)
        index = 1;
    const uint8_t* entry = state->colours.entries[index];
    return (static_cast<uint32_t>(entry[0]) << 16) | (static_cast<uint32_t>(entry[1]) << 8) |
           entry[2];
}

// DGN line styles 0 to 7 as pen styles.
static const int32_t dgnPenStyles[8] = {
    VK_PEN_SOLID, VK_PEN_DOT, VK_PEN_DASH, VK_PEN_DASH,
    VK_PEN_DASHDOT, VK_PEN_DASH, VK_PEN_DASHDOTDOT, VK_PEN_DASHDOT,
};

void dgnMakePen(const ConversionState* state, uint16_t symbology, VectorPen* pen)
{
    const int32_t weight = (symbology >> 3) & 0x1f;
    pen->size = sizeof(VectorPen);
    pen->colour = dgnColourOf(state, symbology >> 8);
    pen->width = weight > 6 ? weight - 6 : 0;
    pen->flags = 1;
    pen->style = dgnPenStyles[symbology & 7];
}

void dgnMakeBrush(const ConversionState* state, VectorBrush* brush)
{
    brush->size = sizeof(VectorBrush);
    int32_t fill;
    if (dgnFindShapeFill(&state->reader, &fill)) {
        brush->style = VK_BRUSH_SOLID;
        brush->colour = dgnColourOf(state, fill);
    } else {
        brush->style = VK_BRUSH_HOLLOW;
        brush->colour = 0;
    }
    brush->hatch = 0;
}
