/*
 * Loads the filter module as a shared library and keeps typed pointers to its five exports,
 * resolved in the constructor, so that construction either sets all five or throws. One object
 * owns the library handle at a time: moving passes it on, and close() gives it up. The pointers
 * lead into the library and are good only while it stays open.
 */
#include "toolkit/host/module.h"

#include <dlfcn.h>

#include <utility>

namespace dgnhost {

namespace {

template <class Function>
Function resolve(void* library, const std::filesystem::path& path, const char* name)
{
    dlerror();
    void* address = dlsym(library, name);
    if (address == nullptr)
        throw ModuleError(path.string() + ": the module does not export " + name);
    return reinterpret_cast<Function>(address);
}

}  // namespace

Module::Module(const std::filesystem::path& path) : path_(path)
{
    if (!std::filesystem::exists(path))
        throw ModuleError(path.string() + ": no such module file");
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        // dlerror() clears its message as it returns it, so it is read once and kept.
        const char* reason = dlerror();
        throw ModuleError(path.string() + ": cannot load the module: " +
                          (reason != nullptr ? reason : "unknown reason"));
    }
    try {
        info_ = resolve<InfoFunction>(library_, path_, "fltInfo");
        load_ = resolve<LoadFunction>(library_, path_, "fltLoad");
        save_ = resolve<SaveFunction>(library_, path_, "fltSave");
        freeData_ = resolve<FreeDataFunction>(library_, path_, "fltFreeData");
        entry_ = resolve<EntryFunction>(library_, path_, "DllMain");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the library is
        // closed here.
        close();
        throw;
    }
}

Module::~Module()
{
    close();
}

Module::Module(Module&& other) noexcept
    : path_(std::move(other.path_)),
      library_(std::exchange(other.library_, nullptr)),
      info_(other.info_),
      load_(other.load_),
      save_(other.save_),
      freeData_(other.freeData_),
      entry_(other.entry_)
{
}

Module& Module::operator=(Module&& other) noexcept
{
    // Assigning an object to itself would otherwise unload the library and leave the five pointers
    // dangling.
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        library_ = std::exchange(other.library_, nullptr);
        info_ = other.info_;
        load_ = other.load_;
        save_ = other.save_;
        freeData_ = other.freeData_;
        entry_ = other.entry_;
    }
    return *this;
}

void* Module::symbol(const char* name) const
{
    return library_ != nullptr ? dlsym(library_, name) : nullptr;
}

void Module::close() noexcept
{
    if (library_ != nullptr)
        dlclose(library_);
    library_ = nullptr;
}

std::filesystem::path moduleNextToProgram()
{
    std::error_code error;
    // With `error` passed, a link that cannot be read does not throw; the bare file name is
    // returned instead.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return kModuleFileName;
    return program.parent_path() / kModuleFileName;
}

}  // namespace dgnhost
