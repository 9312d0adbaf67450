// A host of the module, as small as a host can be, built for Linux and for Windows from this
// one source. It loads the module by file name and finds its exports (on Windows by name and
// by ordinal), then runs every design file of the samples folder, and designs of its own
// making, through fltInfo, a raster
// fltLoad from the cache, a raster fltLoad by file name, a vector fltLoad and fltFreeData,
// checking the host protocol on the way. It writes one line of results per file, and the
// picture of each as a 24-bit BMP, into the output folder. Given a reference folder written
// by the same run on the other system, it also fails unless every line of results is equal and
// every picture alike.
//
// usage: host_test OUTPUT_DIR [REFERENCE_DIR]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include "interface/exports.h"
#include "interface/results.h"
#include "tests/windows/made_designs.h"
#include "tests/windows/pictures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSkipped = 77;  // ctest's SKIP_RETURN_CODE
constexpr uint32_t kContext = 0x5EED;
constexpr int32_t kXResolution = 300;
constexpr int32_t kYResolution = 150;

class Checks {
public:
    bool expect(bool ok, const std::string& what)
    {
        if (!ok) {
            std::printf("FAIL %s\n", what.c_str());
            ++failures_;
        }
        return ok;
    }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

// The module, loaded as a host loads it.
class Module {
public:
    explicit Module(const char* path)
#if defined(_WIN32)
        : library_(LoadLibraryA(path))
#else
        : library_(dlopen(path, RTLD_NOW | RTLD_LOCAL))
#endif
    {
    }
    ~Module()
    {
#if defined(_WIN32)
        if (library_)
            FreeLibrary(library_);
#else
        if (library_)
            dlclose(library_);
#endif
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    bool loaded() const { return library_ != nullptr; }

    void* find(const char* name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(library_, name));
#else
        return dlsym(library_, name);
#endif
    }

#if defined(_WIN32)
    void* find(WORD ordinal) const
    {
        return reinterpret_cast<void*>(GetProcAddress(library_, MAKEINTRESOURCEA(ordinal)));
    }
#endif

private:
#if defined(_WIN32)
    HMODULE library_;
#else
    void* library_;
#endif
};

struct Exports {
    decltype(&fltInfo) info = nullptr;
    decltype(&fltLoad) load = nullptr;
    decltype(&fltSave) save = nullptr;
    decltype(&fltFreeData) freeData = nullptr;
    DllEntryPoint main = nullptr;
};

// Finds the five exports by name; on Windows each must also be the export of its ordinal.
bool findExports(const Module& module, Exports& exports, Checks& checks)
{
    struct Export {
        const char* name;
        int ordinal;
        void** slot;
    };
    const Export table[] = {
        {"DllMain", 1, reinterpret_cast<void**>(&exports.main)},
        {"fltInfo", 100, reinterpret_cast<void**>(&exports.info)},
        {"fltLoad", 101, reinterpret_cast<void**>(&exports.load)},
        {"fltSave", 102, reinterpret_cast<void**>(&exports.save)},
        {"fltFreeData", 103, reinterpret_cast<void**>(&exports.freeData)},
    };
    bool all = true;
    for (const Export& e : table) {
        *e.slot = module.find(e.name);
        all &= checks.expect(*e.slot != nullptr, std::string("export ") + e.name + " by name");
#if defined(_WIN32)
        void* byOrdinal = module.find(static_cast<WORD>(e.ordinal));
        checks.expect(byOrdinal != nullptr && byOrdinal == *e.slot,
                      std::string("export ") + e.name + " by ordinal " + std::to_string(e.ordinal));
#else
        (void)e.ordinal;  // ordinals are a Windows matter
#endif
    }
    return all;
}

// What the row callback sees of one raster load.
struct Delivery {
    BitmapHandle* hostBitmap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t calls = 0;
    std::string fault;       // the first breach of the row protocol
    std::vector<uint8_t> bgr;  // rows in delivery order: the top line first

    Picture picture() const { return Picture{width, height, bgr}; }
};

int32_t receiveRow(uint32_t context, BitmapHandle* bitmap, uint8_t* row, uint32_t rowFlags,
                   int32_t rowIndex, uint32_t lineCount, uint32_t userData)
{
    auto* delivery = reinterpret_cast<Delivery*>(static_cast<uintptr_t>(userData));
    const int32_t i = delivery->calls++;
    const uint32_t flags = FLT_ROW_FLAGS | (i == 0 ? FLT_ROW_FIRST : 0) |
                           (i == delivery->height - 1 ? FLT_ROW_LAST : 0);
    if (delivery->fault.empty()) {
        if (context != kContext || bitmap != delivery->hostBitmap)
            delivery->fault = "context or bitmap not passed through";
        else if (rowIndex != i || lineCount != 1 || rowFlags != flags)
            delivery->fault = "row " + std::to_string(i) + " came as index " +
                              std::to_string(rowIndex) + ", flags " + std::to_string(rowFlags) +
                              ", lines " + std::to_string(lineCount);
        else if (i >= delivery->height)
            delivery->fault = "more rows than the image has";
    }
    if (i < delivery->height)
        delivery->bgr.insert(delivery->bgr.end(), row, row + 3 * size_t(delivery->width));
    return FLT_SUCCESS;
}

// One raster load into a fresh host bitmap; checks what the host can see of the protocol.
int32_t loadRaster(const Exports& module, const char* fileName, HostFileState* state,
                   int32_t width, int32_t height, Delivery& delivery, Checks& checks,
                   const std::string& label)
{
    BitmapHandle host{};
    delivery = Delivery{};
    delivery.hostBitmap = &host;
    delivery.width = width;
    delivery.height = height;
    LoadRequest request{};
    request.fileName = fileName;
    request.bitmap = &host;
    request.rowCallback = receiveRow;
    request.userData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&delivery));
    request.width = width;
    request.height = height;
    request.callbackContext = kContext;
    request.fileState = state;
    request.paintFlag = 1;
    request.mode = FLT_MODE_RASTER;
    request.xResolution = kXResolution;
    request.yResolution = kYResolution;
    const int32_t result = module.load(&request);
    if (result == FLT_SUCCESS) {
        checks.expect(delivery.fault.empty(), label + ": " + delivery.fault);
        checks.expect(delivery.calls == height, label + ": one call a row");
        checks.expect(host.complete == 1 && host.xResolution == kXResolution &&
                          host.yResolution == kYResolution,
                      label + ": host bitmap fields");
    }
    return result;
}

std::string fileInfoText(const FileInfo& info)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  " format=%d size=%dx%d bpp=%d imageSize=%u compression=%.5s host=%d,%d"
                  " resolution=%dx%d",
                  info.format, info.width, info.height, info.bitsPerPixel, info.imageSize,
                  info.compression, info.hostField60, info.hostField64, info.xResolution,
                  info.yResolution);
    return text;
}

struct FileRun {
    std::string results;  // one line, equal on both systems
    bool painted = false;
    Picture picture;
};

// Everything a host does with one file, in the order a host does it.
FileRun runFile(const Exports& module, const fs::path& path, Checks& checks)
{
    const std::string name = path.filename().string();
    const std::string file = path.string();
    FileRun run;
    run.results = name;

    const int32_t handle = ikOpen(file.c_str(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    if (!checks.expect(handle >= 0, name + ": ikOpen"))
        return run;
    ikSeek(handle, 5, IK_SEEK_SET);  // fltInfo reads from the start wherever the host left it

    FileInfo info;
    std::memset(&info, 0xAB, sizeof info);
    const FileInfo untouched = info;
    HostFileState state{};
    InfoRequest request{};
    request.fileHandle = handle;
    request.fileInfo = &info;
    request.fileState = &state;
    request.sizingMode = 0;  // fit 400 x 400 to the drawing
    request.xResolution = kXResolution;
    request.yResolution = kYResolution;
    const int32_t infoResult = module.info(&request);
    ikClose(handle);
    run.results += " info=" + std::to_string(infoResult);

    int32_t width = 64, height = 48;
    if (infoResult == FLT_SUCCESS) {
        run.results += fileInfoText(info);
        checks.expect(state.privateData != nullptr, name + ": cache left with the host");
        width = info.width;
        height = info.height;
    } else {
        checks.expect(std::memcmp(&info, &untouched, sizeof info) == 0 && !state.privateData,
                      name + ": a failed fltInfo leaves FileInfo and HostFileState alone");
    }

    // From the cache: the file name is never opened, so one that does not exist still loads.
    Delivery cached;
    if (state.privateData) {
        const int32_t result = loadRaster(module, "no such file.dgn", &state, width, height,
                                          cached, checks, name + " from the cache");
        run.results += " cached=" + std::to_string(result);
        if (result == FLT_SUCCESS) {
            run.painted = true;
            run.picture = cached.picture();
        }
    }

    Delivery named;
    const int32_t namedResult =
        loadRaster(module, file.c_str(), nullptr, width, height, named, checks, name + " by name");
    run.results += " named=" + std::to_string(namedResult);
    if (run.painted && namedResult == FLT_SUCCESS)
        checks.expect(named.bgr == cached.bgr,
                      name + ": the picture by name is the picture from the cache");

    VectorHandle drawing;
    vkInitHandle(&drawing);
    LoadRequest vector{};
    vector.fileName = file.c_str();
    vector.mode = FLT_MODE_VECTOR;
    vector.drawing = &drawing;
    run.results += " vector=" + std::to_string(module.load(&vector));
    vkFreeHandle(&drawing);

    if (state.privateData)
        checks.expect(module.freeData(static_cast<InfoCache*>(state.privateData), 0) == FLT_SUCCESS,
                      name + ": fltFreeData");
    return run;
}

// Requests a host may get wrong, and files that are not designs.
std::vector<std::string> runRefusals(const Exports& module, const fs::path& output, Checks& checks)
{
    std::vector<std::string> lines;
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
        checks.expect(module.main(nullptr, reason, nullptr) == TRUE,
                      "DllMain answers 1 to reason " + std::to_string(reason));

    SaveRequest save{};
    save.mode = FLT_MODE_RASTER;
    lines.push_back("save mode 0=" + std::to_string(module.save(&save)));
    save.mode = FLT_MODE_VECTOR;
    lines.push_back("save without drawing=" + std::to_string(module.save(&save)));

    LoadRequest load{};
    load.mode = 2;
    lines.push_back("load mode 2=" + std::to_string(module.load(&load)));
    Delivery none;
    lines.push_back("load missing file=" + std::to_string(loadRaster(
                        module, (output / "missing.dgn").string().c_str(), nullptr, 8, 8, none,
                        checks, "missing file")));

    const fs::path text = output / "not-a-design.txt";
    std::ofstream(text, std::ios::binary) << "plain text, not a design file\n";
    const int32_t handle = ikOpen(text.string().c_str(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    FileInfo info{};
    HostFileState state{};
    InfoRequest request{};
    request.fileHandle = handle;
    request.fileInfo = &info;
    request.fileState = &state;
    lines.push_back("info of plain text=" + std::to_string(module.info(&request)));
    checks.expect(state.privateData == nullptr, "no cache is left for plain text");
    ikClose(handle);
    return lines;
}

std::vector<std::string> readLines(const fs::path& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The other system's run of the same files: equal results, alike pictures.
void compareWith(const fs::path& reference, const std::vector<std::string>& results,
                 const std::vector<std::string>& pictures, const fs::path& output, Checks& checks)
{
    const std::vector<std::string> theirs = readLines(reference / "results.txt");
    if (!checks.expect(!theirs.empty(), "reference results in " + reference.string()))
        return;
    for (size_t i = 0; i < std::max(results.size(), theirs.size()); ++i) {
        const std::string mine = i < results.size() ? results[i] : "(nothing)";
        const std::string other = i < theirs.size() ? theirs[i] : "(nothing)";
        checks.expect(mine == other, "results differ:\n  here:  " + mine + "\n  there: " + other);
    }
    for (const std::string& name : pictures) {
        const auto here = readBmp((output / name).string());
        const auto there = readBmp((reference / name).string());
        if (!checks.expect(here && there, name + ": both pictures readable"))
            continue;
        std::string why;
        const bool same = alike(*here, *there, &why);
        std::printf("%s %s: %s\n", same ? "alike" : "UNLIKE", name.c_str(), why.c_str());
        checks.expect(same, name + ": pictures alike");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [REFERENCE_DIR]\n", argv[0]);
        return 2;
    }
    const fs::path output = argv[1];
    const fs::path samples = DGN_SAMPLES_DIR;
    if (!fs::is_directory(samples)) {
        std::printf("skipped: no sample designs in %s\n", samples.string().c_str());
        return kSkipped;
    }
    fs::create_directories(output);

    Checks checks;
    Module library(DGN_MODULE_PATH);
    Exports module;
    if (!checks.expect(library.loaded(), std::string("load ") + DGN_MODULE_PATH) ||
        !findExports(library, module, checks))
        return 1;

    std::vector<fs::path> designs;
    for (const auto& entry : fs::directory_iterator(samples))
        if (entry.path().extension() == ".dgn")
            designs.push_back(entry.path());
    std::sort(designs.begin(), designs.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (fs::path& made : writeMadeDesigns(output / "designs"))
        designs.push_back(std::move(made));

    std::vector<std::string> results;
    std::vector<std::string> pictures;
    for (const fs::path& design : designs) {
        FileRun run = runFile(module, design, checks);
        results.push_back(run.results);
        if (run.painted) {
            const std::string picture = design.stem().string() + ".bmp";
            checks.expect(writeBmp((output / picture).string(), run.picture), "write " + picture);
            pictures.push_back(picture);
        }
    }
    for (std::string& line : runRefusals(module, output, checks))
        results.push_back(std::move(line));

    std::ofstream out(output / "results.txt", std::ios::binary);
    for (const std::string& line : results)
        out << line << '\n';
    out.close();
    for (const std::string& line : results)
        std::printf("%s\n", line.c_str());

    if (argc == 3)
        compareWith(argv[2], results, pictures, output, checks);
    std::printf("%s: %d failure(s)\n", argc == 3 ? "host test and comparison" : "host test",
                checks.failures());
    return checks.failures() == 0 ? 0 : 1;
}
