/*
 * Builds one design's folder: it opens and examines the design, counts and surveys its objects,
 * plans and paints the tile pyramid, and fills the card along the way. The data files and the page
 * are written last, once the card is complete. The first step that fails returns its Failure at
 * once, without removing what the folder holds by then.
 */
#include "tools/dgnconv/catalogue/design_folder.h"

#include <cmath>
#include <utility>

#include "interface/results.h"
#include "tools/dgnconv/catalogue/script_data.h"
#include "tools/dgnconv/catalogue/site_assets.h"
#include "tools/dgnconv/catalogue/site_files.h"
#include "tools/dgnconv/catalogue/survey.h"
#include "tools/dgnconv/catalogue/tile_painter.h"
#include "tools/dgnconv/design/conversion.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/design/master_units.h"
#include "tools/dgnconv/design/opened_design.h"

namespace dgnconv::catalogue {

namespace fs = std::filesystem;

namespace {

// A design unit rounded to what a page needs (a millionth of the design's size): the data
// files stay small.
double rounded(double value, double step)
{
    // With a step of 2, 7.1 becomes 8: 7.1 / 2 is 3.55, which rounds to 4, times 2. A step of 0
    // leaves the value as it is, with no division by zero.
    return step > 0 ? std::round(value / step) * step : value;
}

Json boundsJson(const std::array<double, 4>& bounds, double step)
{
    return Json::array({rounded(bounds[0], step), rounded(bounds[1], step),
                        rounded(bounds[2], step), rounded(bounds[3], step)});
}

}  // namespace

Json cardOf(const DesignEntry& entry)
{
    // A bare file name such as plan.dgn has no parent path, so its folder is given as ".".
    const fs::path folder = entry.path.parent_path();
    return {{"id", entry.id},
            {"path", entry.path.string()},
            {"name", entry.path.filename().string()},
            {"folder", folder.empty() ? "." : folder.string()}};
}

Json failedCard(const DesignEntry& entry, const Failure& failure)
{
    Json card = cardOf(entry);
    // madeBefore() takes a stored card only when "ok" is true, so a card made here never passes
    // for a finished design.
    card["ok"] = false;
    card["error"] = failure.cause;
    card["code"] = failure.code;
    return card;
}

std::optional<Failure> makeDesignFolder(const dgnhost::Module& module, const DesignEntry& entry,
                                        const fs::path& folder, const DesignSettings& settings,
                                        const TemporaryHook& announce, Json& card)
{
    // Positions and lengths on the page are in master units, as info and dump give them.
    OpenedDesign design(module, entry.path, Units::master, announce);
    if (design.failure())
        return design.failure();
    FileConversion& conversion = design.conversion();
    // This comes before the rest because the drawing, the damage and the warnings are all read
    // from the conversion afterwards.
    if (auto failure = conversion.examine({}, true))
        return failure;

    // The extents stay in design units, which the pyramid is planned in; frame.extents() turns
    // them into the page's units for the card alone.
    KindCounts counts{};
    Extents extents;
    DrawingSurvey survey;
    if (auto failure = summarise(conversion.drawing(), counts, extents))
        return failure;
    if (auto failure = surveyDrawing(conversion.drawing(), survey))
        return failure;
    const std::optional<DesignHeader>& header = design.header();

    // The folder is made only now, so a design that cannot be opened, examined or surveyed leaves
    // none behind. Its parent must exist, as create_directory() makes a single level. The card is
    // untouched up to this point; a failure further down can leave it partly filled.
    if (auto failure = siteStep([&] { fs::create_directory(folder); }))
        return failure;
    card = cardOf(entry);
    card["ok"] = true;
    // A damaged design shows what came before the damage, and says so.
    card["partial"] = conversion.damage() ? Json(damageText(*conversion.damage())) : Json(nullptr);
    Json leftOut = Json::array();
    for (const Warning& warning : conversion.warnings())
        leftOut.push_back(warningText(warning));
    card["leftOut"] = leftOut;
    const CoordinateFrame& frame = design.frame();
    // Without a header the card has no "design", "dimensions" or "units" key, and a header without
    // units leaves out "units" alone, so readers of the card must allow for missing keys.
    if (header) {
        card["design"] = formatName(*header);
        card["dimensions"] = header->threeD ? 3 : 2;
        if (header->units)
            card["units"] = {{"master", header->units->masterName},
                             {"sub", header->units->subName},
                             {"subPerMaster", header->units->subPerMaster},
                             {"designPerSub", header->units->designPerSub}};
    }
    // What the page gives positions and lengths in, and how design units become that.
    card["frame"] = {{"units", unitsName(frame.units())},
                     {"label", frame.label()},
                     {"designPerUnit", frame.designPerUnit()},
                     {"origin", Json::array({frame.origin()[0], frame.origin()[1]})}};
    Json objects = Json::object();
    std::size_t total = 0;
    // A kind's value is its index into counts. Each kind in the list gets a key, with 0 when the
    // design has no such object.
    for (ObjectKind kind : vk::kObjectKinds) {
        objects[vk::objectKindName(kind)] = counts[static_cast<std::size_t>(kind)];
        total += counts[static_cast<std::size_t>(kind)];
    }
    card["objects"] = objects;
    card["objectCount"] = total;
    std::optional<LevelCounts> levels;
    if (auto failure = levelsOf(conversion.drawing(), levels))
        return failure;
    // When levelsOf() succeeds but leaves levels unset, value_or() supplies an empty list, so the
    // card holds [] and not null.
    Json designLevels = Json::array();
    for (const LevelCount& level : levels.value_or(LevelCounts{}))
        designLevels.push_back(Json::array({level.level, level.objects}));
    card["designLevels"] = designLevels;
    card["texts"] = survey.texts.size();

    Json page = {{"card", nullptr}};
    Json texts = Json::array();
    // An empty design has nothing to plan or paint, yet it still gets its page and data files,
    // with 0 levels and 0 tiles.
    if (extents.empty) {
        card["extents"] = nullptr;
        card["levels"] = 0;
        card["tiles"] = 0;
        card["thumbnail"] = nullptr;
        page["pyramid"] = nullptr;
    } else {
        const std::array<double, 4> box{extents.minX, extents.minY, extents.maxX, extents.maxY};
        const PyramidPlan plan = planPyramid(box, survey.detailScale, settings.limits);
        PictureOptions picture;
        picture.background = settings.background;
        picture.storedColours = settings.storedColours;
        picture.pngLevel = settings.pngLevel;
        PaintedTiles painted;
        if (auto failure = paintTiles(conversion, plan, folder, picture, painted))
            return failure;
        const Extents shown = frame.extents(extents);
        card["extents"] = Json::array({Json::array({shown.minX, shown.minY}),
                                       Json::array({shown.maxX, shown.maxY})});
        card["designExtents"] = Json::array({Json::array({extents.minX, extents.minY}),
                                             Json::array({extents.maxX, extents.maxY})});
        card["levels"] = plan.levels;
        card["tiles"] = painted.kept;
        card["blankTiles"] = painted.blank;
        // The thumbnail is the single tile of level 0, so that level's size is the picture's size.
        card["thumbnail"] = Json::array({levelWidth(plan, 0), levelHeight(plan, 0)});
        page["pyramid"] = {{"width", plan.width},      {"height", plan.height},
                           {"tileSize", plan.tileSize}, {"levels", plan.levels},
                           {"originX", plan.originX},  {"originY", plan.originY},
                           {"scale", plan.scale},      {"blank", painted.blankRuns}};
        // For a design 2,000,000 units wide the step is 2, so the bounds of its texts land on even
        // units. When the extents are a single point the step is 0, which rounded() accepts.
        const double step = std::max(box[2] - box[0], box[3] - box[1]) / 1e6;
        for (const PlacedText& text : survey.texts)
            texts.push_back(Json::array({text.text, boundsJson(text.bounds, step)}));
    }
    // Assigning copies the card, so this waits until every key is set; data.js and card.json then
    // hold the same card.
    page["card"] = card;
    page["texts"] = texts;

    // texts.json carries the words alone, while the page's own list pairs each text with its
    // bounds.
    Json searchable = Json::array();
    for (const PlacedText& text : survey.texts)
        searchable.push_back(text.text);
    // The list is evaluated whole before the loop starts, so all the contents exist before the
    // first file is written. index.html is the same for every design; what differs between designs
    // reaches it through data.js.
    for (const auto& [name, bytes] :
         {std::pair<const char*, std::string>{"data.js", scriptAssigning("DGN_DESIGN", page)},
          {"texts.json", safeJson(searchable)},
          {"card.json", safeJson(card)},
          {"index.html", std::string(siteAsset("design.html"))}})
        if (auto failure = writeWhole(folder / name, bytes, announce))
            return failure;
    return std::nullopt;
}

}  // namespace dgnconv::catalogue
