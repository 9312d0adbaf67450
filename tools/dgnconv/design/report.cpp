/*
 * Turns a file's report, its warnings, a failure or a single drawing object into output, in two
 * parallel forms: JSON values and plain text. The JSON builders only assemble a value; jsonLine
 * then serialises it through appendJson and jsonString instead of the library's own dump, so that
 * strings with bytes that are not UTF-8 can still be written. The text builders put their lines
 * together directly and share numberText, so a coordinate reads alike in a summary and in an
 * object's line. No state is kept between calls: each function reads its arguments and returns a
 * new value.
 */
#include "tools/dgnconv/design/report.h"

#include <charconv>
#include <optional>

#include "interface/results.h"
#include "kernels/vector_objects.h"
#include "tools/dgnconv/base/values.h"

namespace dgnconv {

using json = Json;

namespace {

json pointJson(const Point3& point)
{
    return json::array({point.x, point.y, point.z});
}

// A point holds no spaces, because objectLine puts a space between points: (0,0,0) (10,5,0) splits
// cleanly into two.
std::string pointText(const Point3& point)
{
    return "(" + numberText(point.x) + "," + numberText(point.y) + "," + numberText(point.z) + ")";
}

// Used by objectLine only; objectJson gives the style's number as it stands. A style outside the
// list becomes "unknown", so an odd drawing can still be dumped.
const char* penStyleName(int32_t style)
{
    switch (style) {
    case VK_PEN_SOLID:
        return "solid";
    case VK_PEN_DASH:
        return "dash";
    case VK_PEN_DOT:
        return "dot";
    case VK_PEN_DASHDOT:
        return "dashdot";
    case VK_PEN_DASHDOTDOT:
        return "dashdotdot";
    case VK_PEN_NULL:
        return "null";
    default:
        return "unknown";
    }
}

const char* brushStyleName(int32_t style)
{
    switch (style) {
    case VK_BRUSH_SOLID:
        return "solid";
    case VK_BRUSH_HOLLOW:
        return "hollow";
    default:
        return "unknown";
    }
}

// "left-top", "centre-middle", ...: the horizontal part, then the vertical part.
// The drawing keeps only the nine alignments; anything else is "unknown".
std::string alignmentText(int32_t alignment)
{
    const std::optional<vk::TextAlignment> placement = vk::decodeAlignment(alignment);
    if (!placement)
        return "unknown";
    // The last arm of each choice is the fall-through: what is neither right nor centre is "left",
    // and below, what is neither bottom nor middle is "top".
    const char* across = placement->horizontal == vk::HorizontalAlign::right    ? "right"
                         : placement->horizontal == vk::HorizontalAlign::centre ? "centre"
                                                                                : "left";
    const char* down = placement->vertical == vk::VerticalAlign::bottom   ? "bottom"
                       : placement->vertical == vk::VerticalAlign::middle ? "middle"
                                                                          : "top";
    return std::string(across) + "-" + down;
}

// The total comes first, then the kinds that occur: two lines and one arc give "3: 2 lines, 1
// arc". With no objects the result is just "0", without a colon. The counts are indexed by the
// kind's enum value, so the array must have a slot for each entry of kObjectKinds.
std::string countsText(const KindCounts& counts)
{
    std::size_t all = 0;
    std::string parts;
    for (ObjectKind kind : vk::kObjectKinds) {
        const std::size_t count = counts[static_cast<std::size_t>(kind)];
        all += count;
        if (count == 0)
            continue;
        // While parts is still empty this is the first kind shown, so it gets the colon that
        // follows the total; later kinds get a comma.
        parts += parts.empty() ? ": " : ", ";
        parts += std::to_string(count) + " " + vk::objectKindName(kind) + (count == 1 ? "" : "s");
    }
    return std::to_string(all) + parts;
}

}  // namespace

// Unknown levels (null) and known levels without objects ([]) stay distinct.
json levelsJson(const std::optional<LevelCounts>& levels)
{
    if (!levels)
        return nullptr;
    // Starting from an explicit array makes an empty list print as [] where a default value would
    // print as null. It also makes push_back add the braced pairs as one object.
    json out = json::array();
    for (const LevelCount& level : *levels)
        out.push_back({{"level", level.level}, {"objects", level.objects}});
    return out;
}

// The number before the colon counts levels, not objects: level 2 with 58 objects and level 3 with
// 248 give "2: 2 (58), 3 (248)".
std::string levelCountsText(const LevelCounts& levels)
{
    if (levels.empty())
        return "none (no objects)";
    std::string text = std::to_string(levels.size()) + ":";
    for (std::size_t i = 0; i < levels.size(); ++i)
        text += (i == 0 ? " " : ", ") + std::to_string(levels[i].level) + " (" +
                std::to_string(levels[i].objects) + ")";
    return text;
}

// Tries plain decimal notation first and falls back to the shortest form, which may use an
// exponent, when the digits do not fit the buffer. Both conversions give text that reads back as
// the same double.
std::string numberText(double value)
{
    // The size sets where exponents begin: 1e31 takes exactly 32 characters and is written out,
    // while 1e32 needs 33, fails with an error code and becomes "1e+32". No terminating zero is
    // written, so the string is built from the end pointer.
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

namespace {

// The length of the UTF-8 sequence that starts `text` at `at` (as RFC 3629 allows: no
// overlong form, no surrogate, nothing past U+10FFFF), or 0 when none does.
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    // Reads without a bounds check: the caller must pass `at` below the text's size, and later
    // bytes may be read only once the length has been tested. The cast keeps bytes from 0x80 up
    // positive where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would be a surrogate, as ED A0 80 would be U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // The same narrowing for four bytes: F0 needs at least 0x90 to reach U+10000, and F4 at
        // most 0x8F to stay within U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test must come first, since it is what allows byte(1) to be read when a sequence is
    // cut off at the end of the text.
    if (at + length > text.size() || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// Walks the value depth first and appends to one shared string, so nested values need no temporary
// copies. Objects and arrays are handled here only so that each string inside them, keys included,
// reaches jsonString.
void appendJson(std::string& out, const json& value)
{
    switch (value.type()) {
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            out += jsonString(key);
            out += ':';
            appendJson(out, member);
        }
        out += '}';
        break;
    }
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json& element : value) {
            if (!first)
                out += ',';
            first = false;
            appendJson(out, element);
        }
        out += ']';
        break;
    }
    case json::value_t::string:
        out += jsonString(value.get_ref<const std::string&>());
        break;
    // Numbers, booleans and null hold no text, so the library's dump cannot meet invalid UTF-8
    // here, which by default makes it throw.
    default:
        out += value.dump();
        break;
    }
}

}  // namespace

// Goes through the text one UTF-8 sequence at a time. Valid characters beyond ASCII are copied as
// they are; quotes, backslashes and control characters are escaped, which also keeps a newline
// inside a string from breaking jsonLine's single line.
std::string jsonString(std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8Length(text, at);
        if (length == 0) {
            out += "\\udc";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    out += '"';
    return out;
}

std::string jsonLine(const json& value)
{
    std::string line;
    appendJson(line, value);
    line += '\n';
    return line;
}

json infoJson(const FileReport& report)
{
    // Each kind gets a key even when its count is 0, unlike in countsText, so a reader need not
    // test for missing keys.
    json objects = json::object();
    for (ObjectKind kind : vk::kObjectKinds)
        objects[vk::objectKindName(kind)] = report.counts[static_cast<std::size_t>(kind)];
    const auto box = [](const Extents& extents) -> json {
        if (extents.empty)
            return nullptr;
        return json::array({json::array({extents.minX, extents.minY}),
                            json::array({extents.maxX, extents.maxY})});
    };
    json out = {
        {"file", report.file.string()},
        {"result", FLT_SUCCESS},
        {"format", report.info.format},
        {"width", report.info.width},
        {"height", report.info.height},
        {"bitsPerPixel", report.info.bitsPerPixel},
        {"imageSize", report.info.imageSize},
        {"objects", objects},
    };
    // The key is left out when the levels are unknown, so the null that levelsJson can return does
    // not appear here.
    if (report.levels)
        out["levels"] = levelsJson(report.levels);
    // The same box is given twice: converted by the frame, with the units named beside it, and
    // below as stored in design units.
    out["extents"] = box(report.frame.extents(report.extents));
    out["extentsIn"] = unitsName(report.frame.units());
    out["designExtents"] = box(report.extents);
    if (report.header) {
        const DesignHeader& header = *report.header;
        out["design"] = formatName(header);
        if (header.units)
            out["units"] = {{"master", header.units->masterName},
                            {"sub", header.units->subName},
                            {"subPerMaster", header.units->subPerMaster},
                            {"designPerSub", header.units->designPerSub}};
        // The origin goes inside the units object, so it is written only when that object exists;
        // otherwise the subscript would create a units object holding nothing else.
        if (header.units && header.origin)
            out["units"]["origin"] = *header.origin;
    }
    out["warnings"] = warningsJson(report.warnings);
    out["partial"] = nullptr;
    // Result and partial already have their places, and assigning to an existing key of an ordered
    // object keeps its position. A damaged design therefore differs in values, plus an error key
    // at the end, but not in order.
    if (report.damage) {
        out["result"] = FLT_ERR_FILE_READ;
        out["partial"] = {{"damagedAt", report.damage->offset},
                          {"objectsBefore", report.damage->objects}};
        out["error"] = damageText(*report.damage);
    }
    return out;
}

json warningsJson(const std::vector<Warning>& warnings)
{
    json out = json::array();
    // A negative offset means that the warning has no position and becomes null. Both arms of that
    // choice are wrapped in json because a conditional needs one common type.
    for (const Warning& warning : warnings)
        out.push_back({{"kind", warning.kind},
                       {"count", warning.count},
                       {"offset", warning.offset >= 0 ? json(warning.offset) : json(nullptr)},
                       {"words", warning.words}});
    return out;
}

json failureJson(const std::filesystem::path& file, const Failure& failure)
{
    return {{"file", file.string()}, {"result", failure.code}, {"error", failure.cause}};
}

// Labels are padded to one column. The levels, units, partial and left out lines appear only when
// there is something to say; the others are always present.
std::string infoText(const FileReport& report)
{
    const FileInfo& info = report.info;
    std::string text = report.file.string() + "\n";
    // With a header the name comes first and the number follows in brackets; without one the
    // number leads, and only the DGN format gets a description.
    text += "  format      " +
            (report.header ? formatName(*report.header) + " (" + std::to_string(info.format) + ")"
                           : std::to_string(info.format) +
                                 (info.format == FLT_FORMAT_DGN ? " (DGN design file)" : "")) +
            "\n";
    text += "  picture     " + std::to_string(info.width) + " x " + std::to_string(info.height) +
            " pixels, " + std::to_string(info.bitsPerPixel) + " bits per pixel, " +
            std::to_string(info.imageSize) + " bytes\n";
    text += "  objects     " + countsText(report.counts) + "\n";
    if (report.levels)
        text += "  levels      " + levelCountsText(*report.levels) + "\n";
    // Emptiness is tested on the stored extents before the frame converts them, so no numbers are
    // printed for a drawing without objects.
    if (report.extents.empty)
        text += "  extents     none (no objects)\n";
    else {
        const Extents extents = report.frame.extents(report.extents);
        text += "  extents     (" + numberText(extents.minX) + ", " + numberText(extents.minY) +
                ") to (" + numberText(extents.maxX) + ", " + numberText(extents.maxY) + ") " +
                report.frame.label() + "\n";
    }
    if (report.header && report.header->units) {
        text += "  units       " + unitsText(*report.header->units);
        if (report.header->origin) {
            const auto& origin = *report.header->origin;
            // The third coordinate is shown for a 3D design only; infoJson gives the origin whole
            // in either case.
            text += ", global origin (" + numberText(origin[0]) + ", " + numberText(origin[1]) +
                    (report.header->threeD ? ", " + numberText(origin[2]) : "") + ")";
        }
        text += "\n";
    }
    if (report.damage)
        text += "  partial     " + damageText(*report.damage) + "\n";
    for (const Warning& warning : report.warnings)
        text += "  left out    " + warningText(warning) + "\n";
    return text;
}

// The common members come first, then those of the object's kind, then the brush if it has one.
// Pen and brush styles and the alignment stay numbers here, whereas objectLine names them.
json objectJson(const DrawingObject& object)
{
    json out = {{"kind", vk::objectKindName(object.kind)}};
    // The design's level, or the drawing's layer when it is no level's.
    if (object.level)
        out["level"] = *object.level;
    else
        out["layer"] = object.layer;
    out["pen"] = {{"style", object.pen.style},
                  {"width", object.pen.width},
                  {"colour", colourText(object.pen.colour)}};
    switch (object.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
    case ObjectKind::polygon: {
        json points = json::array();
        for (const Point3& point : object.points)
            points.push_back(pointJson(point));
        out["points"] = std::move(points);
        break;
    }
    case ObjectKind::ellipse:
        out["centre"] = pointJson(object.centre);
        out["radii"] = json::array({object.radii[0], object.radii[1]});
        break;
    case ObjectKind::arc:
        out["centre"] = pointJson(object.centre);
        out["radius"] = object.radius;
        out["start"] = object.start;
        out["sweep"] = object.sweep;
        break;
    case ObjectKind::text:
        out["origin"] = pointJson(object.origin);
        // JSON strings must be UTF-8, so the design's 8-bit text is converted before it is stored.
        out["text"] = latin1ToUtf8(object.text);
        out["height"] = object.height;
        out["width"] = object.width;
        if (object.alignment)
            out["alignment"] = *object.alignment;
        out["angle"] = object.angle;
        break;
    }
    if (object.brush)
        out["brush"] = {{"style", object.brush->style},
                        {"colour", colourText(object.brush->colour)}};
    return out;
}

// Follows objectJson member by member but puts the brush before the geometry, so that the parts of
// varying length, points or text, end the line.
std::string objectLine(const DrawingObject& object)
{
    std::string line = std::string(vk::objectKindName(object.kind)) +
                       (object.level ? " level=" + std::to_string(*object.level)
                                     : " layer=" + object.layer) +
                       " pen=" + colourText(object.pen.colour) + "," +
                       penStyleName(object.pen.style) + "," + std::to_string(object.pen.width);
    if (object.brush)
        line += " brush=" + colourText(object.brush->colour) + "," +
                brushStyleName(object.brush->style);
    switch (object.kind) {
    case ObjectKind::line:
    case ObjectKind::polyline:
    case ObjectKind::polygon:
        line += " points=";
        for (std::size_t i = 0; i < object.points.size(); ++i)
            line += (i == 0 ? "" : " ") + pointText(object.points[i]);
        break;
    case ObjectKind::ellipse:
        line += " centre=" + pointText(object.centre) + " radii=" + numberText(object.radii[0]) +
                "," + numberText(object.radii[1]);
        break;
    case ObjectKind::arc:
        line += " centre=" + pointText(object.centre) + " radius=" + numberText(object.radius) +
                " start=" + numberText(object.start) + " sweep=" + numberText(object.sweep);
        break;
    case ObjectKind::text:
        line += " origin=" + pointText(object.origin) + " height=" + numberText(object.height) +
                " width=" + numberText(object.width);
        if (object.alignment)
            line += " alignment=" + alignmentText(*object.alignment);
        // The text comes last and as a quoted JSON string, since it may hold spaces, quotes or
        // line breaks that would otherwise blur the fields or split the line.
        line += " angle=" + numberText(object.angle) + " text=" +
                json(latin1ToUtf8(object.text)).dump(-1, ' ', false, json::error_handler_t::replace);
        break;
    }
    return line;
}

}  // namespace dgnconv
