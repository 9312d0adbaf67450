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

std::string pointText(const Point3& point)
{
    return "(" + numberText(point.x) + "," + numberText(point.y) + "," + numberText(point.z) + ")";
}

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
    const char* across = placement->horizontal == vk::HorizontalAlign::right    ? "right"
                         : placement->horizontal == vk::HorizontalAlign::centre ? "centre"
                                                                                : "left";
    const char* down = placement->vertical == vk::VerticalAlign::bottom   ? "bottom"
                       : placement->vertical == vk::VerticalAlign::middle ? "middle"
                                                                          : "top";
    return std::string(across) + "-" + down;
}

std::string countsText(const KindCounts& counts)
{
    std::size_t all = 0;
    std::string parts;
    for (ObjectKind kind : vk::kObjectKinds) {
        const std::size_t count = counts[static_cast<std::size_t>(kind)];
        all += count;
        if (count == 0)
            continue;
        parts += parts.empty() ? ": " : ", ";
        parts += std::to_string(count) + " " + vk::objectKindName(kind) + (count == 1 ? "" : "s");
    }
    return std::to_string(all) + parts;
}

}  // namespace

std::string numberText(double value)
{
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string jsonLine(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

json infoJson(const FileReport& report)
{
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
        {"extents", box(report.frame.extents(report.extents))},
        {"extentsIn", unitsName(report.frame.units())},
        {"designExtents", box(report.extents)},
    };
    if (report.header) {
        const DesignHeader& header = *report.header;
        out["design"] = formatName(header);
        if (header.units)
            out["units"] = {{"master", header.units->masterName},
                            {"sub", header.units->subName},
                            {"subPerMaster", header.units->subPerMaster},
                            {"designPerSub", header.units->designPerSub}};
        if (header.units && header.origin)
            out["units"]["origin"] = *header.origin;
    }
    return out;
}

json failureJson(const std::filesystem::path& file, const Failure& failure)
{
    return {{"file", file.string()}, {"result", failure.code}, {"error", failure.cause}};
}

std::string infoText(const FileReport& report)
{
    const FileInfo& info = report.info;
    std::string text = report.file.string() + "\n";
    text += "  format      " +
            (report.header ? formatName(*report.header) + " (" + std::to_string(info.format) + ")"
                           : std::to_string(info.format) +
                                 (info.format == FLT_FORMAT_DGN ? " (DGN design file)" : "")) +
            "\n";
    text += "  picture     " + std::to_string(info.width) + " x " + std::to_string(info.height) +
            " pixels, " + std::to_string(info.bitsPerPixel) + " bits per pixel, " +
            std::to_string(info.imageSize) + " bytes\n";
    text += "  objects     " + countsText(report.counts) + "\n";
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
            text += ", global origin (" + numberText(origin[0]) + ", " + numberText(origin[1]) +
                    (report.header->threeD ? ", " + numberText(origin[2]) : "") + ")";
        }
        text += "\n";
    }
    return text;
}

json objectJson(const DrawingObject& object)
{
    json out = {
        {"kind", vk::objectKindName(object.kind)},
        {"layer", object.layer},
        {"pen",
         {{"style", object.pen.style},
          {"width", object.pen.width},
          {"colour", colourText(object.pen.colour)}}},
    };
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

std::string objectLine(const DrawingObject& object)
{
    std::string line = std::string(vk::objectKindName(object.kind)) + " layer=" + object.layer +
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
        line += " angle=" + numberText(object.angle) + " text=" +
                json(latin1ToUtf8(object.text)).dump(-1, ' ', false, json::error_handler_t::replace);
        break;
    }
    return line;
}

}  // namespace dgnconv
