// The recording kernels' shared state: one instance, reset by recording::reset().
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/recording/recording.h"

namespace recording::detail {

struct MemoryFile {
    Bytes bytes;
    size_t position = 0;
    bool fromOpen = false;  // opened by ikOpen, so the filter must close it
};

struct Failure {
    int32_t code;
    int nth;  // 0: every call
};

struct State {
    std::vector<Call> calls;
    std::map<const void*, Block> blocks;
    std::vector<std::string> faults;
    std::map<std::string, Bytes> namedFiles;
    std::map<int32_t, MemoryFile> files;
    int32_t nextFile = 3;
    std::set<const VectorHandle*> liveDrawings;  // between vkInitHandle and vkFreeHandle
    std::map<std::string, int> callCounts;
    std::map<std::string, Failure> failures;
    int allocCount = 0;
    int allocFailure = 0;
    int crtCount = 0;
    int crtFailure = 0;
    std::optional<std::pair<int32_t, int32_t>> fitSize;
    VectorRotation rotation{};
    uint32_t nextLayerId = 1;
    uint32_t nextObjectId = 1;
};

State& state();

// Logs a call and returns it for the caller to complete. Counts it for failCall.
Call& logCall(const char* name, std::initializer_list<uintptr_t> args);

// The injected result of this call of `name`, if any (the call must have been logged).
std::optional<int32_t> injected(const std::string& name);

template <class T>
uintptr_t word(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else
        return static_cast<uintptr_t>(value);
}

inline Bytes copyOf(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    return data == nullptr ? Bytes{} : Bytes(bytes, bytes + size);
}

void* allocate(size_t size, Tag tag);
// Releases a block of the given allocator; records a fault for an unknown block or a wrong tag.
void release(const void* block, Tag tag, const char* who);

void fault(std::string text);

}  // namespace recording::detail
