#include "dgn/reader.h"

#include <cstring>

#include "dgn/bytes.h"
#include "interface/results.h"
#include "kernels/imaging_kernel.h"

void dgnReaderReset(ElementReader* reader)
{
    reader->file = -1;
    reader->length = 0;
    reader->capacity = 0;
    reader->buffer = nullptr;
    reader->offset = 0;
}

int32_t dgnReaderInit(ElementReader* reader, int32_t file)
{
    reader->capacity = DGN_READER_INITIAL_CAPACITY;
    reader->buffer = static_cast<uint8_t*>(ikAlloc(DGN_READER_INITIAL_CAPACITY));
    if (reader->buffer == nullptr) {
        reader->capacity = 0;
        return FLT_ERR_NO_MEMORY;
    }
    // A handler may read past a short element into the rest of the buffer (the colour table
    // takes 806 bytes whatever its length): those bytes must be the file's or zeros, never
    // what the heap held before. A grown buffer is filled whole by the read that grew it.
    std::memset(reader->buffer, 0, DGN_READER_INITIAL_CAPACITY);
    reader->file = file;
    return FLT_SUCCESS;
}

void dgnReaderFree(ElementReader* reader)
{
    if (reader->buffer != nullptr && reader->capacity != 0)
        ikFree(reader->buffer);
    dgnReaderReset(reader);
}

int32_t dgnReadElement(ElementReader* reader)
{
    reader->length = 0;
    const int32_t start = ikSeek(reader->file, 0, IK_SEEK_CUR);
    reader->offset = start;

    uint8_t word[2];
    const int32_t got = ikRead(reader->file, word, 2);
    if (got == 0)
        return FLT_SUCCESS;  // the file ends where an element would begin: length 0 says so
    if (got != 2)
        return FLT_ERR_FILE_READ;
    if (dgnIsEndMarker(dgnGetU16(word))) {
        // The buffer always holds at least the initial capacity, so the marker fits.
        reader->buffer[0] = word[0];
        reader->buffer[1] = word[1];
        reader->length = 2;
        return FLT_SUCCESS;
    }

    if (ikRead(reader->file, word, 2) != 2)
        return FLT_ERR_FILE_READ;
    const int32_t length = dgnElementLength(dgnGetU16(word));
    reader->length = length;

    if (length > reader->capacity) {
        // The whole element is read again below, so the old contents are not copied.
        if (reader->capacity > 0 && reader->buffer != nullptr)
            ikFree(reader->buffer);
        reader->buffer = nullptr;
        reader->capacity = length;
        reader->buffer = static_cast<uint8_t*>(ikAlloc(static_cast<uint32_t>(length)));
        if (reader->buffer == nullptr) {
            reader->capacity = 0;
            return FLT_ERR_NO_MEMORY;
        }
    }

    ikSeek(reader->file, start, IK_SEEK_SET);
    if (ikRead(reader->file, reader->buffer, static_cast<uint32_t>(length)) != length)
        return FLT_ERR_FILE_READ;
    return FLT_SUCCESS;
}

int32_t dgnCheckSignature(int32_t file)
{
    uint8_t word[2];
    if (ikRead(file, word, 2) != 2)
        return FLT_ERR_FILE_READ;
    if (dgnDimensionsOf(dgnGetU16(word)) == 0)
        return FLT_ERR_INVALID_FORMAT;
    ikSeek(file, 0, IK_SEEK_SET);
    return FLT_SUCCESS;
}

int32_t dgnCoreLength(const ElementReader* reader)
{
    // An element too short to carry the header words has no core beyond its own length.
    if (reader->length < DGN_HEADER_SIZE)
        return reader->length;
    const uint8_t* element = reader->buffer;
    if (dgnGetU16(element + DGN_OFFSET_PROPERTIES) & DGN_PROPERTY_ATTRIBUTES)
        return dgnGetI16(element + DGN_OFFSET_ATTRIBUTE_INDEX) * 2 + 32;
    return reader->length;
}
