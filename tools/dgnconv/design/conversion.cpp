#include "tools/dgnconv/design/conversion.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "toolkit/host/requests.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/export.h"
#include "toolkit/vkx/levels.h"
#include "toolkit/vkx/paint_options.h"
#include "toolkit/vkx/warnings.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/files/checked_write.h"
#include "tools/dgnconv/png/alpha_png.h"
#include "tools/dgnconv/files/temporary_output.h"

namespace dgnconv {

namespace fs = std::filesystem;

namespace {

// Makes the folder an output goes into. When it cannot be made, the failure names the
// system's reason (a read-only file system, a file in its place), which the writer that
// finds no folder could only call missing.
std::optional<Failure> makeParentFolder(const fs::path& output)
{
    std::error_code error;
    if (output == "-" || !output.has_parent_path() || fs::is_directory(output.parent_path(), error))
        return std::nullopt;
    if (!fs::create_directories(output.parent_path(), error) && error)
        return writeFailure(output, "cannot make the folder " + output.parent_path().string() +
                                        ": " + error.message());
    return std::nullopt;
}

}  // namespace

FileConversion::FileConversion(const dgnhost::Module& module, const InputFile& input,
                               TemporaryHook announce)
    : file_(input.readable()), announce_(std::move(announce))
{
    // A folder opens on this system but is no file to read.
    std::error_code error;
    if (fs::is_directory(file_, error)) {
        held_.reason = "it is a folder";
        failure_ = explainFailure(held_, FLT_ERR_FILE_OPEN);
        return;
    }
    errno = 0;
    try {
        session_.emplace(module, file_);
        held_.handle = session_->fileHandle();
    } catch (const std::runtime_error&) {
        // The system's reason, as the kernel's open met it.
        held_.reason = std::strerror(errno != 0 ? errno : EIO);
        failure_ = explainFailure(held_, FLT_ERR_FILE_OPEN);
    }
}

std::optional<Failure> FileConversion::examine(const PictureOptions& options, bool keepCache)
{
    // A window or a margin frames the drawing before fltInfo converts into it, so that the
    // module's fitting sizes the picture to the frame.
    if (options.window || options.margin != 0) {
        const double* window = options.window ? options.window->data() : nullptr;
        if (auto failure = kernelFailure(vkxSetFrame(drawing_.get(), window, options.margin)))
            return failure;
    }
    // Every command reads the design's levels from the drawing's layers.
    if (auto failure = kernelFailure(vkxSetLayersByLevel(drawing_.get(), 1)))
        return failure;
    dgnhost::InfoOptions request;
    request.width = options.size.width;
    request.height = options.size.height;
    request.sizingMode = options.exact ? 1 : 0;
    request.drawing = drawing_.get();
    request.xResolution = options.dotsPerInch;
    request.yResolution = options.dotsPerInch;
    request.keepCache = keepCache;
    const dgnhost::InfoResult result = session_->info(request);
    if (!result.ok()) {
        if (takeDamaged(result.code, request))
            return std::nullopt;
        return explainFailure(held_, result.code);
    }
    info_ = result.info;
    return std::nullopt;
}

std::vector<Warning> FileConversion::warnings() const
{
    std::vector<Warning> warnings;
    int32_t count = 0;
    if (vkxGetWarningCount(drawing_.get(), &count) != VK_SUCCESS)
        return warnings;
    for (int32_t i = 0; i < count; ++i) {
        VkxWarning told{};
        if (vkxGetWarning(drawing_.get(), i, &told) == VK_SUCCESS && std::string_view(told.kind) != kDamagedKind)
            warnings.push_back({told.kind, told.count, told.offset, told.words});
    }
    return warnings;
}

bool FileConversion::takeDamaged(int32_t code, const dgnhost::InfoOptions& request)
{
    if (code != FLT_ERR_FILE_READ)
        return false;
    VkxDrawingInfo drawing{};
    if (vkxGetDrawingInfo(drawing_.get(), &drawing) != VK_SUCCESS || drawing.objectCount == 0)
        return false;
    std::optional<int64_t> offset;
    int32_t count = 0;
    vkxGetWarningCount(drawing_.get(), &count);
    for (int32_t i = 0; i < count && !offset; ++i) {
        VkxWarning told{};
        if (vkxGetWarning(drawing_.get(), i, &told) == VK_SUCCESS &&
            std::string_view(told.kind) == kDamagedKind)
            offset = told.offset;
    }
    if (!offset)
        return false;

    // The picture's size as fltInfo fixes it for a whole design: the size asked for (400 for a
    // side below 1), fitted to the drawing unless it is to be kept.
    int32_t width = request.width < 1 ? 400 : request.width;
    int32_t height = request.height < 1 ? 400 : request.height;
    if (request.sizingMode != 1 &&
        vkFitSize(drawing_.get(), request.sizingMode, &width, &height) != VK_SUCCESS)
        return false;
    // fltLoad paints a drawing left in the file's cache as it is: the drawing is handed to it
    // as fltInfo leaves a whole design's (the cache's block from the imaging kernel, as the
    // module's own, which fltFreeData releases; the drawing stays dgnconv's).
    if (request.keepCache) {
        auto* cache = static_cast<InfoCache*>(ikAlloc(sizeof(InfoCache)));
        if (cache == nullptr)
            return false;
        cache->drawing = drawing_.get();
        cache->ownsDrawing = 0;
        session_->fileState().privateData = cache;
    }
    info_ = FileInfo{};
    info_.format = FLT_FORMAT_DGN;
    info_.width = width;
    info_.height = height;
    info_.bitsPerPixel = 24;
    info_.imageSize = dgnhost::bytesPerLine(width) * static_cast<uint32_t>(height);
    info_.xResolution = request.xResolution;
    info_.yResolution = request.yResolution;
    // The words of the failure it would have been, without their own "damaged at byte N: ".
    std::string detail = explainFailure(held_, code).cause;
    const std::string place = "damaged at byte " + std::to_string(*offset) + ": ";
    if (detail.starts_with(place))
        detail.erase(0, place.size());
    else if (detail.starts_with("damaged at byte "))
        detail.clear();
    damage_ = Damage{*offset, drawing.objectCount, detail};
    return true;
}

std::optional<Failure> FileConversion::writeGeoJson(const fs::path& output, const std::string& name,
                                                    const CoordinateFrame& frame, bool threeD,
                                                    const GeoJsonCrs& crs, int64_t& features)
{
    const std::vector<ElementFacts>* facts = elementFacts();
    const auto writeAll = [&](CheckedWrite& out) -> std::optional<Failure> {
        GeoJsonWriter writer(out, name, frame, threeD, crs);
        const std::optional<Failure> read =
            forEachObject(drawing_.get(), [&](int32_t index, const DrawingObject& object) {
                writer.add(object, facts != nullptr ? &(*facts)[static_cast<std::size_t>(index)] : nullptr);
            });
        features = writer.features();
        if (read)
            return read;
        return writer.finish();
    };
    if (output == "-") {
        CheckedWrite out(stdout, output);
        return writeAll(out);
    }
    if (auto failure = makeParentFolder(output))
        return failure;
    TemporaryOutput temporary(output, announce_);
    if (temporary.failure())
        return temporary.failure();
    CheckedWrite out(temporary.stream(), output);
    if (auto failure = writeAll(out))
        return failure;
    return temporary.commit();
}

void FileConversion::listenToElements()
{
    listener_.emplace(drawing_.get());
}

const std::vector<ElementFacts>* FileConversion::elementFacts() const
{
    if (!listener_)
        return nullptr;
    VkxDrawingInfo about{};
    if (vkxGetDrawingInfo(drawing_.get(), &about) != VK_SUCCESS ||
        listener_->facts().size() != static_cast<std::size_t>(about.objectCount))
        return nullptr;
    return &listener_->facts();
}

std::optional<Failure> FileConversion::frame(const std::array<double, 4>& window, PictureSize size)
{
    if (auto failure = kernelFailure(vkxSetFrame(drawing_.get(), window.data(), 0)))
        return failure;
    info_.width = size.width;
    info_.height = size.height;
    info_.imageSize = dgnhost::bytesPerLine(size.width) * static_cast<uint32_t>(size.height);
    return std::nullopt;
}

std::optional<Failure> FileConversion::render(const fs::path& output, OutputFormat format,
                                              const PictureOptions& options)
{
    // The colour is the drawing's, painted before its objects, over the module's black.
    if (options.background && !options.transparent)
        if (auto failure = kernelFailure(vkxSetBackground(drawing_.get(), &*options.background)))
            return failure;
    // A transparent picture is painted on black and on white to learn each pixel's coverage:
    // its colours stay as stored, whatever the page it lands on.
    const int32_t rule = options.storedColours || options.transparent ? VKX_COLOURS_AS_STORED
                                                                      : VKX_COLOURS_FOR_PAGE;
    if (auto failure = kernelFailure(vkxSetColourRule(drawing_.get(), rule)))
        return failure;
    if (options.shownLevels)
        if (auto failure = showLevels(drawing_.get(), *options.shownLevels))
            return failure;
    if (auto failure = makeParentFolder(output))
        return failure;
    if (options.transparent) {
        if (format == OutputFormat::png)
            return renderAlphaPng(output, options);
        const uint32_t none = VKX_NO_BACKGROUND;
        if (auto failure = kernelFailure(vkxSetBackground(drawing_.get(), &none)))
            return failure;
        return exportPage(output, format);
    }
    return format == OutputFormat::png ? renderPng(output, options) : exportPage(output, format);
}

int32_t FileConversion::threadsCap(const PictureOptions& options) const
{
    // A cap on the threads, when the batch shares the cores among its workers: a picture
    // small enough to take one thread anyway keeps one.
    return takesThreads(info_.width, info_.height) ? options.threads : 1;
}

PngOptions FileConversion::pngOptions(const PictureOptions& options) const
{
    PngOptions png;
    png.level = options.pngLevel;
    if (options.threads > 0)
        png.threads = threadsCap(options);
    return png;
}

std::optional<Failure> FileConversion::renderPng(const fs::path& output,
                                                 const PictureOptions& options)
{
    PngEncoder writer(output, info_.width, info_.height, options.dotsPerInch, pngOptions(options),
                      PngPixels::bgr, announce_);
    if (writer.failure())
        return writer.failure();

    if (auto failure = loadRows(&PngEncoder::receiveRow, writer.callbackContext(), options)) {
        // The load's code, in the words of what the encoder met.
        if (writer.failure())
            failure->cause = writer.failure()->cause;
        return failure;
    }
    if (auto failure = writer.finish())
        return Failure{kErrWriteOutput, failure->cause};
    return std::nullopt;
}

std::optional<Failure> FileConversion::loadRows(RowCallback receive, uint32_t context,
                                                const PictureOptions& options)
{
    BitmapHandle bitmap{};
    LoadRequest request = dgnhost::makeLoadRequest();
    request.mode = FLT_MODE_RASTER;
    request.bitmap = &bitmap;
    request.rowCallback = receive;
    request.callbackContext = context;
    request.width = info_.width;
    request.height = info_.height;
    request.xResolution = options.dotsPerInch;
    request.yResolution = options.dotsPerInch;
    // The module only ever sets the drawing's flag to 1; without anti-aliasing the host, whose
    // drawing it is, clears it.
    request.paintFlag = options.antialias ? 1 : 0;
    if (!options.antialias)
        drawing_.get()->paintFlag = 0;
    if (options.threads > 0)
        vkxSetPaintThreads(threadsCap(options));
    return moduleFailure(session_->load(request));
}

std::optional<Failure> FileConversion::renderAlphaPng(const fs::path& output,
                                                      const PictureOptions& options)
{
    AlphaPngWriter writer(output, info_.width, info_.height, options.dotsPerInch,
                          pngOptions(options), announce_);
    if (writer.failure())
        return writer.failure();
    // The same drawing on black, then on white; the writer tells what the drawing covers.
    static constexpr uint32_t kBlack = 0x000000;
    static constexpr uint32_t kWhite = 0xFFFFFF;
    for (const auto& [colour, receive] : {std::pair{&kBlack, &AlphaPngWriter::receiveOnBlack},
                                          std::pair{&kWhite, &AlphaPngWriter::receiveOnWhite}}) {
        if (auto failure = kernelFailure(vkxSetBackground(drawing_.get(), colour)))
            return failure;
        const std::optional<Failure> loaded = loadRows(receive, writer.callbackContext(), options);
        if (writer.failure())
            return writer.failure();
        if (loaded)
            return loaded;
    }
    return writer.finish();
}

std::optional<Failure> FileConversion::exportPage(const fs::path& output, OutputFormat format)
{
    // A vector load finds the cache that examine() left and returns at once: the drawing
    // already holds the design.
    LoadRequest request = dgnhost::makeLoadRequest();
    request.mode = FLT_MODE_VECTOR;
    request.drawing = drawing_.get();
    if (auto failure = moduleFailure(session_->load(request)))
        return failure;

    // Written under a temporary name first, as the PNG is, so that no half page is left;
    // every byte goes through a checked write, which knows why one failed: a page writer's
    // failure is told in its words.
    const auto writePage = [&](CheckedWrite& out) -> std::optional<Failure> {
        const int32_t code =
            format == OutputFormat::svg
                ? vkxWriteSvg(drawing_.get(), &CheckedWrite::receive, &out, info_.width, info_.height)
                : vkxWritePdf(drawing_.get(), &CheckedWrite::receive, &out, info_.width, info_.height);
        if (code == VK_SUCCESS)
            return std::nullopt;
        return Failure{code == VKX_ERR_WRITE ? kErrWriteOutput : code,
                       out.failure() ? out.failure()->cause : writeFailure(output, "").cause};
    };
    if (output == "-") {
        CheckedWrite out(stdout, output);
        if (auto failure = writePage(out))
            return failure;
        return out.flush();
    }
    TemporaryOutput temporary(output, announce_);
    if (temporary.failure())
        return temporary.failure();
    CheckedWrite out(temporary.stream(), output);
    if (auto failure = writePage(out))
        return failure;
    return temporary.commit();
}

}  // namespace dgnconv
