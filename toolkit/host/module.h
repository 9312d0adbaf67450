// Loads the filter module by path, as a host does, and gives its five exports.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "interface/host_records.h"
#include "interface/results.h"

namespace dgnhost {

class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Module {
public:
    using InfoFunction = int32_t (*)(InfoRequest*);
    using LoadFunction = int32_t (*)(LoadRequest*);
    using SaveFunction = int32_t (*)(SaveRequest*);
    using FreeDataFunction = int32_t (*)(InfoCache*, int32_t);
    using EntryFunction = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

    // Opens the module and resolves every export; throws ModuleError naming the file or the
    // missing symbol.
    explicit Module(const std::filesystem::path& path);
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    int32_t info(InfoRequest* request) const { return info_(request); }
    int32_t load(LoadRequest* request) const { return load_(request); }
    int32_t save(SaveRequest* request) const { return save_(request); }
    int32_t freeData(void* cache, int32_t kind) const
    {
        return freeData_(static_cast<InfoCache*>(cache), kind);
    }
    BOOL entry(DWORD reason) const { return entry_(nullptr, reason, nullptr); }

    const std::filesystem::path& path() const { return path_; }
    // The address of any exported name, or null; for checking what the module exports.
    void* symbol(const char* name) const;

private:
    void close() noexcept;

    std::filesystem::path path_;
    void* library_ = nullptr;
    InfoFunction info_ = nullptr;
    LoadFunction load_ = nullptr;
    SaveFunction save_ = nullptr;
    FreeDataFunction freeData_ = nullptr;
    EntryFunction entry_ = nullptr;
};

// The module's file name, and where a host finds it: next to the running program.
inline constexpr const char* kModuleFileName = "libdgnfilter.so";
std::filesystem::path moduleNextToProgram();

}  // namespace dgnhost
