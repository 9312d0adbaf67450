/*
 * Keeps the conversion's colour table and turns an element's colour, weight and line style into
 * the pen and brush it is drawn with. A colour-table element in the reader's buffer overwrites
 * entries of the table in the conversion state; the pen and brush builders then look colours up
 * there by index, so a table has to be loaded before the elements that use it. Entries are stored
 * blue, green, red, while the design file stores red, green, blue, and the swap is made once, on
 * loading. Colour 255 doubles as the background.
 */
#include "dgn/colours.h"

#include "dgn/linkages.h"
#include "dgn/reader.h"
#include "dgn/state.h"
#include "dgn/warnings.h"
#include "interface/results.h"

// The format's standard colour table, for a design without a colour-table element: blue,
// green, red, 0 for colours 0 to 255. Measured with GDAL's reader (ogrinfo, the pen colour of
// each feature's style) on a design of one line per colour index and no colour table, written
// with tests/builder.
const ColourTable dgnDefaultColours = {{
    {255, 255, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0},  // 0-3
    {0, 255, 255, 0}, {255, 0, 255, 0}, {0, 127, 255, 0}, {255, 255, 0, 0},  // 4-7
    {64, 64, 64, 0}, {192, 192, 192, 0}, {96, 0, 254, 0}, {0, 224, 160, 0},  // 8-11
    {160, 254, 0, 0}, {160, 0, 128, 0}, {176, 176, 176, 0}, {240, 240, 0, 0},  // 12-15
    {240, 240, 240, 0}, {240, 0, 0, 0}, {0, 240, 0, 0}, {0, 0, 240, 0},  // 16-19
    {0, 240, 240, 0}, {240, 0, 240, 0}, {0, 122, 240, 0}, {240, 240, 0, 0},  // 20-23
    {240, 240, 240, 0}, {240, 0, 0, 0}, {0, 240, 0, 0}, {0, 0, 240, 0},  // 24-27
    {0, 240, 240, 0}, {240, 0, 240, 0}, {0, 122, 240, 0}, {225, 225, 0, 0},  // 28-31
    {225, 225, 225, 0}, {225, 0, 0, 0}, {0, 225, 0, 0}, {0, 0, 225, 0},  // 32-35
    {0, 225, 225, 0}, {225, 0, 225, 0}, {0, 117, 225, 0}, {225, 225, 0, 0},  // 36-39
    {225, 225, 225, 0}, {225, 0, 0, 0}, {0, 225, 0, 0}, {0, 0, 225, 0},  // 40-43
    {0, 225, 225, 0}, {225, 0, 225, 0}, {0, 117, 225, 0}, {210, 210, 0, 0},  // 44-47
    {210, 210, 210, 0}, {210, 0, 0, 0}, {0, 210, 0, 0}, {0, 0, 210, 0},  // 48-51
    {0, 210, 210, 0}, {210, 0, 210, 0}, {0, 112, 210, 0}, {210, 210, 0, 0},  // 52-55
    {210, 210, 210, 0}, {210, 0, 0, 0}, {0, 210, 0, 0}, {0, 0, 210, 0},  // 56-59
    {0, 210, 210, 0}, {210, 0, 210, 0}, {0, 112, 210, 0}, {195, 195, 0, 0},  // 60-63
    {195, 195, 195, 0}, {195, 0, 0, 0}, {0, 195, 0, 0}, {0, 0, 195, 0},  // 64-67
    {0, 195, 195, 0}, {195, 0, 195, 0}, {0, 107, 195, 0}, {195, 195, 0, 0},  // 68-71
    {195, 195, 195, 0}, {195, 0, 0, 0}, {0, 195, 0, 0}, {0, 0, 195, 0},  // 72-75
    {0, 195, 195, 0}, {195, 0, 195, 0}, {0, 107, 195, 0}, {180, 180, 0, 0},  // 76-79
    {180, 180, 180, 0}, {180, 0, 0, 0}, {0, 180, 0, 0}, {0, 0, 180, 0},  // 80-83
    {0, 180, 180, 0}, {180, 0, 180, 0}, {0, 102, 180, 0}, {180, 180, 0, 0},  // 84-87
    {180, 180, 180, 0}, {180, 0, 0, 0}, {0, 180, 0, 0}, {0, 0, 180, 0},  // 88-91
    {0, 180, 180, 0}, {180, 0, 180, 0}, {0, 102, 180, 0}, {165, 165, 0, 0},  // 92-95
    {165, 165, 165, 0}, {165, 0, 0, 0}, {0, 165, 0, 0}, {0, 0, 165, 0},  // 96-99
    {0, 165, 165, 0}, {165, 0, 165, 0}, {0, 97, 165, 0}, {165, 165, 0, 0},  // 100-103
    {165, 165, 165, 0}, {165, 0, 0, 0}, {0, 165, 0, 0}, {0, 0, 165, 0},  // 104-107
    {0, 165, 165, 0}, {165, 0, 165, 0}, {0, 97, 165, 0}, {150, 150, 0, 0},  // 108-111
    {150, 150, 150, 0}, {150, 0, 0, 0}, {0, 150, 0, 0}, {0, 0, 150, 0},  // 112-115
    {0, 150, 150, 0}, {150, 0, 150, 0}, {0, 92, 150, 0}, {150, 150, 0, 0},  // 116-119
    {150, 150, 150, 0}, {150, 0, 0, 0}, {0, 150, 0, 0}, {0, 0, 150, 0},  // 120-123
    {0, 150, 150, 0}, {150, 0, 150, 0}, {0, 92, 150, 0}, {135, 135, 0, 0},  // 124-127
    {135, 135, 135, 0}, {135, 0, 0, 0}, {0, 135, 0, 0}, {0, 0, 135, 0},  // 128-131
    {0, 135, 135, 0}, {135, 0, 135, 0}, {0, 87, 135, 0}, {135, 135, 0, 0},  // 132-135
    {135, 135, 135, 0}, {135, 0, 0, 0}, {0, 135, 0, 0}, {0, 0, 135, 0},  // 136-139
    {0, 135, 135, 0}, {135, 0, 135, 0}, {0, 87, 135, 0}, {120, 120, 0, 0},  // 140-143
    {120, 120, 120, 0}, {120, 0, 0, 0}, {0, 120, 0, 0}, {0, 0, 120, 0},  // 144-147
    {0, 120, 120, 0}, {120, 0, 120, 0}, {0, 82, 120, 0}, {120, 120, 0, 0},  // 148-151
    {120, 120, 120, 0}, {120, 0, 0, 0}, {0, 120, 0, 0}, {0, 0, 120, 0},  // 152-155
    {0, 120, 120, 0}, {120, 0, 120, 0}, {0, 82, 120, 0}, {105, 105, 0, 0},  // 156-159
    {105, 105, 105, 0}, {105, 0, 0, 0}, {0, 105, 0, 0}, {0, 0, 105, 0},  // 160-163
    {0, 105, 105, 0}, {105, 0, 105, 0}, {0, 77, 105, 0}, {105, 105, 0, 0},  // 164-167
    {105, 105, 105, 0}, {105, 0, 0, 0}, {0, 105, 0, 0}, {0, 0, 105, 0},  // 168-171
    {0, 105, 105, 0}, {105, 0, 105, 0}, {0, 77, 105, 0}, {90, 90, 0, 0},  // 172-175
    {90, 90, 90, 0}, {90, 0, 0, 0}, {0, 90, 0, 0}, {0, 0, 90, 0},  // 176-179
    {0, 90, 90, 0}, {90, 0, 90, 0}, {0, 72, 90, 0}, {90, 90, 0, 0},  // 180-183
    {90, 90, 90, 0}, {90, 0, 0, 0}, {0, 90, 0, 0}, {0, 0, 90, 0},  // 184-187
    {0, 90, 90, 0}, {90, 0, 90, 0}, {0, 72, 90, 0}, {75, 75, 0, 0},  // 188-191
    {75, 75, 75, 0}, {75, 0, 0, 0}, {0, 75, 0, 0}, {0, 0, 75, 0},  // 192-195
    {0, 75, 75, 0}, {75, 0, 75, 0}, {0, 67, 75, 0}, {75, 75, 0, 0},  // 196-199
    {75, 75, 75, 0}, {75, 0, 0, 0}, {0, 75, 0, 0}, {0, 0, 75, 0},  // 200-203
    {0, 75, 75, 0}, {75, 0, 75, 0}, {0, 67, 75, 0}, {60, 60, 0, 0},  // 204-207
    {60, 60, 60, 0}, {60, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},  // 208-211
    {0, 60, 60, 0}, {60, 0, 60, 0}, {0, 62, 60, 0}, {60, 60, 0, 0},  // 212-215
    {60, 60, 60, 0}, {60, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0},  // 216-219
    {0, 60, 60, 0}, {60, 0, 60, 0}, {0, 62, 60, 0}, {45, 45, 0, 0},  // 220-223
    {45, 45, 45, 0}, {45, 0, 0, 0}, {0, 45, 0, 0}, {0, 0, 45, 0},  // 224-227
    {0, 45, 45, 0}, {45, 0, 45, 0}, {0, 57, 45, 0}, {45, 45, 0, 0},  // 228-231
    {45, 45, 45, 0}, {45, 0, 0, 0}, {0, 45, 0, 0}, {0, 0, 45, 0},  // 232-235
    {0, 45, 45, 0}, {45, 0, 45, 0}, {0, 57, 45, 0}, {30, 30, 0, 0},  // 236-239
    {30, 30, 30, 0}, {30, 0, 0, 0}, {0, 30, 0, 0}, {0, 0, 30, 0},  // 240-243
    {0, 30, 30, 0}, {30, 0, 30, 0}, {0, 52, 30, 0}, {30, 30, 0, 0},  // 244-247
    {30, 30, 30, 0}, {30, 0, 0, 0}, {0, 30, 0, 0}, {0, 0, 30, 0},  // 248-251
    {0, 30, 30, 0}, {30, 0, 30, 0}, {192, 192, 192, 0}, {100, 0, 28, 0},  // 252-255
}};

// The colour-table element: red, green, blue triplets from byte 38. The first one stored is
// colour 255, which is also the background; colours 0 to 254 follow from byte 41.
#define DGN_COLOUR_TRIPLETS 38
// Colour c starts at byte 41 + 3c, so colour 254 takes bytes 803 to 805 and a full table needs an
// element of 806 bytes.
#define DGN_COLOUR_FIRST_INDEXED 41

// Reverses the file's red, green, blue into the table's blue, green, red. The entry's fourth byte
// is not written and keeps what it had.
static void dgnSetEntry(uint8_t* entry, const uint8_t* triplet)
{
    entry[0] = triplet[2];
    entry[1] = triplet[1];
    entry[2] = triplet[0];
}

// Overwrites the table in place, which is why the state's table must already hold usable colours:
// a short element leaves part of it untouched. A short or even empty table is reported as a
// warning and the function still returns success, so the conversion can go on.
int32_t dgnLoadColourTable(ConversionState* state)
{
    // Only the triplets the element holds: past its end the buffer holds other elements'
    // bytes. A colour the element does not hold keeps the colour it had, and the drawing is
    // told how many there were (a table of no entries would otherwise paint every colour as
    // whatever those bytes say, black on the black page as often as not).
    const uint8_t* element = state->reader.buffer;
    const int32_t length = state->reader.length;
    // Whole triplets held, from 0 to 256. The division drops a triplet cut off at the end, and
    // testing for a length under 38 first keeps the count from going negative, which would inflate
    // the number of missing colours below. A length of 806 gives 256, 100 gives 62 / 3 = 20, and
    // 37 gives 0.
    const int32_t held = length < DGN_COLOUR_TRIPLETS ? 0
                         : (length - DGN_COLOUR_TRIPLETS) / 3 < 256 ? (length - DGN_COLOUR_TRIPLETS) / 3
                                                                    : 256;
    uint8_t(*entries)[4] = state->colours.entries;
    if (held > 0)
        dgnSetEntry(entries[255], element + DGN_COLOUR_TRIPLETS);
    // The bound is c + 1 because the first triplet held has already gone to colour 255. With 20
    // held, c runs from 0 to 18 and the last read covers bytes 95 to 97 of the 100; with 256 held
    // it stops at 254, so the background is not overwritten.
    for (int c = 0; c + 1 < held; ++c)
        dgnSetEntry(entries[c], element + DGN_COLOUR_FIRST_INDEXED + 3 * c);
    // The count passed is the number of colours left as they were: 236 when 20 are held, namely
    // colours 19 to 254.
    if (held < 256)
        dgnWarn(state, "colour-table-short", 256 - held, state->reader.offset,
                "colours missing from the colour table, drawn in their default colours");
    // A colour 1 equal to the background would draw invisibly.
    if (entries[1][0] == entries[255][0] && entries[1][1] == entries[255][1] &&
        entries[1][2] == entries[255][2]) {
        entries[1][0] = entries[1][1] = entries[1][2] = 0;
    }
    return FLT_SUCCESS;
}

// Packs a table entry into one number with blue in bits 16 to 23, green in bits 8 to 15 and red in
// bits 0 to 7. Default colour 6, stored as 0, 127, 255, gives 0x007FFF.
uint32_t dgnColourOf(const ConversionState* state, int32_t index)
{
    // An index outside the table falls back to colour 1, which also keeps the lookup below within
    // the 256 entries.
    if (index < 0 || index > 255)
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

// Unpacks the symbology word: line style in bits 0 to 2, weight in bits 3 to 7, colour index in
// the high byte. For example 0x0342 is colour 3, weight 8 and style 2, which gives a dashed pen of
// width 2.
void dgnMakePen(const ConversionState* state, uint16_t symbology, VectorPen* pen)
{
    const int32_t weight = (symbology >> 3) & 0x1f;
    pen->size = sizeof(VectorPen);
    // The word is unsigned and 16 bits wide, so the shift leaves 0 to 255 and the fallback to
    // colour 1 is not reached from here.
    pen->colour = dgnColourOf(state, symbology >> 8);
    // Weights 0 to 6 all give width 0; from 7 on the width grows by one a step, up to 25 for
    // weight 31.
    pen->width = weight > 6 ? weight - 6 : 0;
    pen->flags = 1;
    // The mask keeps the index within the eight styles. Several DGN styles share a pen style: 2, 3
    // and 5 are all dashed, and 4 and 7 are both dash-dot.
    pen->style = dgnPenStyles[symbology & 7];
}

// Looks for the fill through the reader rather than taking it as an argument, so the reader must
// still be on the shape being drawn when this is called.
void dgnMakeBrush(const ConversionState* state, VectorBrush* brush)
{
    brush->size = sizeof(VectorBrush);
    int32_t fill;
    // The fill index has no initial value and is read only when the search reports success.
    if (dgnFindShapeFill(&state->reader, &fill)) {
        brush->style = VK_BRUSH_SOLID;
        // The fill index goes through the same lookup as pen colours, so one outside 0 to 255
        // paints in colour 1.
        brush->colour = dgnColourOf(state, fill);
    } else {
        // A shape without a fill gets a hollow brush; its colour is set to 0 so that the field
        // does not keep a stale value.
        brush->style = VK_BRUSH_HOLLOW;
        brush->colour = 0;
    }
    brush->hatch = 0;
}
