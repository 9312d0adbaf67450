/*
 * Encodes drawing elements into one growing byte buffer that becomes a design file. Each typed
 * method, such as a line, an arc or a text, first packs its own fields into a Body, then hands
 * that to element(), and appendElement() puts the common header in front and any linkage behind.
 * Complex elements and shared-cell definitions take a second Builder's finished bytes, mark each
 * element in them as a part, and append them after a header whose count spans them. The buffer
 * only grows, so call order is file order: the signature comes first and the end marker last.
 */
#include "tests/builder/dgn_builder.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace dgnbuild {

namespace {

// Two leading words (4 bytes), six range integers (24), then graphic group, attribute index,
// properties and symbology (8).
constexpr size_t kHeaderBytes = 36;
constexpr uint16_t kPropertyAttributes = 0x0800;

void append(Bytes& out, const uint8_t* data, size_t size)
{
    out.insert(out.end(), data, data + size);
}

template <size_t N>
void append(Bytes& out, const std::array<uint8_t, N>& data)
{
    append(out, data.data(), N);
}

}  // namespace

std::array<uint8_t, 2> wordBytes(uint16_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

// The halves are swapped but each half stays little-endian, so 1 becomes 00 00 01 00 and
// 0x00010002 becomes 01 00 02 00.
std::array<uint8_t, 4> int32Bytes(int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    const auto high = wordBytes(static_cast<uint16_t>(bits >> 16));
    const auto low = wordBytes(static_cast<uint16_t>(bits));
    return {high[0], high[1], low[0], low[1]};
}

// Repacks the bits of an IEEE double rather than doing arithmetic, so no rounding occurs. Example:
// 1.0 is 0.5 * 2^1, so the exponent field is 1 + 128 = 129, the fraction is 0, the first word is
// 129 << 7 = 0x4080 and the bytes are 80 40 followed by six zeros.
std::array<uint8_t, 8> dfloatBytes(double value)
{
    // Zero has no leading 1 bit to imply, so it is written as eight zero bytes; negative zero also
    // lands here and loses its sign.
    if (value == 0)
        return {};
    if (!std::isfinite(value))
        throw std::invalid_argument("a D-float holds no infinity or NaN");
    int binaryExponent;
    std::frexp(std::fabs(value), &binaryExponent);  // |value| = f * 2^e, 0.5 <= f < 1
    // The format's value is (1 + fraction) * 2^(exponent - 129).
    const int exponent = binaryExponent + 128;
    // The exponent field has 8 bits and 0 is kept for zero, so magnitudes run from 2^-128 to just
    // under 2^127. Subnormal doubles fall far below that and are refused, which is why the
    // fraction taken below can assume an implied leading 1.
    if (exponent < 1 || exponent > 255)
        throw std::invalid_argument("value outside the D-float range");
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Both formats leave out the leading 1, so the 52 stored bits only need moving up to the top
    // of the 55-bit field; the 3 new low bits are zero.
    const uint64_t fraction = (bits & ((uint64_t{1} << 52) - 1)) << 3;  // 55 fraction bits
    // Sign in bit 15, exponent in bits 7 to 14, and the top 7 of the 55 fraction bits below them.
    // The other 48 follow in three words, most significant first.
    const uint16_t word0 = static_cast<uint16_t>((value < 0 ? 0x8000 : 0) | (exponent << 7) |
                                                 ((fraction >> 48) & 0x7f));
    const uint16_t words[4] = {word0, static_cast<uint16_t>(fraction >> 32),
                               static_cast<uint16_t>(fraction >> 16),
                               static_cast<uint16_t>(fraction)};
    std::array<uint8_t, 8> out{};
    for (int i = 0; i < 4; ++i) {
        const auto w = wordBytes(words[i]);
        out[2 * i] = w[0];
        out[2 * i + 1] = w[1];
    }
    return out;
}

// 90 degrees gives 32,400,000 and a full circle 129,600,000. Halves round away from zero.
int32_t angleUnits(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 360000.0));
}

Bytes shapeFill(int colour)
{
    Bytes linkage(16, 0);
    linkage[0] = 7;     // words to follow: 7 x 2 + 2 bytes in all
    linkage[1] = 0x10;  // a user linkage
    linkage[2] = 0x41;  // of type 0x0041, the shape fill
    linkage[8] = static_cast<uint8_t>(colour);
    return linkage;
}

// Style takes bits 0 to 2, weight bits 3 to 7 and colour the high byte; values out of range are
// masked, not refused. Style 2, weight 8, colour 8 gives 2 + 64 + 0x0800 = 0x0842.
uint16_t Symbology::word() const
{
    return static_cast<uint16_t>((style & 7) | ((weight & 31) << 3) | ((colour & 255) << 8));
}

Body& Body::u8(uint8_t value)
{
    data_.push_back(value);
    return *this;
}

Body& Body::word(uint16_t value)
{
    append(data_, wordBytes(value));
    return *this;
}

Body& Body::int32(int32_t value)
{
    append(data_, int32Bytes(value));
    return *this;
}

Body& Body::dfloat(double value)
{
    append(data_, dfloatBytes(value));
    return *this;
}

Body& Body::point(const IntPoint& point, Dimension dimension)
{
    int32(point.x).int32(point.y);
    if (dimension == Dimension::Three)
        int32(point.z);
    return *this;
}

Body& Body::point(const RealPoint& point, Dimension dimension)
{
    dfloat(point.x).dfloat(point.y);
    if (dimension == Dimension::Three)
        dfloat(point.z);
    return *this;
}

Body& Body::bytes(const Bytes& bytes)
{
    append(data_, bytes.data(), bytes.size());
    return *this;
}

Body& Body::zeros(size_t count)
{
    data_.insert(data_.end(), count, 0);
    return *this;
}

// Takes the builder's buffer and last-element offset by reference, since a free function cannot
// reach those private members. `body` is a copy so that it can be padded here without touching the
// caller's.
static Builder& appendElement(Builder& builder, Bytes& out, size_t& last, uint16_t firstWord,
                              Bytes body, const Header& header)
{
    if (body.size() % 2 != 0)
        body.push_back(0);
    // Checked before anything is appended, so a refused element leaves the file as it was.
    if (header.linkage.size() % 2 != 0)
        throw std::invalid_argument("attribute linkage must be whole words");
    const size_t core = kHeaderBytes + body.size();
    const size_t total = core + header.linkage.size();
    const bool linked = !header.linkage.empty() || header.attributeIndex.has_value();
    // The count leaves out the first two words. A 2D line has 36 + 16 = 52 bytes, or 26 words, so
    // it stores 24. An override changes only this field, not the bytes written.
    const uint16_t wordsToFollow =
        header.wordsToFollow.value_or(static_cast<uint16_t>(total / 2 - 2));
    // The index counts words from byte 32, just after the index field, to the end of the core: for
    // a 52-byte core, (52 - 32) / 2 = 10. Overriding the index alone also sets the attributes bit,
    // even with no linkage present.
    const int16_t attributeIndex =
        linked ? header.attributeIndex.value_or(static_cast<int16_t>((core - 32) / 2)) : 0;
    const uint16_t properties =
        static_cast<uint16_t>(header.properties | (linked ? kPropertyAttributes : 0));

    last = out.size();
    append(out, wordBytes(firstWord));
    append(out, wordBytes(wordsToFollow));
    for (int32_t value : header.range)
        append(out, int32Bytes(value));
    append(out, wordBytes(header.graphicGroup));
    append(out, wordBytes(static_cast<uint16_t>(attributeIndex)));
    append(out, wordBytes(properties));
    append(out, wordBytes(header.symbology.word()));
    append(out, body.data(), body.size());
    append(out, header.linkage.data(), header.linkage.size());
    return builder;
}

// Deleted flag in bit 15, type in bits 8 to 14, complex flag in bit 7, level in bits 0 to 5. A
// type 3 element on level 1 gives 0x0301, or 0x0381 as a part of a complex element.
static uint16_t firstWordOf(int type, int level, bool deleted, bool complex = false)
{
    return static_cast<uint16_t>((deleted ? 0x8000 : 0) | ((type & 0x7f) << 8) | (complex ? 0x80 : 0) |
                                 (level & 0x3f));
}

Builder& Builder::use(Dimension dimension)
{
    dimension_ = dimension;
    return *this;
}

// `body` must already be encoded for the wanted dimension, as dimension_ is not consulted here.
Builder& Builder::element(int type, const Bytes& body, Header header)
{
    return appendElement(*this, bytes_, lastElement_,
                         firstWordOf(type, header.level, header.deleted, header.complex), body, header);
}

Builder& Builder::signature(size_t bodyBytes)
{
    // Written as whole constants because the 3D word also has bit 6 set, which firstWordOf()
    // cannot produce.
    const uint16_t word = dimension_ == Dimension::Three ? 0x09C8 : 0x0908;
    return appendElement(*this, bytes_, lastElement_, word, Bytes(bodyBytes, 0), Header{});
}

Builder& Builder::colourTable(const ColourTriplets& triplets, Header header)
{
    auto put = [](Body& body, const Rgb& colour) {
        body.u8(colour.red).u8(colour.green).u8(colour.blue);
    };
    Body body;
    // These two bytes fill 36 and 37, so that the background triplet starts at byte 38. Colour n
    // then starts at byte 41 + 3n, so colour 3 is at byte 50.
    body.zeros(2);
    put(body, triplets[kBackgroundColour]);
    for (int colour = 0; colour < kBackgroundColour; ++colour)
        put(body, triplets[colour]);
    return element(kColourTable, body.data(), header);
}

Builder& Builder::line(IntPoint start, IntPoint end, Header header)
{
    Body body;
    body.point(start, dimension_).point(end, dimension_);
    return element(kLine, body.data(), header);
}

Builder& Builder::vertices(int type, const std::vector<IntPoint>& points, Header header)
{
    Body body;
    body.word(static_cast<uint16_t>(points.size()));
    for (const IntPoint& point : points)
        body.point(point, dimension_);
    return element(type, body.data(), header);
}

Builder& Builder::lineString(const std::vector<IntPoint>& points, Header header)
{
    return vertices(kLineString, points, header);
}

Builder& Builder::shape(const std::vector<IntPoint>& points, Header header)
{
    return vertices(kShape, points, header);
}

Builder& Builder::curve(const std::vector<IntPoint>& points, Header header)
{
    return vertices(kCurve, points, header);
}

Builder& Builder::bsplinePoles(const std::vector<IntPoint>& points, Header header)
{
    return vertices(kBsplinePoles, points, header);
}

// One angle of 4 bytes in 2D, four integers of 16 bytes in 3D; the field that does not apply is
// ignored.
static void orientationOrRotation(Body& body, Dimension dimension, int32_t rotation,
                                  const std::array<int32_t, 4>& orientation)
{
    if (dimension == Dimension::Two) {
        body.int32(rotation);
        return;
    }
    for (int32_t value : orientation)
        body.int32(value);
}

Builder& Builder::ellipse(const Ellipse& ellipse, Header header)
{
    Body body;
    body.dfloat(ellipse.primary).dfloat(ellipse.secondary);
    orientationOrRotation(body, dimension_, ellipse.rotation, ellipse.orientation);
    body.point(ellipse.centre, dimension_);
    return element(kEllipse, body.data(), header);
}

Builder& Builder::arc(const Arc& arc, Header header)
{
    Body body;
    // Negating INT32_MIN overflows, and its magnitude would not fit beside the sign bit.
    if (arc.sweep == INT32_MIN)
        throw std::invalid_argument("a sweep's magnitude has 31 bits");
    // Sign and magnitude, not two's complement: a sweep of -1 is stored as 0x80000001.
    const uint32_t sweep = arc.sweep < 0 ? 0x80000000u | static_cast<uint32_t>(-arc.sweep)
                                         : static_cast<uint32_t>(arc.sweep);
    body.int32(arc.start).int32(static_cast<int32_t>(sweep)).dfloat(arc.primary).dfloat(arc.secondary);
    orientationOrRotation(body, dimension_, arc.rotation, arc.orientation);
    body.point(arc.centre, dimension_);
    return element(kArc, body.data(), header);
}

Builder& Builder::text(const Text& text, Header header)
{
    if (text.characters.size() > 255)
        throw std::invalid_argument("a text holds at most 255 characters");
    Body body;
    body.u8(text.font).u8(text.justification);
    body.int32(text.lengthMultiplier).int32(text.heightMultiplier);
    orientationOrRotation(body, dimension_, text.rotation, text.orientation);
    body.point(text.origin, dimension_);
    // The count is of characters without padding: "HOUSE" makes a 2D body of 24 + 5 = 29 bytes,
    // which appendElement() pads to 30 while the count stays 5.
    body.u8(text.count.value_or(static_cast<uint8_t>(text.characters.size()))).u8(0);
    body.bytes(Bytes(text.characters.begin(), text.characters.end()));
    return element(kText, body.data(), header);
}

// The body shared by definitions and placements: 3D 144 bytes (180 in all), 2D 92 (128).
static Bytes sharedCellBody(const SharedCell& cell, Dimension dimension, uint16_t words)
{
    if (cell.name.size() > 16)
        throw std::invalid_argument("a shared cell's name has at most 16 bytes");
    const int n = dimension == Dimension::Three ? 3 : 2;
    // Shared cells store these integers in plain little-endian order, unlike Body::int32(): 1
    // becomes 01 00 00 00.
    auto little = [](Body& body, int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        body.u8(static_cast<uint8_t>(bits)).u8(static_cast<uint8_t>(bits >> 8));
        body.u8(static_cast<uint8_t>(bits >> 16)).u8(static_cast<uint8_t>(bits >> 24));
    };
    Body body;
    body.word(words).zeros(4).word(1).zeros(8);
    // The steps of 3 here and in the matrix loop hold in 2D as well: the inputs keep their 3D
    // shape, and the z entries are skipped.
    for (int k = 0; k < 2; ++k)
        for (int axis = 0; axis < n; ++axis)
            little(body, cell.range[3 * k + axis]);
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
            body.dfloat(cell.matrix[3 * row + column]);
    little(body, cell.origin.x);
    little(body, cell.origin.y);
    if (n == 3)
        little(body, cell.origin.z);
    little(body, static_cast<int32_t>(cell.number));
    Bytes name(cell.name.begin(), cell.name.end());
    name.resize(16, 0);
    body.bytes(name);
    return body.data();
}

// The body is built twice: once with a zero count to learn its size, then with the real one.
Builder& Builder::sharedCellDefinition(const SharedCell& cell, const Builder& elements,
                                       std::optional<uint16_t> words, Header header)
{
    Bytes parts = elements.bytes();
    // Steps from element to element by each one's stored word count, so a part whose count was
    // overridden to a wrong value throws the walk off. The flag goes in bit 7 of the first word,
    // its low byte. Each step is at least 4 bytes, so the loop ends.
    for (size_t at = 0; at + 4 <= parts.size();) {
        parts[at] |= 0x80;
        at += (parts[at + 2] | parts[at + 3] << 8) * 2u + 4u;
    }
    const Bytes body = sharedCellBody(cell, dimension_, 0);
    // The count starts after itself, at byte 38. A 2D definition without linkage, holding one
    // 52-byte line, counts 36 + 92 - 38 + 52 = 142 bytes, or 71 words.
    const size_t counted = kHeaderBytes + body.size() + header.linkage.size() - 38 + parts.size();
    const uint16_t total = words.value_or(static_cast<uint16_t>(counted / 2));
    element(kSharedCellDefinition, sharedCellBody(cell, dimension_, total), header);
    const size_t definition = lastElement_;
    raw(parts);
    lastElement_ = definition;
    return *this;
}

// The header of a complex chain or shape and its components, marked complex.
static Bytes complexParts(const Builder& components, size_t* count)
{
    Bytes parts = components.bytes();
    *count = 0;
    for (size_t at = 0; at + 4 <= parts.size(); ++*count) {
        parts[at] |= 0x80;
        at += (parts[at + 2] | parts[at + 3] << 8) * 2u + 4u;
    }
    return parts;
}

static Builder& complexElement(Builder& file, int type, const Builder& components,
                               std::optional<uint16_t> words, const Header& header)
{
    size_t count = 0;
    // Two 52-byte lines and no linkage give 2 + 104 = 106 bytes, so the header stores 53 words and
    // 2 components.
    const Bytes parts = complexParts(components, &count);
    // The header is 40 bytes and its linkage: the count covers its last 2 + linkage bytes.
    const size_t counted = 2 + header.linkage.size() + parts.size();
    Body body;
    body.word(words.value_or(static_cast<uint16_t>(counted / 2))).word(static_cast<uint16_t>(count));
    file.element(type, body.data(), header);
    // Kept so that lastElementOffset() gives the header afterwards, not one of its components.
    const size_t headerAt = file.lastElementOffset();
    file.raw(parts);
    file.markLastElement(headerAt);
    return file;
}

Builder& Builder::complexChain(const Builder& components, std::optional<uint16_t> words, Header header)
{
    return complexElement(*this, kComplexChain, components, words, header);
}

Builder& Builder::complexShape(const Builder& components, std::optional<uint16_t> words, Header header)
{
    return complexElement(*this, kComplexShape, components, words, header);
}

Builder& Builder::sharedCell(const SharedCell& cell, Header header)
{
    return element(kSharedCell, sharedCellBody(cell, dimension_, 0), header);
}

// Bypasses appendElement(), so the element is 4 bytes long, with no range, properties or
// symbology.
Builder& Builder::zeroWords(int type, int level, bool deleted)
{
    lastElement_ = bytes_.size();
    append(bytes_, wordBytes(firstWordOf(type, level, deleted)));
    append(bytes_, wordBytes(0));
    return *this;
}

Builder& Builder::endOfDesign(uint16_t marker)
{
    lastElement_ = bytes_.size();
    append(bytes_, wordBytes(marker));
    return *this;
}

// Appends words as they are, without a header; like raw(), it leaves lastElementOffset()
// unchanged.
Builder& Builder::words(const std::vector<uint16_t>& words)
{
    for (uint16_t value : words)
        append(bytes_, wordBytes(value));
    return *this;
}

Builder& Builder::raw(const Bytes& bytes)
{
    append(bytes_, bytes.data(), bytes.size());
    return *this;
}

void Builder::write(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    // A file that could not be opened also fails the write, so this one check covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace dgnbuild
