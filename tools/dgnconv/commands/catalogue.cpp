// `dgnconv catalogue`: finds the designs, keeps those that did not change since the site was
// last made, makes the others in the batch's workers (each into a folder of its own, moved into
// the site only once whole), drops those no longer given, then writes the index's data, the
// search index, the shipped files and the state that the next run starts from.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <system_error>

#include "interface/results.h"
#include "tools/dgnconv/workers/batch.h"
#include "tools/dgnconv/catalogue/design_folder.h"
#include "tools/dgnconv/catalogue/script_data.h"
#include "tools/dgnconv/catalogue/site_assets.h"
#include "tools/dgnconv/catalogue/site_files.h"
#include "tools/dgnconv/catalogue/site_folder.h"
#include "tools/dgnconv/catalogue/site_plan.h"
#include "tools/dgnconv/base/exit_codes.h"
#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/batch/file_batch.h"
#include "tools/dgnconv/commands/command.h"
#include "tools/dgnconv/commands/options.h"
#include "tools/dgnconv/files/output_plan.h"
#include "tools/dgnconv/batch/progress.h"

namespace dgnconv {

namespace fs = std::filesystem;
using namespace catalogue;

namespace {

struct CatalogueOptions {
    std::vector<fs::path> inputs;  // design files, folders walked with -r, - for standard input
    fs::path site;
    int32_t tileSize = 256;
    int32_t largestSide = 8192;   // the deepest zoom level's longer side at most, in pixels
    std::optional<uint32_t> background;
    bool storedColours = false;   // as stored even on a light background (PictureOptions)
    BatchOptions batch;
    std::string version;          // dgnconv's: a new version remakes every design
};

FileOutcome failedOutcome(const DesignEntry& entry, const Failure& failure)
{
    FileOutcome outcome;
    outcome.out = safeJson(failedCard(entry, failure)) + "\n";
    outcome.err = failureLine(entry.path, failure) + "\n";
    outcome.outOfMemory = failure.code == FLT_ERR_NO_MEMORY;
    outcome.code = failure.code;
    outcome.words = failure.cause;
    return outcome;
}

std::string levelsText(const Json& card)
{
    const int levels = card.value("levels", 0);
    if (levels == 0)
        return "empty: no objects";
    return std::to_string(levels) + (levels == 1 ? " level, " : " levels, ") +
           std::to_string(card.value("tiles", 0)) + (card.value("tiles", 0) == 1 ? " tile" : " tiles");
}

// The designs of the site, from those given: this run's share of them, sorted by path.
std::vector<fs::path> designsOfSite(const CatalogueOptions& command, const fs::path& site)
{
    std::vector<fs::path> paths = siteDesigns(designsGiven(command.inputs, command.batch.inputs), site);
    if (paths.empty())
        throw UsageError("no design files (*.dgn) among the inputs");
    if (const auto& shard = command.batch.shard)
        std::erase_if(paths, [&](const fs::path& path) { return shareOf(path, shard->count) != shard->index; });
    return paths;
}

// Makes or brings up to date the site; returns the exit status (kExitFailed when any design
// failed, the site being whole even so).
int runCatalogue(const dgnhost::Module& module, const CatalogueOptions& command)
{
    const fs::path& site = command.site;
    std::unique_ptr<SiteLock> lock;
    if (const auto failure = prepareSite(site, command.batch.quiet, lock)) {
        std::fprintf(stderr, "dgnconv: %s\n", failure->cause.c_str());
        return kExitFailed;
    }
    const fs::path designsFolder = site / "designs";
    const fs::path work = site / ".work";

    const std::vector<fs::path> paths = designsOfSite(command, site);

    DesignSettings settings;
    settings.limits.tileSize = command.tileSize;
    settings.limits.largestSide = command.largestSide;
    settings.background = command.background;
    settings.storedColours = command.storedColours;
    const Json settingsJson = {{"dgnconv", command.version},
                               {"tileSize", settings.limits.tileSize},
                               {"largestSide", settings.limits.largestSide},
                               {"background", settings.background ? colourText(*settings.background) : ""},
                               {"pngLevel", settings.pngLevel},
                               {"colours", settings.storedColours ? "stored" : "for the page"}};
    SiteState old = readState(site / kStateName);
    std::map<std::string, KeptDesign> kept;
    if (old.settings == settingsJson)
        for (KeptDesign& design : old.designs)
            kept.emplace(design.path, std::move(design));

    // Every design's entry, and what it holds now: a card kept, or one to be made.
    std::vector<DesignEntry> entries;
    std::vector<std::optional<FileStamp>> stamps;
    std::vector<std::optional<Json>> cards;
    std::vector<FileJob> jobs;
    std::map<fs::path, std::size_t> entryOf;
    std::set<std::string> ids;
    for (const fs::path& path : paths) {
        DesignEntry entry{designId(path), path};
        for (int probe = 1; !ids.insert(entry.id).second; ++probe)
            entry.id = designId(path.string() + "#" + std::to_string(probe));
        const auto stamp = stampOf(path);
        const auto found = kept.find(path.string());
        bool unchanged = found != kept.end() && found->second.id == entry.id &&
                         stillGood(found->second, stamp, designsFolder / entry.id);
        std::optional<Json> card = unchanged ? std::optional<Json>(found->second.card) : std::nullopt;
        if (!unchanged && found == kept.end()) {
            // Made by a run that ended before it wrote the site's state.
            card = madeBefore(designsFolder / entry.id, path, stamp, settingsJson);
            unchanged = card.has_value();
        }
        cards.push_back(card);
        jobs.push_back({path, designsFolder / entry.id, unchanged});
        entryOf.emplace(path, entries.size());
        entries.push_back(std::move(entry));
        stamps.push_back(stamp);
    }

    std::error_code error;
    for (const auto& leftover : fs::directory_iterator(work, error))
        fs::remove_all(leftover.path(), error);

    // In a worker: the design's folder made under .work.
    const auto make = [&](const FileJob& job) {
        const DesignEntry& entry = entries[entryOf.at(job.input)];
        const fs::path folder = work / entry.id;
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        Json card;
        if (const auto failure = makeDesignFolder(module, entry, folder, settings, announceTemporary, card))
            return failedOutcome(entry, *failure);
        std::string told;
        if (card["partial"].is_string())
            told += entry.path.string() + ": partial: " + card["partial"].get<std::string>() + "\n";
        for (const Json& leftOut : card["leftOut"])
            told += entry.path.string() + ": warning: " + leftOut.get<std::string>() + "\n";
        FileOutcome outcome = succeeded(safeJson(card) + "\n", told);
        outcome.partial = card["partial"].is_string();
        if (outcome.partial) {
            outcome.code = FLT_ERR_FILE_READ;
            outcome.words = card["partial"].get<std::string>();
        }
        return outcome;
    };

    FileBatchSteps steps;
    // Here, as each design is done: its folder put in place and its card kept; what goes to
    // standard output is the line saying so.
    steps.settle = [&](const FileJob& job, FileOutcome outcome) {
        const std::size_t i = entryOf.at(job.input);
        const DesignEntry& entry = entries[i];
        Json card = Json::parse(outcome.out, nullptr, false);
        if (!card.is_object())
            card = failedCard(entry, outcome.code != 0 ? Failure{outcome.code, outcome.words}
                                                       : Failure{kErrWorkerLost, "the conversion gave no account of itself"});
        const fs::path target = designsFolder / entry.id;
        std::string said;
        if (card.value("ok", false)) {
            std::optional<Failure> failure =
                writeWhole(work / entry.id / kMadeFromName,
                           safeJson(Json{{"path", entry.path.string()},
                                         {"size", stamps[i] ? stamps[i]->size : 0},
                                         {"modified", stamps[i] ? stamps[i]->modified : 0},
                                         {"settings", settingsJson}}) + "\n",
                           {});
            if (!failure)
                failure = putInPlace(work / entry.id, target, work);
            if (failure) {
                card = failedCard(entry, *failure);
                outcome.err = failureLine(entry.path, *failure) + "\n";
                outcome.code = failure->code;
                outcome.words = failure->cause;
            } else if (!command.batch.quiet) {
                said = entry.path.string() + " -> " + target.string() + "/ (" + levelsText(card) + ")\n";
            }
        } else {
            fs::remove_all(target, error);
        }
        outcome.ok = card.value("ok", false);
        if (outcome.ok)
            outcome.code = FLT_SUCCESS;
        outcome.out = said;
        cards[i] = card;
        return outcome;
    };

    // The site as it now stands, whether the batch ran to its end or was stopped: a design
    // stopped by a signal before it was made keeps what an earlier run made of it, which the
    // next run makes again.
    std::size_t failedNow = 0;
    std::size_t partialNow = 0;
    std::size_t shown = 0;
    std::size_t removed = 0;
    // A file of the site that cannot be written ends the run there, told as dgnconv's own
    // line: the site is not whole, and no summary says it is.
    bool siteFailed = false;
    const auto failedToWrite = [&](const std::optional<Failure>& failure) {
        if (failure) {
            std::fprintf(stderr, "dgnconv: %s\n", failure->cause.c_str());
            siteFailed = true;
        }
        return siteFailed;
    };
    steps.finish = [&](const BatchResult&) {
        SiteState state;
        state.settings = settingsJson;
        Json catalogueCards = Json::array();
        Json texts = Json::object();
        std::set<std::string> current;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            std::optional<Json> card = cards[i];
            std::optional<FileStamp> stamp = stamps[i];
            if (!card) {
                const auto found = kept.find(entries[i].path.string());
                if (found == kept.end() || found->second.id != entries[i].id)
                    continue;
                card = found->second.card;
                stamp = found->second.stamp;
            }
            state.designs.push_back({entries[i].path.string(), entries[i].id,
                                     stamp.value_or(FileStamp{}), *card});
            catalogueCards.push_back(*card);
            current.insert(entries[i].id);
            if (!card->value("ok", false))
                continue;
            const fs::path folder = designsFolder / entries[i].id;
            std::string held;
            Json strings = readWhole(folder / "texts.json", held) ? Json::parse(held, nullptr, false)
                                                                  : Json();
            if (strings.is_array() && !strings.empty())
                texts[entries[i].id] = std::move(strings);
            if (failedToWrite(writeIfChanged(folder / "index.html", siteAsset("design.html"), {})))
                return false;
        }
        for (const auto& folder : fs::directory_iterator(designsFolder, error)) {
            const std::string name = folder.path().filename().string();
            if (looksLikeDesignId(name) && !current.contains(name)) {
                fs::remove_all(folder.path(), error);
                ++removed;
            }
        }
        // Written here, in the batch's own process: no worker's files to announce.
        if (failedToWrite(writeAssets(site)) ||
            failedToWrite(writeWhole(site / "catalogue.js",
                                     scriptAssigning("DGN_CATALOGUE", {{"designs", catalogueCards}}), {})) ||
            failedToWrite(writeWhole(site / "texts.js", scriptAssigning("DGN_TEXTS", texts), {})) ||
            failedToWrite(writeWhole(site / kStateName, stateText(state), {})))
            return false;
        fs::remove_all(work, error);
        shown = catalogueCards.size();
        for (const Json& card : catalogueCards) {
            failedNow += card.value("ok", false) ? 0 : 1;
            partialNow += card.contains("partial") && card["partial"].is_string() ? 1 : 0;
        }
        // A damaged design shows only what came before the damage: the site is not all made.
        return failedNow == 0 && partialNow == 0;
    };

    // Failed: every design of the site that has no view, whether tried now or before.
    steps.summary = [&](const BatchTally& tally, double seconds) -> std::string {
        if (siteFailed)
            return "";
        const std::size_t made = tally.done - tally.failed;
        return std::to_string(shown) + (shown == 1 ? " design: " : " designs: ") +
               std::to_string(made) + " made, " +
               std::to_string(shown - made - failedNow) + " unchanged, " +
               std::to_string(failedNow) + " failed, " +
               (partialNow > 0 ? std::to_string(partialNow) + " partial (damaged), " : "") +
               std::to_string(removed) + " removed, in " +
               formatDuration(seconds) + "\nThe catalogue: " + (site / "index.html").string();
    };
    return runFileBatch(jobs, command.batch, false, "made", true, make, steps);
}

class Catalogue : public CommandRun {
public:
    explicit Catalogue(CLI::App& app)
    {
        options_.version = DGNCONV_VERSION;
        addInputOptions(app, options_.inputs, options_.batch, shard_);
        app.add_option("-o,--output", options_.site,
                       "the site's folder: new, empty, or a catalogue made before (then "
                       "brought up to date)")
            ->required()
            ->type_name("SITE");
        app.add_option("--tile-size", options_.tileSize,
                       "the side of the deep-zoom tiles in pixels, even (default: 256)")
            ->check(CLI::Range(64, 1024).description(""))
            ->check(CLI::Validator(
                [](std::string& text) {
                    return std::stoi(text) % 2 == 0 ? std::string()
                                                    : "expected an even number of pixels, not " + text;
                },
                ""))
            ->type_name("PIXELS");
        app.add_option("--largest-side", options_.largestSide,
                       "the deepest zoom level's longer side at most, in pixels: levels go "
                       "down to where a design's finest detail shows, or to this "
                       "(default: 8192)")
            ->check(CLI::Range(64, 32768).description(""))
            ->type_name("PIXELS");
        app.add_option("--background", background_, "paint the designs on this colour instead of black")
            ->check(kColourText)
            ->type_name("COLOUR");
        app.add_flag("--stored-colours", options_.storedColours,
                     "paint every colour as the design stores it; otherwise, on a light "
                     "--background, colours too close to it to be seen are painted black");
        addBatchOptions(app, options_.batch, "no progress bar and no line per design made");
        app.footer(
            "The site works opened straight from the disk (SITE/index.html) or served as it is by\n"
            "any static web server; publish it by copying the folder. Run again with the same\n"
            "SITE to bring it up to date: designs that did not change are kept, changed ones made\n"
            "again, and those no longer among the inputs removed. A design that fails gets a card\n"
            "saying why, and the rest of the site stands. With --shard the site holds this\n"
            "run's share of the designs.\n"
            "Examples:\n"
            "  dgnconv catalogue -r archive/ -o site\n"
            "  dgnconv catalogue plans/*.dgn -o /var/www/plans -j 8 --largest-side 16384\n"
            "  find archive -name '*.dgn' -print0 | dgnconv catalogue --files-from - -o site");
    }

    void finish() override
    {
        finishInputs(options_.batch, shard_);
        if (!background_.empty())
            options_.background = parseColour(background_);
        if (options_.largestSide < options_.tileSize)
            throw UsageError("--largest-side " + std::to_string(options_.largestSide) +
                             " is smaller than --tile-size " + std::to_string(options_.tileSize));
    }

    int run(const dgnhost::Module& module) override { return runCatalogue(module, options_); }

private:
    CatalogueOptions options_;
    std::string shard_;
    std::string background_;
};

}  // namespace

std::unique_ptr<CommandRun> declareCatalogue(CLI::App& app)
{
    return std::make_unique<Catalogue>(app);
}

}  // namespace dgnconv
