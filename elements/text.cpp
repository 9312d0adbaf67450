// Text elements (type 17): one text object, turned about its origin by the drawing's rotation
// plus the element's own text angle (2D only).
#include <cstring>

#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/state.h"
#include "dgn/numbers.h"
#include "elements/layer.h"
#include "elements/translators.h"
#include "interface/results.h"
#include "kernels/vector_kernel.h"
#include "platform/c_runtime.h"
#include "platform/platform.h"

#define DGN_TEXT_JUSTIFICATION 37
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

// A size multiplier divided by this gives design units, in either layout.
#define DGN_TEXT_SIZE_DIVISOR 50

// True when `core` is the core length of a text whose characters start at `characters` and
// number `count`. Element lengths are whole words, so an odd count carries one pad byte.
static bool dgnTextFits(int32_t core, int32_t characters, int32_t count)
{
    return core == characters + count || ((count & 1) && core == characters + count + 1);
}

// Justification codes 0 to 14 as kernel alignments; -1 where the code has no alignment.
static const int8_t dgnAlignments[15] = {
    VK_ALIGN_LEFT + VK_ALIGN_TOP,      VK_ALIGN_LEFT + VK_ALIGN_MIDDLE,
    VK_ALIGN_LEFT + VK_ALIGN_BOTTOM,   -1, -1, -1,
    VK_ALIGN_CENTRE + VK_ALIGN_TOP,    VK_ALIGN_CENTRE + VK_ALIGN_MIDDLE,
    VK_ALIGN_CENTRE + VK_ALIGN_BOTTOM, -1, -1, -1,
    VK_ALIGN_RIGHT + VK_ALIGN_TOP,     VK_ALIGN_RIGHT + VK_ALIGN_MIDDLE,
    VK_ALIGN_RIGHT + VK_ALIGN_BOTTOM,
};

int32_t dgnAddText(ConversionState* state)
{
    const ElementReader* reader = &state->reader;
    const int32_t core = dgnCoreLength(reader);
    if (!dgnElementHolds(reader, core))
        return FLT_SUCCESS;
    uint8_t* element = reader->buffer;

    // The 2D test comes first; each count is read only when the core reaches it.
    bool is3d;
    int32_t count;
    if (core > DGN_TEXT_COUNT_2D &&
        dgnTextFits(core, DGN_TEXT_CHARACTERS_2D, element[DGN_TEXT_COUNT_2D])) {
        is3d = false;
        count = element[DGN_TEXT_COUNT_2D];
    } else if (core > DGN_TEXT_COUNT_3D &&
               dgnTextFits(core, DGN_TEXT_CHARACTERS_3D, element[DGN_TEXT_COUNT_3D])) {
        is3d = true;
        count = element[DGN_TEXT_COUNT_3D];
    } else {
        return FLT_SUCCESS;
    }

    TextDescriptor text{};
    vkInitObject(&text);
    text.header.size = sizeof text;
    text.header.type = VK_OBJECT_TEXT;

    const int32_t lengthMultiplier = dgnGetSwapped32(element + DGN_TEXT_LENGTH_MULTIPLIER);
    const int32_t heightMultiplier = dgnGetSwapped32(element + DGN_TEXT_HEIGHT_MULTIPLIER);
    double angle = 0.0;
    const uint8_t* characters;
    if (is3d) {
        uint8_t* origin = element + DGN_TEXT_ORIGIN_3D;
        dgnSwapWords3(origin);
        text.origin.x = dgnGetI32(origin);
        text.origin.y = dgnGetI32(origin + 4);
        text.origin.z = dgnGetI32(origin + 8);
        characters = element + DGN_TEXT_CHARACTERS_3D;
    } else {
        uint8_t* origin = element + DGN_TEXT_ORIGIN_2D;
        dgnSwapWords2(origin);
        text.origin.x = dgnGetI32(origin);
        text.origin.y = dgnGetI32(origin + 4);
        text.origin.z = 0.0;
        angle = dgnGetSwapped32(element + DGN_TEXT_ROTATION_2D) * DGN_DEGREES_PER_ANGLE_UNIT;
        characters = element + DGN_TEXT_CHARACTERS_2D;
    }

    // Whole numbers: the integer quotient, truncated toward zero.
    text.width = lengthMultiplier / DGN_TEXT_SIZE_DIVISOR;
    text.height = heightMultiplier / DGN_TEXT_SIZE_DIVISOR;

    // Copied byte for byte: a zero byte among the characters ends the string there.
    char* copy = static_cast<char*>(crtMalloc(static_cast<size_t>(count) + 1));
    if (copy == nullptr)
        return FLT_ERR_NO_MEMORY;
    std::memcpy(copy, characters, static_cast<size_t>(count));
    copy[count] = '\0';

    dgnMakePen(state, dgnGetU16(element + DGN_OFFSET_SYMBOLOGY), &text.pen);
    dgnMakeBrush(state, &text.brush);

    const uint8_t justification = element[DGN_TEXT_JUSTIFICATION];
    if (justification < sizeof dgnAlignments && dgnAlignments[justification] >= 0)
        text.alignment = dgnAlignments[justification];

    text.text = copy;
    text.fontRecordSize = sizeof text.font;
    std::memset(&text.font, 0, sizeof text.font);
    text.font.lfCharSet = DEFAULT_CHARSET;
    lstrcpyA(text.font.lfFaceName, "Arial");

    const int32_t layerResult = dgnEnsureLayer(state);
    if (layerResult != FLT_SUCCESS) {
        crtFree(copy);
        return layerResult;
    }

    // The rotation is asked for and applied whatever the addition gave; a failure of any of
    // the three calls shows in the combined result.
    VectorObjectRef added{};
    const int32_t addResult =
        vkAddObject(state->drawing, nullptr, text.header.type, &text, &added);
    VectorRotation rotation{};
    const int32_t getResult = vkGetRotation(state->drawing, &rotation);
    rotation.angles[2] += angle;
    const int32_t rotateResult = vkRotateObject(state->drawing, &rotation, &added, &text.origin, 0);

    crtFree(copy);
    return addResult | getResult | rotateResult;
}
