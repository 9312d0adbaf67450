/*
 * Turns a run's inputs into a sorted list of design paths, names each design's folder by a hash of
 * its path, and judges by file size and modification time whether an earlier result may stand.
 * What was made travels between runs as JSON: stateText writes it and readState reads it back, so
 * the two must use the same keys. State that cannot be read counts as no state, and an entry that
 * fails readState's checks is dropped without an error.
 */
#include "tools/dgnconv/catalogue/site_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "interface/results.h"
#include "tools/dgnconv/catalogue/script_data.h"
#include "tools/dgnconv/catalogue/site_files.h"
#include "tools/dgnconv/base/failure.h"

namespace dgnconv::catalogue {

namespace fs = std::filesystem;

namespace {

// Compares whole path components, so /a/site2 is not inside /a/site. The folder must already be
// canonical, as only `path` is resolved here. A path that cannot be resolved counts as outside,
// which keeps its design in the run.
bool inside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const auto [end, ignored] = std::mismatch(folder.begin(), folder.end(), canonical.begin(),
                                              canonical.end());
    return end == folder.end();
}

}  // namespace

std::vector<fs::path> siteDesigns(const std::vector<Input>& inputs, const fs::path& site)
{
    std::error_code error;
    const fs::path siteFolder = fs::weakly_canonical(site, error);
    std::set<std::string> found;  // sorted as the pages show them: by the path's text
    // Only the parent folder is resolved, so a symbolic link to a design is judged by where the
    // link lies, not by what it points to. An input with `found` unset is kept even from inside
    // the site.
    for (const Input& input : inputs)
        if (!input.found || !inside(input.path.parent_path(), siteFolder))
            found.insert(input.path.lexically_normal().string());
    return {found.begin(), found.end()};
}

std::string designId(const fs::path& path)
{
    // The hash takes the path's text: a/./b.dgn and a/b.dgn give one id, a relative and an
    // absolute spelling give two. Changing the constants or the normalising would rename every
    // design's folder and part it from the ids in saved states.
    uint64_t hash = 14695981039346656037ull;  // 64-bit FNV-1a
    const fs::path normal = path.lexically_normal();
    for (unsigned char c : normal.native()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen digits and the closing null. The zero padding matters, since looksLikeDesignId
    // accepts exactly 16 characters, in lower case.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool looksLikeDesignId(const std::string& name)
{
    return name.size() == 16 &&
           name.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::optional<FileStamp> stampOf(const fs::path& path)
{
    struct stat about{};
    if (::stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become one number: 5 s and 7 ns give 5000000007.
    return FileStamp{static_cast<uintmax_t>(about.st_size),
                     int64_t{about.st_mtim.tv_sec} * 1000000000 + about.st_mtim.tv_nsec};
}

SiteState readState(const fs::path& file)
{
    SiteState state;
    std::string text;
    if (!readWhole(file, text))
        return state;
    // With exceptions turned off, malformed text yields a discarded value, which is no object and
    // so ends in the empty state below.
    const Json held = Json::parse(text, nullptr, false);
    if (!held.is_object() || !held.contains("designs") || !held["designs"].is_array())
        return state;
    state.settings = held.value("settings", Json());
    for (const Json& design : held["designs"]) {
        if (!design.is_object() || !design.contains("card") || !design["card"].is_object())
            continue;
        KeptDesign kept;
        kept.path = design.value("path", "");
        kept.id = design.value("id", "");
        kept.stamp.size = design.value("size", uintmax_t{0});
        kept.stamp.modified = design.value("modified", int64_t{0});
        kept.card = design["card"];
        // A missing path or id was read as an empty string above and is turned away here.
        if (looksLikeDesignId(kept.id) && !kept.path.empty())
            state.designs.push_back(std::move(kept));
    }
    return state;
}

std::string stateText(const SiteState& state)
{
    Json designs = Json::array();
    for (const KeptDesign& kept : state.designs)
        designs.push_back({{"path", kept.path},
                           {"id", kept.id},
                           {"size", kept.stamp.size},
                           {"modified", kept.stamp.modified},
                           {"card", kept.card}});
    const Json held = {{"settings", state.settings}, {"designs", designs}};
    return safeJson(held) + "\n";
}

bool stillGood(const KeptDesign& kept, const std::optional<FileStamp>& stamp,
               const fs::path& designFolder)
{
    if (!stamp || kept.stamp != *stamp)
        return false;
    // For a design that was made, card.json stands for the whole folder: if it is gone or cannot
    // be looked up, the design is made again.
    if (kept.card.value("ok", false)) {
        std::error_code error;
        return fs::is_regular_file(designFolder / "card.json", error);
    }
    const int32_t code = kept.card.value("code", 0);
    return code != kErrTimedOut && code != kErrWorkerLost && code != kErrWriteOutput &&
           code != FLT_ERR_NO_MEMORY;
}

}  // namespace dgnconv::catalogue
