// A structure-aware mutator for design files. Byte mutations rarely keep an element's framing
// intact, so most of them end in the reader; this one splits the input into elements by their
// framing, changes whole elements or the fields that the translators read, and writes the
// framing back, so that the translators see many well-formed variants of their layouts.
//
// Used by the fuzz targets' custom mutator and cross-over (mutator.cpp) and by its unit test.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace dgnmutate {

using Bytes = std::vector<uint8_t>;
using Random = std::minstd_rand;

// An input as elements: each is whole, from its type and level word; the marker is its one word.
// What follows the last whole element (a cut-off element, an odd byte) is kept as the tail.
struct Design {
    std::vector<Bytes> elements;
    Bytes tail;
};

inline uint16_t word(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

inline void putWord(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// A 32-bit value in the format's word order: the high 16-bit word first.
inline void putLong(uint8_t* at, uint32_t value)
{
    putWord(at, static_cast<uint16_t>(value >> 16));
    putWord(at + 2, static_cast<uint16_t>(value));
}

inline bool isMarker(const Bytes& element)
{
    return element.size() == 2 && (word(element.data()) & 0x7f00) == 0x7f00;
}

// Splits the whole input, also past the element that ends the design, so that what follows it
// is mutated too.
inline Design split(const uint8_t* data, size_t size)
{
    Design design;
    size_t at = 0;
    while (size - at >= 2) {
        size_t length = 2;
        if ((word(data + at) & 0x7f00) != 0x7f00) {
            if (size - at < 4)
                break;
            length = static_cast<size_t>(word(data + at + 2)) * 2 + 4;
            if (size - at < length)
                break;
        }
        design.elements.emplace_back(data + at, data + at + length);
        at += length;
    }
    design.tail.assign(data + at, data + size);
    return design;
}

// Joins the elements, each with the words-to-follow word that its length gives. An element is
// whole words long, at least its two header words, and at most what one word can frame;
// a marker stays one word unless a mutation changed its type.
inline Bytes join(Design& design)
{
    Bytes out;
    for (Bytes& element : design.elements) {
        if (isMarker(element)) {
            out.insert(out.end(), element.begin(), element.end());
            continue;
        }
        if (element.size() < 4)
            element.resize(4, 0);
        if (element.size() & 1)
            element.pop_back();
        if (element.size() > 65535 * 2 + 4)
            element.resize(65535 * 2 + 4);
        putWord(element.data() + 2, static_cast<uint16_t>((element.size() - 4) / 2));
        out.insert(out.end(), element.begin(), element.end());
    }
    out.insert(out.end(), design.tail.begin(), design.tail.end());
    return out;
}

inline size_t pick(Random& random, size_t count)
{
    return count == 0 ? 0 : std::uniform_int_distribution<size_t>(0, count - 1)(random);
}

inline bool chance(Random& random, unsigned oneIn)
{
    return pick(random, oneIn) == 0;
}

// The element types the translators read, the colour table, complex headers and shared cells
// among them.
inline constexpr uint8_t kKnownTypes[] = {3, 4, 5, 6, 9, 11, 12, 14, 15, 16, 17, 21, 34, 35};

// Core lengths of the layouts the translators know (the text's without its characters).
struct Layout {
    uint8_t type;
    size_t core2d, core3d;
};
inline constexpr Layout kLayouts[] = {
    {3, 52, 60}, {4, 38, 38}, {6, 38, 38}, {11, 38, 38}, {21, 38, 38},
    {15, 72, 92}, {16, 80, 100}, {17, 60, 76}, {5, 806, 806}, {34, 128, 180}, {35, 128, 180},
    {12, 40, 40}, {14, 40, 40},
};

// A shared cell's name: a few short names, so that placements meet definitions.
inline constexpr size_t kCellName2d = 112, kCellName3d = 164;

inline uint8_t typeOf(const Bytes& element)
{
    return static_cast<uint8_t>(element[1] & 0x7f);
}

inline bool hasHeader(const Bytes& element)
{
    return element.size() >= 36;
}

// The edge values that fields are set to.
inline constexpr uint32_t kEdgeLongs[] = {
    0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 2, 0xFFFFFFFE,
    360u * 360000u, static_cast<uint32_t>(-360 * 360000), 90u * 360000u,
    0x7F800000, 0xFF800000, 0x7FC00000, 0xFFFF, 0x10000,  // infinities and NaN as floats
};
inline constexpr uint16_t kEdgeWords[] = {0, 1, 2, 3, 0xFFFF, 0x7FFF, 0x8000, 0x8001, 101, 5000};
inline constexpr uint8_t kEdgeBytes[] = {0, 1, 2, 3, 7, 8, 14, 15, 0x7F, 0x80, 0xFE, 0xFF};
// D-floats (their four words in file order) and IEEE doubles' bit patterns, which the module
// writes over D-floats in place: zero, one, minus one, the largest and smallest D-floats, an
// exponent of zero with a fraction, NaN, the infinities, and the largest double.
inline constexpr uint8_t kEdgeDoubles[][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x80, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x7F},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F},
    {0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x80, 0x7F},
};

// Offsets of the fields each layout reads beyond the header, by width: counts and characters
// (bytes), vertex counts (words), coordinates, angles and multipliers (32-bit values in word
// order), axes and centres (D-floats). 3D offsets follow the 2D ones in each list.
struct Fields {
    uint8_t type;
    std::vector<size_t> bytes, words, longs, doubles;
};
inline const std::vector<Fields>& fieldTable()
{
    static const std::vector<Fields> table = {
        {3, {}, {}, {36, 40, 44, 48, 52, 56}, {}},
        {4, {}, {36}, {38, 42, 46, 50}, {}},
        {6, {}, {36}, {38, 42, 46, 50}, {}},
        {11, {}, {36}, {38, 42, 46, 50}, {}},
        {21, {}, {36}, {38, 42, 46, 50}, {}},
        {15, {}, {}, {52}, {36, 44, 56, 64, 68, 76, 84}},
        {16, {}, {}, {36, 40, 60}, {44, 52, 64, 72, 76, 84, 92}},
        {17, {36, 37, 58, 74}, {}, {38, 42, 46, 50, 54, 62, 66, 70}, {}},
        {5, {38, 39, 40, 41, 42, 43}, {}, {}, {}},
        // Shared cells: the name's first bytes, the word count, the origin and the matrix.
        {34, {112, 113, 164, 165}, {36}, {100, 104, 148, 152, 156}, {68, 76, 84, 92, 76, 108, 140}},
        {35, {112, 113, 164, 165}, {36}, {100, 104, 148, 152, 156}, {68, 76, 84, 92, 76, 108, 140}},
    };
    return table;
}

// A new element of a known layout: the header with a random symbology and the core's bytes
// from the random source, with the counts made to fit.
inline Bytes makeElement(Random& random, uint8_t type, bool threeD)
{
    size_t core = 36;
    for (const Layout& layout : kLayouts)
        if (layout.type == type)
            core = threeD ? layout.core3d : layout.core2d;
    size_t extra = 0;
    uint8_t characters = 0;
    uint16_t vertices = 0;
    if (core == 38) {
        vertices = static_cast<uint16_t>(1 + pick(random, 8));
        extra = vertices * (threeD ? 12 : 8);
    } else if (type == 17) {
        characters = static_cast<uint8_t>(pick(random, 12));
        extra = characters + (characters & 1);
    }
    Bytes element(core + extra);
    for (uint8_t& byte : element)
        byte = static_cast<uint8_t>(pick(random, 256));
    element[0] = type == 5 ? 1 : static_cast<uint8_t>(pick(random, 64));
    element[1] = type;
    if (threeD && type != 5)
        element[0] |= 0xC0;
    putWord(element.data() + 30, 0);
    putWord(element.data() + 32, static_cast<uint16_t>(pick(random, 2) ? 0x8000 : 0));
    if (vertices)
        putWord(element.data() + 36, vertices);
    if (type == 17) {
        element[threeD ? 74 : 58] = characters;
        for (size_t i = 0; i < characters; ++i)
            element[(threeD ? 76 : 60) + i] = static_cast<uint8_t>('A' + pick(random, 26));
    }
    if (type == 34 || type == 35) {
        const size_t name = threeD ? kCellName3d : kCellName2d;
        std::memset(&element[name], 0, 16);
        element[name] = static_cast<uint8_t>('A' + pick(random, 3));
        putWord(element.data() + 36, static_cast<uint16_t>((core - 38) / 2 + pick(random, 200)));
    }
    return element;
}

// Makes a run of `count` elements from `first` the elements of a new shared-cell definition,
// inserted before them, and places it after them, or in place of one of them (a definition
// that places itself). The definition's word count covers the run, or misses it by a little.
inline void wrapInDefinition(Random& random, std::vector<Bytes>& elements, size_t first, size_t count)
{
    const bool threeD = pick(random, 2);
    Bytes definition = makeElement(random, 34, threeD);
    Bytes placement = makeElement(random, 35, threeD);
    const size_t name = threeD ? kCellName3d : kCellName2d;
    std::memcpy(&placement[name], &definition[name], 16);
    if (count > 0 && chance(random, 4))
        elements[first + pick(random, count)] = placement;
    size_t words = (definition.size() - 38) / 2;
    for (size_t i = first; i < first + count; ++i) {
        if (elements[i].size() < 4)
            continue;  // a marker stays as it is
        elements[i][0] |= 0x80;
        words += elements[i].size() / 2;
    }
    if (chance(random, 4))
        words += pick(random, 5) - 2;
    putWord(definition.data() + 36, static_cast<uint16_t>(words));
    elements.insert(elements.begin() + static_cast<long>(first + count), placement);
    elements.insert(elements.begin() + static_cast<long>(first), definition);
}

// The linkages that follow an element's core. A user linkage is (first byte x 2 + 2) bytes with
// bit 0x10 of its second byte set and its type in bytes 2-3; type 0x0041 is the shape fill,
// whose byte 8 is the fill colour. A database linkage is 8 bytes beginning 00 00 or 00 80.
inline Bytes fillLinkage(Random& random)
{
    Bytes linkage = {0x07, 0x10, 0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    linkage[8] = static_cast<uint8_t>(pick(random, 256));
    if (chance(random, 4))
        linkage[0] = static_cast<uint8_t>(pick(random, 256));  // a stated length of any size
    if (chance(random, 4))
        linkage[1] = static_cast<uint8_t>(pick(random, 256));
    return linkage;
}

// Makes a run of `count` elements from `first` the components of a new complex chain or
// complex shape (a shape sometimes with a fill linkage), inserted before them. Its word count,
// from its byte 38 on, covers the run, or misses it by a little.
inline void wrapInComplex(Random& random, std::vector<Bytes>& elements, size_t first, size_t count)
{
    const uint8_t type = pick(random, 2) ? 12 : 14;
    Bytes header = makeElement(random, type, pick(random, 2));
    if (type == 14 && pick(random, 2)) {
        const Bytes fill = fillLinkage(random);
        putWord(header.data() + 30, static_cast<uint16_t>((header.size() - 32) / 2));
        putWord(header.data() + 32, static_cast<uint16_t>(word(header.data() + 32) | 0x0800));
        header.insert(header.end(), fill.begin(), fill.end());
    }
    size_t words = (header.size() - 38) / 2;
    for (size_t i = first; i < first + count; ++i) {
        if (elements[i].size() < 4)
            continue;  // a marker stays as it is
        elements[i][0] |= 0x80;
        words += elements[i].size() / 2;
    }
    if (chance(random, 4))
        words += pick(random, 5) - 2;
    putWord(header.data() + 36, static_cast<uint16_t>(words));
    elements.insert(elements.begin() + static_cast<long>(first), header);
}

inline Bytes someLinkage(Random& random)
{
    switch (pick(random, 4)) {
    case 0: return {0x00, static_cast<uint8_t>(pick(random, 2) ? 0x80 : 0x00), 1, 2, 3, 4, 5, 6};
    case 1: {
        Bytes linkage(static_cast<size_t>(1 + pick(random, 6)) * 2 + 2);
        for (uint8_t& byte : linkage)
            byte = static_cast<uint8_t>(pick(random, 256));
        linkage[0] = static_cast<uint8_t>((linkage.size() - 2) / 2);
        linkage[1] |= 0x10;
        return linkage;
    }
    default: return fillLinkage(random);
    }
}

// The element's core length as the properties word and attribute index give it.
inline size_t coreLength(const Bytes& element)
{
    if (!hasHeader(element) || !(word(element.data() + 32) & 0x0800))
        return element.size();
    const int16_t index = static_cast<int16_t>(word(element.data() + 30));
    const long core = long{index} * 2 + 32;
    return core < 0 ? 0 : static_cast<size_t>(core);
}

// Appends a linkage (or several) after the element's core and points the attribute index at
// the core. Sometimes the element is cut off inside the last linkage.
inline void addLinkage(Random& random, Bytes& element)
{
    const size_t core = std::max<size_t>(std::min(coreLength(element), element.size()) & ~size_t{1}, 36);
    element.resize(core);
    const size_t count = 1 + pick(random, 3);
    size_t last = 0;
    for (size_t i = 0; i < count; ++i) {
        const Bytes linkage = someLinkage(random);
        element.insert(element.end(), linkage.begin(), linkage.end());
        last = linkage.size();
    }
    if (chance(random, 3))  // the last linkage cut off by the element's end, one word of it left
        element.resize(element.size() - 2 * (1 + pick(random, last / 2 - 1)));
    putWord(element.data() + 30, static_cast<uint16_t>((core - 32) / 2));
    putWord(element.data() + 32, static_cast<uint16_t>(word(element.data() + 32) | 0x0800));
}

// Sets one field of the element's layout (or any field past the header) to an edge value.
inline void setEdgeValue(Random& random, Bytes& element)
{
    const Fields* fields = nullptr;
    for (const Fields& candidate : fieldTable())
        if (candidate.type == typeOf(element))
            fields = &candidate;
    const size_t width = pick(random, 4);
    const std::vector<size_t> none;
    const std::vector<size_t>& offsets = !fields ? none
                                         : width == 0 ? fields->bytes
                                         : width == 1 ? fields->words
                                         : width == 2 ? fields->longs
                                                      : fields->doubles;
    const size_t size = width == 0 ? 1 : width == 1 ? 2 : width == 2 ? 4 : 8;
    size_t at;
    if (!offsets.empty() && !chance(random, 8))
        at = offsets[pick(random, offsets.size())];
    else if (element.size() > 36)
        at = 36 + pick(random, element.size() - 36);  // anywhere in the element's own data
    else
        return;
    if (at + size > element.size())
        return;
    switch (width) {
    case 0: element[at] = kEdgeBytes[pick(random, std::size(kEdgeBytes))]; break;
    case 1: putWord(&element[at], kEdgeWords[pick(random, std::size(kEdgeWords))]); break;
    case 2: putLong(&element[at], kEdgeLongs[pick(random, std::size(kEdgeLongs))]); break;
    default: std::memcpy(&element[at], kEdgeDoubles[pick(random, std::size(kEdgeDoubles))], 8);
    }
}

// Changes the header of one element (never into a marker, whose framing is one word): type, level, deleted bit, length, properties, attribute
// index or symbology.
inline void mutateHeader(Random& random, Bytes& element)
{
    if (isMarker(element)) {
        putWord(element.data(), static_cast<uint16_t>(word(element.data()) ^ (0x0100 << pick(random, 7))));
        return;
    }
    switch (pick(random, 9)) {
    case 0: element[1] = static_cast<uint8_t>((element[1] & 0x80) |
                                              (chance(random, 4) ? pick(random, 127)
                                                                 : kKnownTypes[pick(random, std::size(kKnownTypes))]));
            break;
    case 1: element[0] = static_cast<uint8_t>((element[0] & 0xC0) | pick(random, 64)); break;
    case 2: element[0] ^= static_cast<uint8_t>(0x40 << pick(random, 2)); break;  // 3D bits
    case 3: element[1] ^= 0x80; break;                                           // deleted
    case 4: {  // words to follow by a little: the element grows or shrinks by a few words
        const size_t words = 1 + pick(random, 4);
        if (pick(random, 2))
            element.resize(element.size() + 2 * words, static_cast<uint8_t>(pick(random, 256)));
        else
            element.resize(element.size() > 4 + 2 * words ? element.size() - 2 * words : 4);
        break;
    }
    case 5:
        if (hasHeader(element))
            putWord(element.data() + 32,
                    static_cast<uint16_t>(word(element.data() + 32) ^ (1u << pick(random, 16))));
        break;
    case 6:
        if (hasHeader(element))
            putWord(element.data() + 32, static_cast<uint16_t>(word(element.data() + 32) ^
                                                               (pick(random, 2) ? 0x0800 : 0x8000)));
        break;
    case 7:
        if (hasHeader(element)) {
            const uint16_t index = pick(random, 2)
                ? static_cast<uint16_t>((element.size() - 32) / 2 + pick(random, 5) - 2)
                : kEdgeWords[pick(random, std::size(kEdgeWords))];
            putWord(element.data() + 30, index);
        }
        break;
    default:
        if (hasHeader(element))
            putWord(element.data() + 34, static_cast<uint16_t>(pick(random, 65536)));
    }
}

// A colour table of random triplets, on level 1 as the dispatch wants it.
inline Bytes colourTable(Random& random)
{
    Bytes element = makeElement(random, 5, false);
    if (chance(random, 4))
        element.resize(36 + 2 * pick(random, 400));  // shorter than its triplets
    return element;
}

// The mutations at element level. Returns false when the design has nothing to apply it to.
inline bool mutateDesign(Random& random, Design& design)
{
    std::vector<Bytes>& elements = design.elements;
    const size_t n = elements.size();
    switch (pick(random, 14)) {
    case 11: {  // a run of elements made a shared-cell definition, and placed
        const size_t from = pick(random, n + 1);
        wrapInDefinition(random, elements, from, pick(random, std::min<size_t>(n - from, 6) + 1));
        return true;
    }
    case 13: {  // a run of elements made the components of a complex chain or shape
        const size_t from = pick(random, n + 1);
        wrapInComplex(random, elements, from, pick(random, std::min<size_t>(n - from, 6) + 1));
        return true;
    }
    case 0:  // delete
        if (n == 0)
            return false;
        elements.erase(elements.begin() + static_cast<long>(pick(random, n)));
        return true;
    case 1: {  // duplicate
        if (n == 0)
            return false;
        const size_t from = pick(random, n);
        const Bytes copy = elements[from];
        elements.insert(elements.begin() + static_cast<long>(pick(random, n + 1)), copy);
        return true;
    }
    case 2: {  // move
        if (n < 2)
            return false;
        const size_t from = pick(random, n);
        Bytes element = std::move(elements[from]);
        elements.erase(elements.begin() + static_cast<long>(from));
        elements.insert(elements.begin() + static_cast<long>(pick(random, n)), std::move(element));
        return true;
    }
    case 3: {  // insert a new element of a known layout, or an end marker
        const uint8_t type = kKnownTypes[pick(random, std::size(kKnownTypes))];
        elements.insert(elements.begin() + static_cast<long>(pick(random, n + 1)),
                        chance(random, 6)
                            ? Bytes{0xFF, static_cast<uint8_t>(pick(random, 2) ? 0xFF : 0x7F)}
                            : makeElement(random, type, pick(random, 2)));
        return true;
    }
    case 4:  // a colour table
        if (!chance(random, 3))
            return mutateDesign(random, design);
        elements.insert(elements.begin() + static_cast<long>(pick(random, n + 1)), colourTable(random));
        return true;
    case 5: case 6:
        if (n == 0)
            return false;
        mutateHeader(random, elements[pick(random, n)]);
        return true;
    case 7: {  // a linkage: a fill, a database or user linkage, or one cut off
        if (n == 0)
            return false;
        Bytes& element = elements[pick(random, n)];
        if (isMarker(element))
            return false;
        addLinkage(random, element);
        return true;
    }
    case 8: case 9: case 10:
        if (n == 0)
            return false;
        setEdgeValue(random, elements[pick(random, n)]);
        return true;
    default:  // delete a run of elements
        if (n == 0)
            return false;
        const size_t from = pick(random, n);
        elements.erase(elements.begin() + static_cast<long>(from),
                       elements.begin() + static_cast<long>(from + 1 + pick(random, n - from)));
        return true;
    }
}

// Cross-over: a run of whole elements of the second design spliced into the first, in place
// of a run of its own.
inline Design crossOver(Random& random, const Design& first, const Design& second)
{
    Design out;
    const size_t n1 = first.elements.size(), n2 = second.elements.size();
    const size_t cut = pick(random, n1 + 1);
    const size_t resume = cut + pick(random, n1 - cut + 1);
    const size_t from = pick(random, n2 + 1);
    const size_t to = from + pick(random, n2 - from + 1);
    out.elements.assign(first.elements.begin(), first.elements.begin() + static_cast<long>(cut));
    out.elements.insert(out.elements.end(), second.elements.begin() + static_cast<long>(from),
                        second.elements.begin() + static_cast<long>(to));
    out.elements.insert(out.elements.end(), first.elements.begin() + static_cast<long>(resume),
                        first.elements.end());
    out.tail = pick(random, 2) ? first.tail : second.tail;
    return out;
}

}  // namespace dgnmutate
