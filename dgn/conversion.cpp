#include "dgn/conversion.h"

#include <cstring>

#include "dgn/bytes.h"
#include "elements/translators.h"
#include "filter/results.h"
#include "kernels/imaging_kernel.h"

void dgnStateInit(ConversionState* state)
{
    dgnReaderReset(&state->reader);
    state->layerReady = 0;
    state->points = nullptr;
    state->pointCapacity = 0;
}

void dgnStateFree(ConversionState* state)
{
    if (state->points != nullptr)
        ikFree(state->points);
    dgnReaderFree(&state->reader);
    dgnStateInit(state);
}

// Sends the element in the reader's buffer to its translator. Types without one are skipped.
static int32_t dgnDispatch(ConversionState* state, uint16_t firstWord)
{
    const int32_t type = (firstWord >> 8) & 0x7f;
    const int32_t level = firstWord & 0x3f;
    switch (type) {
    case 3:
        return dgnAddLine(state);
    case 4:   // line string
    case 6:   // shape
    case 11:  // curve
    case 21:  // B-spline poles
        return dgnAddLineString(state, type);
    case 5:   // the colour table is the type 5 element on level 1
        return level == 1 ? dgnLoadColourTable(state) : FLT_SUCCESS;
    case 15:
        return dgnAddEllipse(state);
    case 16:
        return dgnAddArc(state);
    case 17:
        return dgnAddText(state);
    default:
        return FLT_SUCCESS;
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

    dgnReaderReset(&state->reader);
    const int32_t result = dgnReaderInit(&state->reader, file);
    if (result != FLT_SUCCESS)
        return result;

    std::memcpy(&state->colours, &dgnDefaultColours, sizeof state->colours);

    for (;;) {
        int32_t status = dgnReadElement(&state->reader);
        if (status != FLT_SUCCESS)
            return status;

        const uint8_t* element = state->reader.buffer;
        const uint16_t firstWord = dgnGetU16(element);
        if (!(firstWord & 0x8000))
            status = dgnDispatch(state, firstWord);
        if (status != FLT_SUCCESS)
            return status;

        // Words to follow are read from the buffer again: a translator converts only the
        // fields past the header, so bytes 2 and 3 are still as stored.
        const bool ended = dgnIsEndMarker(firstWord) || dgnGetU16(state->reader.buffer + 2) == 0;
        if (ended) {
            vkSetTranslation(state->drawing, nullptr, nullptr);
            vkSetRotation(state->drawing, nullptr);
            vkSetCamera(state->drawing, nullptr);
            return FLT_SUCCESS;
        }
    }
}
