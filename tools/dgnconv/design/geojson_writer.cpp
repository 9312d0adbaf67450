/*
 * Builds the collection as text in pending_ and hands it on in pieces of about 64 KiB. The
 * constructor leaves the features' array open, each add() converts one object into the frame's
 * units and appends it, and finish() closes the brackets and has to come last. The functions
 * before the class turn the CRS option into the head's "crs" member.
 */
#include "tools/dgnconv/design/geojson_writer.h"

#include <algorithm>
#include <cctype>

#include "tools/dgnconv/design/geojson_feature.h"

namespace dgnconv {

using json = Json;

namespace {

// Pieces handed to the output at about this size.
constexpr std::size_t kPieceBytes = 1 << 16;

std::string dumped(const json& value)
{
    // Bytes that are not valid UTF-8 come out as U+FFFD; the library's default handler would throw
    // on them.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::optional<GeoJsonCrs> parseCrs(const std::string& text)
{
    if (blank(text))
        return std::nullopt;
    if (text == "none")
        return GeoJsonCrs{GeoJsonCrs::Kind::none, ""};
    if (text == "design")
        return GeoJsonCrs{};
    static constexpr std::string_view epsg = "EPSG:";
    // The prefix matches in either letter case: "epsg:25832" becomes
    // "urn:ogc:def:crs:EPSG::25832".
    if (text.size() >= epsg.size() &&
        std::equal(epsg.begin(), epsg.end(), text.begin(),
                   [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); })) {
        const std::string code = text.substr(epsg.size());
        if (code.empty() || code.size() > 9 ||
            !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        return GeoJsonCrs{GeoJsonCrs::Kind::named, "urn:ogc:def:crs:EPSG::" + code};
    }
    return GeoJsonCrs{GeoJsonCrs::Kind::named, text};
}

Json crsJson(const GeoJsonCrs& crs, const CoordinateFrame& frame)
{
    std::string name;
    switch (crs.kind) {
    case GeoJsonCrs::Kind::none:
        return nullptr;
    case GeoJsonCrs::Kind::named:
        name = crs.name;
        break;
    case GeoJsonCrs::Kind::designPlane: {
        // The unit's name is the design's; how long it is on the ground the file does not say.
        std::string label = frame.label();
        // The label goes inside a quoted WKT string, which a double quote in the unit's name would
        // end early.
        for (char& c : label)
            if (c == '"')
                c = '\'';
        name = "LOCAL_CS[\"design plane, " + label + "\",UNIT[\"unknown\",1]]";
        break;
    }
    }
    return json{{"type", "name"}, {"properties", {{"name", name}}}};
}

GeoJsonWriter::GeoJsonWriter(CheckedWrite& out, const std::string& name,
                             const CoordinateFrame& frame, bool threeD, const GeoJsonCrs& crs)
    : out_(out), frame_(frame), threeD_(threeD)
{
    json head = {{"type", "FeatureCollection"}, {"name", name}};
    json member = crsJson(crs, frame);
    if (!member.is_null())
        head["crs"] = std::move(member);
    // The head's members, then the features' array opened after them.
    pending_ = dumped(head);
    // Takes off the head's closing brace so that "features" can follow as one more member;
    // finish() writes the brace back.
    pending_.pop_back();
    pending_ += ",\"features\":[\n";
}

std::optional<Failure> GeoJsonWriter::add(const DrawingObject& design, const ElementFacts* facts)
{
    if (out_.failure())
        return out_.failure();
    if (features_ > 0)
        pending_ += ",\n";
    pending_ += dumped(featureJson(frame_.object(design), facts, threeD_));
    ++features_;
    if (pending_.size() < kPieceBytes)
        return std::nullopt;
    return flush();
}

std::optional<Failure> GeoJsonWriter::finish()
{
    // The constructor already ended its line after the bracket, so an empty collection needs no
    // further line break.
    pending_ += features_ > 0 ? "\n]}\n" : "]}\n";
    if (auto failure = flush())
        return failure;
    return out_.flush();
}

std::optional<Failure> GeoJsonWriter::flush()
{
    std::optional<Failure> failure = out_.write(pending_.data(), pending_.size());
    // Only pieces the output accepted count towards bytes().
    if (!failure)
        written_ += static_cast<int64_t>(pending_.size());
    // Emptied after a failure too, so a piece is never handed over twice.
    pending_.clear();
    return failure;
}

}  // namespace dgnconv
