// What the sweep tests share: the designs they sweep (the real samples when present, and the
// builder's every-kind designs), and runs of the module's entry points against the recording
// kernels that keep what a run gave.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "filter/host_records.h"
#include "filter/results.h"
#include "fuzz/every_kind.h"
#include "tests/recording/recording.h"

namespace sweeps {

using recording::Bytes;

struct Design {
    std::string name;
    Bytes bytes;
};

inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real design files beside the project, in name order; empty when the folder is absent.
inline std::vector<Design> sampleDesigns()
{
    std::vector<Design> designs;
    const std::filesystem::path folder = DGN_SAMPLES_DIR;
    if (!std::filesystem::is_directory(folder))
        return designs;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".dgn")
            designs.push_back({entry.path().filename().string(), readFile(entry.path())});
    std::sort(designs.begin(), designs.end(),
              [](const Design& a, const Design& b) { return a.name < b.name; });
    return designs;
}

inline std::vector<Design> everyKindDesigns()
{
    std::vector<Design> designs;
    for (auto& [name, bytes] : everykind::allKindsDesigns())
        designs.push_back({name, std::move(bytes)});
    return designs;
}

#define SKIP_WITHOUT_SAMPLES(designs)                                                           \
    if ((designs).empty())                                                                     \
    GTEST_SKIP() << "no sample designs in " DGN_SAMPLES_DIR

// An object as the kernel received it, without what differs from run to run: the addresses
// a descriptor holds, and the `reserved` words of its points, which nothing writes.
struct Object {
    int32_t type;
    Bytes descriptor;
    std::vector<double> coordinates;
    std::string text;
    bool operator==(const Object&) const = default;
};

inline std::vector<std::pair<size_t, size_t>> unstableBytes(int32_t type)
{
    switch (type) {
    case VK_OBJECT_LINE: return {{56, 60}, {84, 88}};
    case VK_OBJECT_POLYLINE:
    case VK_OBJECT_POLYGON: return {{32, 36}};
    case VK_OBJECT_ELLIPSE:
    case VK_OBJECT_ARC: return {{56, 60}};
    case VK_OBJECT_TEXT: return {{56, 64}};
    default: return {};
    }
}

inline std::vector<Object> objectsAdded()
{
    std::vector<Object> objects;
    for (const recording::Call* call : recording::callsNamed("vkAddObject")) {
        Object object{call->arg(2), call->records.at(0), {}, call->text};
        for (auto [from, to] : unstableBytes(object.type))
            for (size_t i = from; i < to && i < object.descriptor.size(); ++i)
                object.descriptor[i] = 0;
        for (const VectorPoint& point : call->points)
            object.coordinates.insert(object.coordinates.end(), {point.x, point.y, point.z});
        objects.push_back(std::move(object));
    }
    return objects;
}

struct Run {
    int32_t result;
    std::vector<Object> objects;
};

// fltInfo on the bytes as a host-opened file, keeping the size as requested; the cache is
// released at once.
inline Run infoRun(const Bytes& bytes)
{
    recording::reset();
    FileInfo info{};
    InfoRequest request{};
    request.fileHandle = recording::openBytes(bytes);
    request.fileInfo = &info;
    request.sizingMode = 1;
    const int32_t result = fltInfo(&request);
    return {result, objectsAdded()};
}

// A vector fltLoad without a cache: the module opens the bytes by name.
inline Run vectorLoadRun(const Bytes& bytes)
{
    recording::reset();
    recording::addFile("design.dgn", bytes);
    VectorHandle drawing;
    vkInitHandle(&drawing);
    LoadRequest request{};
    request.fileName = "design.dgn";
    request.drawing = &drawing;
    request.mode = FLT_MODE_VECTOR;
    const int32_t result = fltLoad(&request);
    Run run{result, objectsAdded()};
    vkFreeHandle(&drawing);
    return run;
}

}  // namespace sweeps
