// Text elements (type 17): one text object, turned about its origin by the drawing's rotation
// plus the element's own text angle (2D only).
#include <cstring>

#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/numbers.h"
#include "dgn/state.h"
#include "elements/layer.h"
#include "elements/placement.h"
#include "elements/points.h"
#include "elements/steps.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"
#include "platform/c_runtime.h"
#include "platform/platform.h"

#define DGN_TEXT_LENGTH_MULTIPLIER 38
#define DGN_TEXT_HEIGHT_MULTIPLIER 42
#define DGN_TEXT_ROTATION_2D 46
#define DGN_TEXT_ORIGIN_2D 50
#define DGN_TEXT_ORIGIN_3D 62
#define DGN_TEXT_COUNT_2D 58
#define DGN_TEXT_COUNT_3D 74
#define DGN_TEXT_CHARACTERS_2D 60
#define DGN_TEXT_CHARACTERS_3D 76

// The double nearest to 1/360000: angle units to degrees.
#define DGN_DEGREES_PER_ANGLE_UNIT 2.777777777777778e-06

// A size multiplier in design units, in either layout: times 6, over 1000, fraction kept.
static double dgnTextSize(int32_t multiplier)
{
    return multiplier * 6.0 / 1000.0;
}

// True when `core` is the core length of a text whose characters start at `characters` and
// number `count`. Element lengths are whole words, so an odd count carries one pad byte.
static bool dgnTextFits(int32_t core, int32_t characters, int32_t count)
{
    return core == characters + count || ((count & 1) && core == characters + count + 1);
}


// Where a text's characters lie: the layout its core length and character count name.
struct TextLayout {
    bool is3d;
    int32_t count;       // characters
    int32_t characters;  // offset of the first
};

// The layout test, in the design's dimension: a short 3D text can have the 2D text's size for
// its bytes at the 2D count, so the size alone does not tell them apart. Where the dimension is
// not known the 2D test comes first. Each count is read only when the core reaches it.
static bool dgnTextLayoutOf(const ConversionState* state, TextLayout* layout)
{
    const ElementReader* reader = &state->reader;
    const int32_t core = dgnCoreLength(reader);
    if (!dgnElementHolds(reader, core))
        return false;
    const uint8_t* element = reader->buffer;
    if (dgnLayoutAllowed(state, false) && core > DGN_TEXT_COUNT_2D &&
        dgnTextFits(core, DGN_TEXT_CHARACTERS_2D, element[DGN_TEXT_COUNT_2D])) {
        *layout = {false, element[DGN_TEXT_COUNT_2D], DGN_TEXT_CHARACTERS_2D};
        return true;
    }
    if (dgnLayoutAllowed(state, true) && core > DGN_TEXT_COUNT_3D &&
        dgnTextFits(core, DGN_TEXT_CHARACTERS_3D, element[DGN_TEXT_COUNT_3D])) {
        *layout = {true, element[DGN_TEXT_COUNT_3D], DGN_TEXT_CHARACTERS_3D};
        return true;
    }
    return false;
}

// Decodes the origin (converted in place), the size and the alignment into the descriptor, and
// gives the text's own angle in degrees (0 in 3D).
static double dgnDecodeText(uint8_t* element, bool is3d, TextDescriptor* text)
{
    uint8_t* origin = element + (is3d ? DGN_TEXT_ORIGIN_3D : DGN_TEXT_ORIGIN_2D);
    dgnConvertPoint(origin, is3d);
    dgnGetPoint(origin, is3d, &text->origin);

    text->width = dgnTextSize(dgnGetSwapped32(element + DGN_TEXT_LENGTH_MULTIPLIER));
    text->height = dgnTextSize(dgnGetSwapped32(element + DGN_TEXT_HEIGHT_MULTIPLIER));

    // The stored origin is the text's lower-left corner whatever its justification, which
    // only says where the text was placed from: the text stands left-bottom on its origin.
    text->alignment = VK_ALIGN_LEFT + VK_ALIGN_BOTTOM;

    if (is3d)
        return 0.0;
    return dgnGetSwapped32(element + DGN_TEXT_ROTATION_2D) * DGN_DEGREES_PER_ANGLE_UNIT;
}

// Adds the text to the layer and turns it about its origin by the drawing's rotation plus its
// own angle. Kept: the rotation is asked for and applied whatever the addition gave, and the
// three results are ORed, so that a failure of any shows as a negative code
// (Texts.KernelResultsAreCombined).
static int32_t dgnAddTurnedText(ConversionState* state, TextDescriptor* text, double angle)
{
    const int32_t layerResult = dgnEnsureLayer(state);
    if (layerResult != FLT_SUCCESS)
        return layerResult;
    if (!dgnChargePlacement(state, &text->header))
        return FLT_SUCCESS;
    angle = dgnPlace(state, &text->header, angle);

    VectorObjectRef added{};
    const int32_t addResult =
        vkAddObject(state->drawing, nullptr, text->header.type, text, &added);
    if (addResult == VK_SUCCESS)
        dgnTellElement(state);
    VectorRotation rotation{};
    const int32_t getResult = vkGetRotation(state->drawing, &rotation);
    rotation.angles[2] += angle;
    const int32_t rotateResult = vkRotateObject(state->drawing, &rotation, &added, &text->origin, 0);
    return addResult | getResult | rotateResult;
}

int32_t dgnAddText(ConversionState* state)
{
    TextLayout layout;
    if (!dgnTextLayoutOf(state, &layout))
        return FLT_SUCCESS;
    uint8_t* element = state->reader.buffer;

    TextDescriptor text{};
    dgnStartDescriptor(&text.header, sizeof text, VK_OBJECT_TEXT);
    const double angle = dgnDecodeText(element, layout.is3d, &text);

    // Copied byte for byte: a zero byte among the characters ends the string there.
    const size_t count = static_cast<size_t>(layout.count);
    char* copy = static_cast<char*>(crtMalloc(count + 1));
    if (copy == nullptr)
        return FLT_ERR_NO_MEMORY;
    std::memcpy(copy, element + layout.characters, count);
    copy[count] = '\0';
    text.text = copy;

    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &text.pen);
    dgnMakeBrush(state, &text.brush);
    text.fontRecordSize = sizeof text.font;
    std::memset(&text.font, 0, sizeof text.font);
    text.font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyA(text.font.lfFaceName, "Arial");

    const int32_t result = dgnAddTurnedText(state, &text, angle);
    crtFree(copy);
    return result;
}
