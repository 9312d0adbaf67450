// A catalogue's site on disk as a run finds and leaves it: the folder made ready and held for
// the run by its lock, a design's finished folder put in place, what an earlier run made of a
// design, and the shipped files.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tools/dgnconv/base/failure.h"
#include "tools/dgnconv/catalogue/site_plan.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv::catalogue {

// The site's state, which the next run starts from (site_plan.h).
inline constexpr const char* kStateName = "catalogue-state.json";
// What a design's folder was made from (its file's path and stamp, the site's settings), so
// that a run that ends before it writes the site's state leaves designs the next one keeps.
inline constexpr const char* kMadeFromName = "made-from.json";

// Holds the site for this run, the lock file naming this process. The system releases the
// lock when the process holding it ends, however it ends: a run finds a site whose lock it
// can take free of any live run, and a second run while one is live is refused (UsageError).
// failure() tells why the lock file could not be written.
class SiteLock {
public:
    explicit SiteLock(const std::filesystem::path& site);
    ~SiteLock();
    SiteLock(const SiteLock&) = delete;
    SiteLock& operator=(const SiteLock&) = delete;

    const std::optional<Failure>& failure() const { return failure_; }

    // The process that held the lock before this run, when one wrote itself there.
    const std::string& previous() const { return previous_; }

private:
    int fd_ = -1;
    std::string previous_;
    std::optional<Failure> failure_;
};

// The site's folder made ready: new, empty, a catalogue made before, or one that a run left
// half made; the site's lock (into `lock`) is held before anything of it is changed. Nothing,
// or the failure; a site that is no catalogue's, or another run's, is a UsageError.
std::optional<Failure> prepareSite(const std::filesystem::path& site, bool quiet,
                                   std::unique_ptr<SiteLock>& lock);

// A design's folder that a run made, of this file as it is now and these settings, kept
// though the run ended before the site's state told of it: its card, or nothing.
std::optional<Json> madeBefore(const std::filesystem::path& folder, const std::filesystem::path& path,
                               const std::optional<FileStamp>& stamp, const Json& settings);

// Moves the finished folder `made` to `target`, the folder it replaces (if any) going first.
// Nothing, or the failure.
std::optional<Failure> putInPlace(const std::filesystem::path& made, const std::filesystem::path& target,
                                  const std::filesystem::path& work);

// The shipped files: pages, style, scripts and the viewer, each left alone when unchanged.
// Nothing, or the failure.
std::optional<Failure> writeAssets(const std::filesystem::path& site);

}  // namespace dgnconv::catalogue
