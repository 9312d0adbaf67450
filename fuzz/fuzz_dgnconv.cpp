// dgnconv's own reading of a design, as `info` and `dump` read one: the input made readable
// (a regular file, or for inputs whose length has bit 0 set a pipe, read whole into memory),
// the header's units and origin and the coordinate frame they make (master units for inputs
// whose length has bit 1 clear, design units otherwise), a --window given as text and turned
// into design units (bit 2), the module's conversion (a damaged design's part before the damage
// included), and the report of the design and of every object, as lines and as JSON. The bytes are also read as a --files-from list and as option
// values. What dgnconv writes must be valid JSON, its result must fit the design's framing, and
// a pipe must be read to the byte.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "fuzz/inputs.h"
#include "fuzz/outcome.h"
#include "interface/results.h"
#include "toolkit/host/module.h"
#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/design/opened_design.h"
#include "tools/dgnconv/design/report.h"
#include "tools/dgnconv/files/inputs.h"

namespace {

using namespace dgnconv;

// What is written of a drawing's objects: as much as exercises every way of writing one, within
// the second an input is given.
constexpr size_t kObjectsWritten = 2048;
constexpr size_t kPointsWritten = 1 << 13;

const dgnhost::Module& module()
{
    // Beside the target, as dgnconv finds it beside itself; the target links the same
    // library, so this is the instrumented one already loaded.
    static const dgnhost::Module loaded(DGN_FUZZ_MODULE_PATH);
    return loaded;
}

void expectJson(const std::string& line, const char* what)
{
    dgnFuzzCheck(!line.empty() && line.back() == '\n', what);
    dgnFuzzCheck(nlohmann::json::accept(line), what);
}

// The bytes as the list of names that --files-from reads: no name is empty or holds the
// separator it was split at.
void readAsList(const uint8_t* data, size_t size)
{
    const std::string list(reinterpret_cast<const char*>(data), size);
    const bool nulSeparated = list.find('\0') != std::string::npos;
    for (const auto& name : namesInList(list)) {
        const std::string text = name.string();
        dgnFuzzCheck(!text.empty(), "a list gave an empty name");
        dgnFuzzCheck(text.find(nulSeparated ? '\0' : '\n') == std::string::npos,
                     "a list's name holds its separator");
    }
}

// The first bytes as the values of --size, --window, --background and --shard.
void readAsValues(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
    if (const auto picture = parseSize(text))
        dgnFuzzCheck(picture->width >= 1 && picture->height >= 1, "--size gave no pixels");
    if (const auto window = parseWindow(text))
        for (double edge : *window)
            dgnFuzzCheck(std::isfinite(edge), "--window gave an edge that is not finite");
    parseColour(text);
    if (const auto shard = parseShard(text))
        dgnFuzzCheck(shard->index >= 1 && shard->index <= shard->count, "--shard out of range");
}

// A pipe the bytes are written into from a thread of their own, so that inputs larger than a
// pipe holds still flow; its name is the read end's as this process sees it.
class Pipe {
public:
    Pipe(const uint8_t* data, size_t size)
    {
        dgnFuzzCheck(::pipe2(ends_, O_CLOEXEC) == 0, "no pipe");
        writer_ = std::thread([this, data, size] {
            for (size_t done = 0; done < size;) {
                const ssize_t wrote = ::write(ends_[1], data + done, size - done);
                if (wrote <= 0)
                    break;  // the reader stopped early (a refused signature)
                done += static_cast<size_t>(wrote);
            }
            ::close(ends_[1]);
        });
    }
    ~Pipe()
    {
        ::close(ends_[0]);  // a writer still writing then fails and ends
        writer_.join();
    }
    std::string name() const { return "/proc/self/fd/" + std::to_string(ends_[0]); }

private:
    int ends_[2] = {-1, -1};
    std::thread writer_;
};

// Reads the design as `info` and `dump` do, holding what they write to the rules.
void readAsDesign(const uint8_t* data, size_t size)
{
    static NamedInput file;
    const bool throughPipe = size & 1;
    const Units units = size & 2 ? Units::design : Units::master;
    std::optional<Pipe> pipe;
    std::string name;
    if (throughPipe) {
        pipe.emplace(data, size);
        name = pipe->name();
    } else {
        name = file.write(data, size);
    }
    // It writes no output: no temporary file to announce.
    OpenedDesign design(module(), name, units, [](const std::filesystem::path&) {});
    pipe.reset();
    if (const auto& failure = design.failure()) {
        expectJson(jsonLine(failureJson(name, *failure)), "a failure's JSON");
        return;
    }
    PictureOptions picture;
    picture.size = {64, 48};
    if ((size & 4) && size >= 32) {
        // A window of the last bytes' numbers, as text the way a person gives it.
        std::string text;
        for (size_t i = 0; i < 4; ++i) {
            const int32_t value = static_cast<int32_t>(data[size - 1 - i] << 24 | data[size - 5 - i] << 16 |
                                                       data[size - 9 - i] << 8 | data[size - 13 - i]);
            text += (i ? "," : "") + std::to_string(value / 8.0);
        }
        picture.window = parseWindow(text);
    }
    picture = design.inDesignUnits(picture);
    FileConversion& conversion = design.conversion();
    const std::optional<Failure> failure = conversion.examine(picture, false);
    if (failure) {
        expectJson(jsonLine(failureJson(name, *failure)), "a failure's JSON");
        dgnExpectOutcome("dgnconv's examination", failure->code, dgnFindDesignEnd(data, size, true));
        return;
    }
    // A damaged design that still gave objects converts, as what came before the damage,
    // marked as such: the module's read failed as the framing says.
    const int32_t result = conversion.damage() ? FLT_ERR_FILE_READ : FLT_SUCCESS;
    dgnExpectOutcome("dgnconv's examination", result, dgnFindDesignEnd(data, size, true));

    FileReport report;
    report.file = name;
    report.info = conversion.info();
    report.header = design.header();
    report.frame = design.frame();
    dgnFuzzCheck(!summarise(conversion.drawing(), report.counts, report.extents),
                 "a converted drawing could not be summarised");
    expectJson(jsonLine(infoJson(report)), "info's JSON");
    infoText(report);
    design.windowWarning(picture);
    if (report.header && report.header->units)
        unitsText(*report.header->units);

    // Every object is read; the first ones are written out.
    const CoordinateFrame& frame = design.frame();
    size_t written = 0, points = 0;
    const auto read = forEachObject(conversion.drawing(), [&](const DrawingObject& object) {
        points += object.points.size();
        if (++written > kObjectsWritten || points > kPointsWritten)
            return;
        const DrawingObject shown = frame.object(object);
        expectJson(jsonLine(objectJson(shown)), "an object's JSON");
        objectLine(shown);
    });
    dgnFuzzCheck(!read, "a converted drawing's objects could not be read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readAsList(data, size);
    readAsValues(data, size);
    readAsDesign(data, size);
    return 0;
}
