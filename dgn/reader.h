// Frames a design file into elements: one whole element at a time, in file order, into a
// buffer that grows to the largest element met.
#pragma once

#include <cstdint>

#include "format/framing.h"
#include "format/signature.h"

// Bytes of the common element header, and the offsets of the words every reader of an
// element uses.
#define DGN_HEADER_SIZE 36
#define DGN_OFFSET_ATTRIBUTE_INDEX 30
#define DGN_OFFSET_PROPERTIES 32
#define DGN_OFFSET_SYMBOLOGY 34

#define DGN_PROPERTY_ATTRIBUTES 0x0800  // attribute linkage follows the element's core
#define DGN_PROPERTY_HOLE 0x8000        // a line so marked is not drawn

#define DGN_READER_INITIAL_CAPACITY 1024

struct ElementReader {
    int32_t file;      // imaging-kernel handle, -1 when none
    int32_t length;    // bytes of the element in `buffer` (2 for the end-of-design marker, 0
                       // when the file ended where the next element would begin)
    int32_t capacity;  // bytes allocated for `buffer`
    uint8_t* buffer;   // the current element, from its first byte
    int32_t offset;    // the file byte where the current element starts (or the one that
                       // could not be read); the placement's for a shared cell's elements
};

void dgnReaderReset(ElementReader* reader);
int32_t dgnReaderInit(ElementReader* reader, int32_t file);
void dgnReaderFree(ElementReader* reader);
// Reads the next element whole. At the end of the file, where the next element would begin, it
// succeeds with `length` 0; a file that ends inside an element (even inside its first word) is
// FLT_ERR_FILE_READ.
int32_t dgnReadElement(ElementReader* reader);

// Reads the file's first word at its current position (the caller has placed it at the
// start) and, on success, moves the file back to its start.
int32_t dgnCheckSignature(int32_t file);

// The length of an element's fixed part, before any attribute linkage.
int32_t dgnCoreLength(const ElementReader* reader);

// True when the element holds at least `bytes` bytes: no translator reads beyond its element.
inline bool dgnElementHolds(const ElementReader* reader, int32_t bytes)
{
    return reader->length >= bytes;
}
