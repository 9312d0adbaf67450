// One file as a host handles it: opened with the imaging kernel, examined by fltInfo, loaded
// by fltLoad with the cache fltInfo left, and released with fltFreeData exactly once.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "toolkit/host/module.h"
#include "toolkit/host/requests.h"

namespace dgnhost {

// What a host asks of fltInfo.
struct InfoOptions {
    int32_t width = 0;        // below 1: the module's default
    int32_t height = 0;
    int32_t sizingMode = 0;   // 1 keeps the size as requested; others fit it to the drawing
    VectorHandle* drawing = nullptr;  // a host drawing to fill, or null
    int32_t xResolution = 96;
    int32_t yResolution = 96;
    bool keepCache = true;    // pass the HostFileState, so the module leaves its cache
};

struct InfoResult {
    int32_t code = 0;
    FileInfo info{};
    bool ok() const { return code == FLT_SUCCESS; }
};

class Session {
public:
    // Opens the file for reading; throws std::runtime_error when it cannot be opened.
    Session(const Module& module, std::filesystem::path file);
    // Releases the cache (fltFreeData with kind 0) if one is held, and closes the file.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    InfoResult info(const InfoOptions& options = {});
    // Fills the request's file name and, when `useCache`, the file state (so a cache left by
    // info() is used), then calls fltLoad.
    int32_t load(LoadRequest& request, bool useCache = true);
    // Hands the cache to fltFreeData now and empties the slot; nothing when there is none.
    void release();

    HostFileState& fileState() { return *fileState_; }
    bool hasCache() const { return fileState_->privateData != nullptr; }
    int32_t fileHandle() const { return file_; }
    const std::filesystem::path& path() const { return path_; }

private:
    const Module& module_;
    std::filesystem::path path_;
    std::string fileName_;
    int32_t file_ = -1;
    std::unique_ptr<HostFileState> fileState_;
};

}  // namespace dgnhost
