#include "dgn/linkages.h"

#include "dgn/bytes.h"
#include "dgn/reader.h"

#define DGN_LINKAGE_USER_FLAG 0x10     // in a linkage's second byte: a user linkage
#define DGN_LINKAGE_DATABASE_SIZE 8
#define DGN_LINKAGE_SHAPE_FILL 0x0041  // the user linkage type of a shape fill
#define DGN_LINKAGE_FILL_COLOUR 8      // its byte that holds the fill colour index

// The linkages follow one another from the core's end. A database linkage begins 00 00 or
// 00 80 and takes 8 bytes; a user linkage has bit 0x10 in its second byte, takes (first byte
// x 2 + 2) bytes, and names its type in the word at its bytes 2-3. Any other first word, or a
// linkage that would run past the element's end, ends the list.
bool dgnFindShapeFill(const ElementReader* reader, int32_t* colourIndex)
{
    const uint8_t* element = reader->buffer;
    const int32_t end = reader->length;
    int32_t at = dgnCoreLength(reader);
    if (at < DGN_HEADER_SIZE)
        return false;
    while (at + 2 <= end) {
        const uint8_t* linkage = element + at;
        const bool database = linkage[0] == 0 && (linkage[1] == 0 || linkage[1] == 0x80);
        const bool user = !database && (linkage[1] & DGN_LINKAGE_USER_FLAG) != 0;
        if (!database && !user)
            return false;
        const int32_t size = database ? DGN_LINKAGE_DATABASE_SIZE : linkage[0] * 2 + 2;
        if (size > end - at)
            return false;
        if (user && size > DGN_LINKAGE_FILL_COLOUR &&
            dgnGetU16(linkage + 2) == DGN_LINKAGE_SHAPE_FILL) {
            *colourIndex = linkage[DGN_LINKAGE_FILL_COLOUR];
            return true;
        }
        at += size;
    }
    return false;
}
