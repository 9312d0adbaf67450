/*
 * Guards and fills the folder a catalogue is made in. prepareSite() decides whether the folder may
 * be used, takes the SiteLock and makes the inner folders under it. madeBefore() tells whether a
 * design from an earlier run can be kept, and putInPlace() swaps a newly made one in. A folder
 * that must not be used throws UsageError, while a system error comes back as a Failure.
 */
#include "tools/dgnconv/catalogue/site_folder.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>

#include "tools/dgnconv/catalogue/site_assets.h"
#include "tools/dgnconv/catalogue/site_files.h"

namespace dgnconv::catalogue {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockName = ".lock";

// The process a lock file names, or "".
std::string holderOf(int fd)
{
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' '))
        holder.pop_back();
    // "4711\n" gives "4711". An empty or unreadable file, or one with anything but digits, gives
    // "", so no stray text gets into a message.
    return holder.find_first_not_of("0123456789") == std::string::npos ? holder : "";
}

// Whether the folder holds only what a catalogue run writes, its lock among them: a site that
// a run which ended early (killed, out of memory, a reboot, a full disk) left before its first
// state was written. Nothing else of the folder is touched.
bool halfMadeSite(const fs::path& site)
{
    static const std::set<std::string> ours = {kLockName,    ".work",     "assets",  "designs",
                                               "index.html", "catalogue.js", "texts.js"};
    std::error_code error;
    // symlink_status() does not follow links, so a symbolic link named .lock does not mark a
    // half-made site.
    if (!fs::is_regular_file(fs::symlink_status(site / kLockName, error)))
        return false;
    for (const auto& entry : fs::directory_iterator(site, error))
        if (!ours.contains(entry.path().filename().string()))
            return false;
    // If the folder cannot be opened for listing, the loop has no entries and the error makes the
    // answer false.
    return !error;
}

// A folder of the site that the run writes into: made when missing, refused when it is a
// symbolic link or not a folder (UsageError), so that nothing is written outside the site.
// Nothing, or the failure to make it.
std::optional<Failure> prepareFolder(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (fs::is_symlink(status))
        throw UsageError(folder.string() + " is a symbolic link; a site is written only into "
                                           "folders of its own");
    if (fs::exists(status) && !fs::is_directory(status))
        throw UsageError(folder.string() + " is not a folder");
    // create_directories() may return false without an error when the folder is already there, so
    // only both together count as a failure.
    if (!fs::exists(status) && !fs::create_directories(folder, error) && error)
        return Failure{kErrWriteOutput, "cannot make the folder " + folder.string() + ": " +
                                            error.message()};
    return std::nullopt;
}

}  // namespace

SiteLock::SiteLock(const fs::path& site)
{
    const fs::path path = site / kLockName;
    // O_NOFOLLOW refuses a .lock that is a symbolic link, which could lead out of the site. The
    // file is not truncated here, because the number of its last holder is still to be read.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        failure_ = Failure{kErrWriteOutput, "cannot write into " + site.string() + ": " +
                                                std::strerror(errno)};
        return;
    }
    // LOCK_NB fails at once instead of waiting for the other run. The system drops the lock when
    // its holders end, even killed ones, so a leftover .lock file does not block a new run.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const std::string holder = holderOf(fd_);
        ::close(fd_);  // no destructor runs for a constructor that throws
        throw UsageError(site.string() + " is being made by another dgnconv catalogue" +
                         (holder.empty() ? "" : " (process " + holder + ")") +
                         ", which is still running: let it finish, or give another folder");
    }
    previous_ = holderOf(fd_);
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptying the file first matters when the new number is shorter: "99\n" written over
    // "12345\n" would leave "99\n45\n", which holderOf() rejects.
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0)
        failure_ = Failure{kErrWriteOutput, "cannot write into " + site.string() + ": " +
                                                std::strerror(errno)};
}

SiteLock::~SiteLock()
{
    // Closing gives up this process's hold on the lock. The file stays, and the next run reads the
    // number in it as previous(); removing it could let two runs lock two different files of the
    // same name.
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<Failure> prepareSite(const fs::path& site, bool quiet, std::unique_ptr<SiteLock>& lock)
{
    std::error_code error;
    // A missing or empty folder, one with a state file and a half-made site pass. Any other folder
    // with files is refused before anything is written into it.
    if (fs::exists(site, error) && fs::is_directory(site, error) &&
        !fs::is_empty(site, error) && !fs::exists(site / kStateName, error) && !halfMadeSite(site))
        throw UsageError(site.string() + " holds files and no catalogue; give a new or empty "
                                         "folder, or a catalogue's folder");
    // This must be asked before the lock is taken: SiteLock creates .lock, after which an empty
    // folder would look half made.
    const bool halfMade = halfMadeSite(site);
    if (auto failure = prepareFolder(site))
        return failure;
    lock = std::make_unique<SiteLock>(site);
    if (lock->failure())
        return lock->failure();
    // The state is looked for again under the lock, as another run may have written it in the
    // meantime.
    if (halfMade && !fs::exists(site / kStateName, error) && !quiet)
        std::fprintf(stderr, "%s: a catalogue run that ended before it finished%s left the site "
                             "half made: this run takes it over and keeps what it made\n",
                     site.c_str(), lock->previous().empty() ? "" : (" (process " + lock->previous() + ")").c_str());
    // prepareFolder() checks only the last part of a path for a link, so "assets" has to come
    // before the folder inside it.
    for (const char* part : {"assets", "assets/openseadragon", "designs", ".work"})
        if (auto failure = prepareFolder(site / part))
            return failure;
    return std::nullopt;
}

std::optional<Json> madeBefore(const fs::path& folder, const fs::path& path,
                               const std::optional<FileStamp>& stamp, const Json& settings)
{
    std::string text;
    if (!stamp || !readWhole(folder / kMadeFromName, text))
        return std::nullopt;
    // With exceptions off, broken text parses to a value that is not an object, so a damaged file
    // just means the design is made again.
    const Json from = Json::parse(text, nullptr, false);
    if (!from.is_object() || from.value("path", "") != path.string() ||
        from.value("size", uintmax_t{0}) != stamp->size ||
        from.value("modified", int64_t{0}) != stamp->modified || from.value("settings", Json()) != settings)
        return std::nullopt;
    if (!readWhole(folder / "card.json", text))
        return std::nullopt;
    Json card = Json::parse(text, nullptr, false);
    if (!card.is_object() || !card.value("ok", false))
        return std::nullopt;
    return card;
}

std::optional<Failure> putInPlace(const fs::path& made, const fs::path& target, const fs::path& work)
{
    std::error_code error;
    // A folder that holds files cannot be replaced by a rename, so the present one is first moved
    // aside under this name. Any leftover of that name is removed beforehand, or it would block
    // the move.
    const fs::path old = work / (target.filename().string() + ".old");
    fs::remove_all(old, error);
    try {
        if (fs::exists(fs::symlink_status(target, error)))
            fs::rename(target, old);
        // A rename works only within one file system, so made, target and work must share one.
        fs::rename(made, target);
    } catch (const fs::filesystem_error& problem) {
        return Failure{kErrWriteOutput, "cannot write " + target.string() + ": " + problem.code().message()};
    }
    // An error here is ignored because the new folder is already in place; the next call for the
    // same name tries the removal again.
    fs::remove_all(old, error);
    return std::nullopt;
}

std::optional<Failure> writeAssets(const fs::path& site)
{
    // design.html is passed over because makeDesignFolder() writes it into each design's folder as
    // index.html.
    for (const SiteAsset& asset : siteAssets())
        if (asset.path != "design.html")
            if (auto failure = writeIfChanged(site / asset.path, asset.bytes, {}))
                return failure;
    return std::nullopt;
}

}  // namespace dgnconv::catalogue
