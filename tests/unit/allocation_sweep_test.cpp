// Every allocation of a whole host session failing in turn: fltInfo, a raster fltLoad from its
// cache and fltFreeData, then a raster fltLoad that reads the file itself. The call that meets
// the failure returns FLT_ERR_NO_MEMORY or the kernel's own code, the calls before it are
// unchanged, and nothing is left allocated or open.
#include <gtest/gtest.h>

#include <map>

#include "tests/unit/sweeps.h"

namespace {

using sweeps::Bytes;

constexpr const char* kInfo = "fltInfo";
constexpr const char* kCachedLoad = "raster fltLoad from the cache";
constexpr const char* kFileLoad = "raster fltLoad of the file";

int32_t acceptRow(uint32_t, BitmapHandle*, uint8_t*, uint32_t, int32_t, uint32_t, uint32_t)
{
    return FLT_SUCCESS;
}

int32_t rasterLoad(HostFileState* fileState)
{
    BitmapHandle bitmap{};
    LoadRequest request{};
    request.fileName = "design.dgn";
    request.bitmap = &bitmap;
    request.rowCallback = acceptRow;
    request.width = 64;
    request.height = 48;
    request.fileState = fileState;
    request.mode = FLT_MODE_RASTER;
    return fltLoad(&request);
}

struct Session {
    std::map<std::string, int32_t> results;
    // How many calls of each operation had been made when each entry point returned.
    std::map<std::string, std::map<std::string, size_t>> countsAfter;
};

const char* const kOperations[] = {"ikAlloc", "crtMalloc", "ikAllocBitmap", "ikCreateDC",
                                   "vkAddLayer", "vkAddObject"};

// The session on the recording kernels as they stand (failures already injected).
Session runSession(const Bytes& bytes)
{
    Session session;
    auto finished = [&session](const char* step, int32_t result) {
        session.results[step] = result;
        for (const char* operation : kOperations)
            session.countsAfter[step][operation] = recording::countOf(operation);
    };
    recording::addFile("design.dgn", bytes);

    HostFileState fileState{};
    FileInfo info{};
    InfoRequest request{};
    request.fileHandle = recording::openBytes(bytes);
    request.fileInfo = &info;
    request.fileState = &fileState;
    finished(kInfo, fltInfo(&request));
    if (session.results[kInfo] == FLT_SUCCESS) {
        finished(kCachedLoad, rasterLoad(&fileState));
        fltFreeData(static_cast<InfoCache*>(fileState.privateData), 0);
    }
    finished(kFileLoad, rasterLoad(nullptr));
    return session;
}

struct Failure {
    const char* operation;
    void (*inject)(int nth);
    int32_t expected;  // the result of the entry point that meets it
};

const Failure kFailures[] = {
    {"ikAlloc", [](int nth) { recording::failAlloc(nth); }, FLT_ERR_NO_MEMORY},
    {"crtMalloc", [](int nth) { recording::failCrtMalloc(nth); }, FLT_ERR_NO_MEMORY},
    {"ikAllocBitmap", [](int nth) { recording::failCall("ikAllocBitmap", IK_ERR_TOO_LARGE, nth); },
     IK_ERR_TOO_LARGE},
    {"ikCreateDC", [](int nth) { recording::failCall("ikCreateDC", 0, nth); }, FLT_ERR_NO_MEMORY},
    {"vkAddLayer", [](int nth) { recording::failCall("vkAddLayer", VK_ERR_NO_MEMORY, nth); },
     VK_ERR_NO_MEMORY},
    {"vkAddObject", [](int nth) { recording::failCall("vkAddObject", VK_ERR_NO_MEMORY, nth); },
     VK_ERR_NO_MEMORY},
};

// Returns the number of failures injected, so that callers can tell the sweep reached them.
size_t sweepAllocations(const sweeps::Design& design)
{
    SCOPED_TRACE(design.name);
    recording::reset();
    const Session clean = runSession(design.bytes);
    recording::expectClean("the session without failures");

    size_t injected = 0;
    for (const Failure& failure : kFailures) {
        const size_t total = clean.countsAfter.at(kFileLoad).at(failure.operation);
        for (size_t nth = 1; nth <= total; ++nth) {
            SCOPED_TRACE(std::string("call ") + std::to_string(nth) + " of " + failure.operation +
                         " fails");
            // The entry point that makes the failing call, found from the clean session.
            const char* failing = nullptr;
            for (const char* step : {kInfo, kCachedLoad, kFileLoad}) {
                auto counts = clean.countsAfter.find(step);
                if (counts != clean.countsAfter.end() && counts->second.at(failure.operation) >= nth) {
                    failing = step;
                    break;
                }
            }
            std::map<std::string, int32_t> expected = clean.results;
            expected[failing] = failure.expected;
            if (failing == kInfo)
                expected.erase(kCachedLoad);

            recording::reset();
            failure.inject(static_cast<int>(nth));
            const Session failed = runSession(design.bytes);
            recording::expectClean();
            EXPECT_EQ(failed.results, expected);
            ++injected;
        }
    }
    return injected;
}

class AllocationSweep : public recording::RecordingTest {};

TEST_F(AllocationSweep, EachSampleSessionSurvivesEveryFailure)
{
    const auto designs = sweeps::sampleDesigns();
    SKIP_WITHOUT_SAMPLES(designs);
    for (const auto& design : designs)
        sweepAllocations(design);
}

TEST_F(AllocationSweep, EveryKindSessionsSurviveEveryFailure)
{
    for (const auto& design : sweeps::everyKindDesigns())
        EXPECT_GT(sweepAllocations(design), 20u) << design.name;
}

}  // namespace
