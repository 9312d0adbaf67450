/*
 * Carries one file through the module: the constructor opens it, info() lets the module leave a
 * cache in the file state, load() passes the same state back, and release() frees the cache. The
 * Module is held by reference and must outlive the session, whose destructor may still call
 * freeData.
 */
#include "toolkit/host/session.h"

#include <stdexcept>

#include "kernels/imaging_kernel.h"

namespace dgnhost {

Session::Session(const Module& module, std::filesystem::path file)
    : module_(module), path_(std::move(file)), fileName_(path_.string()), fileState_(makeFileState())
{
    file_ = ikOpen(fileName_.c_str(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    if (file_ < 0)
        throw std::runtime_error(fileName_ + ": cannot open the file");
}

Session::~Session()
{
    release();
    if (file_ >= 0)
        ikClose(file_);
}

InfoResult Session::info(const InfoOptions& options)
{
    InfoResult result;
    result.info = makeFileInfo();
    InfoRequest request = makeInfoRequest();
    request.fileHandle = file_;
    request.fileInfo = &result.info;
    // Without keepCache the module gets no slot to write to, and a cache already held stays for
    // load().
    request.fileState = options.keepCache ? fileState_.get() : nullptr;
    request.width = options.width;
    request.height = options.height;
    request.sizingMode = options.sizingMode;
    request.drawing = options.drawing;
    request.xResolution = options.xResolution;
    request.yResolution = options.yResolution;
    // A second examination replaces the first: release the old cache before the slot is
    // overwritten.
    if (options.keepCache)
        release();
    result.code = module_.info(&request);
    return result;
}

int32_t Session::load(LoadRequest& request, bool useCache)
{
    request.fileName = fileName_.c_str();
    request.fileState = useCache ? fileState_.get() : nullptr;
    return module_.load(&request);
}

void Session::release()
{
    if (fileState_->privateData == nullptr)
        return;
    module_.freeData(fileState_->privateData, 0);
    // The emptied slot makes a second release do nothing, so the destructor may follow an explicit
    // call.
    fileState_->privateData = nullptr;
}

}  // namespace dgnhost
