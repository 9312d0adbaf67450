#include "filter/conversion.h"

#include <cstring>

#include "dgn/bytes.h"
#include "dgn/colours.h"
#include "dgn/element_types.h"
#include "dgn/warnings.h"
#include "elements/translators.h"
#include "filter/dispatch.h"
#include "interface/results.h"

// The depth matters only to a shared cell, which passes it on to dgnPlaceSharedCell; the main loop
// starts at 0.
int32_t dgnDispatchGraphic(ConversionState* state, uint16_t firstWord, int32_t depth)
{
    const int32_t type = dgnTypeOf(firstWord);
    switch (type) {
    case DGN_TYPE_LINE:
        return dgnAddLine(state);
    case DGN_TYPE_LINE_STRING:
    case DGN_TYPE_SHAPE:
    case DGN_TYPE_CURVE:
    case DGN_TYPE_BSPLINE_POLES:
        return dgnAddLineString(state, type);
    case DGN_TYPE_ELLIPSE:
        return dgnAddEllipse(state);
    case DGN_TYPE_ARC:
        return dgnAddArc(state);
    case DGN_TYPE_TEXT:
        return dgnAddText(state);
    case DGN_TYPE_SHARED_CELL:
        return dgnPlaceSharedCell(state, depth);
    default:
        return FLT_SUCCESS;
    }
}

// Sends the element in the reader's buffer to its handler. Types without one are skipped.
// What the element draws, placements' parts included, goes to the element's own level.
static int32_t dgnDispatch(ConversionState* state, uint16_t firstWord)
{
    state->level = dgnLevelOf(firstWord);
    switch (dgnTypeOf(firstWord)) {
    case DGN_TYPE_COLOUR_TABLE:
        return dgnLevelOf(firstWord) == DGN_LEVEL_COLOUR_TABLE ? dgnLoadColourTable(state)
                                                               : FLT_SUCCESS;
    case DGN_TYPE_SHARED_CELL_DEFINITION:
        return dgnBeginDefinition(state);
    default:
        return dgnDispatchGraphic(state, firstWord, 0);
    }
}

// A design that ended normally: a complex element still open is cut off, and the drawing's
// view state goes back to its defaults.
static int32_t dgnEndDesign(ConversionState* state)
{
    const int32_t result = dgnEndComplex(state);
    if (result != FLT_SUCCESS)
        return result;
    vkSetTranslation(state->drawing, nullptr, nullptr);
    vkSetRotation(state->drawing, nullptr);
    vkSetCamera(state->drawing, nullptr);
    return FLT_SUCCESS;
}

// The element loop, from the reader's first element to the end of the design or the first
// failure.
static int32_t dgnReadElements(ConversionState* state)
{
    for (bool first = true;; first = false) {
        int32_t status = dgnReadElement(&state->reader);
        if (status == FLT_ERR_FILE_READ) {
            // The objects before it stay in the drawing: a host can show them as what a
            // damaged design still holds, and this tells it where the damage is. A complex
            // element cut off there is lost with it.
            dgnWarn(state, "damaged", 1, state->reader.offset,
                    "element cut short: the design breaks off there");
            const int32_t drawn = dgnEndComplex(state);
            if (drawn != FLT_SUCCESS)
                return drawn;
        }
        if (status != FLT_SUCCESS)
            return status;
        // A design may simply stop after a whole element, without an end-of-design marker (seed
        // files do): it is whole. A file with no element at all is no design.
        if (state->reader.length == 0)
            return first ? FLT_ERR_FILE_READ : dgnEndDesign(state);

        const uint8_t* element = state->reader.buffer;
        const uint16_t firstWord = dgnGetU16(element);
        if (first)
            state->dimensions = dgnDimensionsOf(firstWord);
        // The elements of a shared-cell definition are kept for its placements, not drawn; the
        // components of a complex element are kept for its one object.
        if (!dgnIsEndMarker(firstWord) && dgnKeepDefinitionElement(state, &status)) {
            if (status != FLT_SUCCESS)
                return status;
        } else if (!dgnIsEndMarker(firstWord)) {
            bool taken = false;
            status = dgnFrameComplex(state, 0, &taken);
            if (status == FLT_SUCCESS && !taken && !dgnIsDeleted(firstWord))
                status = dgnDispatch(state, firstWord);
        }
        if (status != FLT_SUCCESS)
            return status;

        // Words to follow are read from the buffer again: a translator converts only the
        // fields past the header, so bytes 2 and 3 are still as stored.
        if (dgnEndsDesign(firstWord, dgnGetU16(state->reader.buffer + 2)))
            return dgnEndDesign(state);
    }
}

int32_t dgnConvert(ConversionState* state, int32_t file)
{
    if (state->checkSignature) {
        const int32_t result = dgnCheckSignature(file);
        if (result != FLT_SUCCESS)
            return result;
    }

    vkBeginDrawing(state->drawing);
    state->layerPerLevel = state->drawing->layerRule == VK_LAYERS_BY_LEVEL;
    // A host that listens to the elements says so in the drawing's record.
    const VectorHandle* drawing = state->drawing;
    state->elementSink = drawing->elementSinkTag == VK_ELEMENT_SINK_TAG ? drawing->elementSink : nullptr;

    dgnReaderReset(&state->reader);
    const int32_t result = dgnReaderInit(&state->reader, file);
    if (result != FLT_SUCCESS)
        return result;

    std::memcpy(&state->colours, &dgnDefaultColours, sizeof state->colours);

    DgnComplexFraming framing{};
    state->complex = &framing;
    const int32_t ended = dgnReadElements(state);
    state->complex = nullptr;
    dgnFreeComplex(&framing);
    return ended;
}
