// Runs of the module's entry points against the recording kernels for the sweep tests, keeping
// what each run gave.
#pragma once

#include <string>
#include <vector>

#include "interface/exports.h"
#include "interface/results.h"
#include "tests/inputs/sweep_designs.h"
#include "tests/recording/recording.h"

namespace sweeps {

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
