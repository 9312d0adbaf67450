#include "dgn/warnings.h"

#include "dgn/state.h"
#include "platform/platform.h"

#if defined(_WIN32)

// The operation is looked up in the library that holds the kernel's other operations, whatever
// its name.
VkAddWarning dgnFindAddWarning()
{
    HMODULE kernel = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&vkAddObject), &kernel))
        return nullptr;
    return reinterpret_cast<VkAddWarning>(
        reinterpret_cast<void*>(GetProcAddress(kernel, VK_ADD_WARNING_NAME)));
}

#else

// A weak reference: the loader binds it to the kernel's operation where there is one and
// leaves it null where there is none, and the module loads either way.
extern "C" __attribute__((weak, visibility("default"))) int32_t vkxAddWarning(
    VectorHandle* handle, const char* kind, int32_t count, int32_t offset, const char* words);

VkAddWarning dgnFindAddWarning()
{
    return &vkxAddWarning != nullptr ? &vkxAddWarning : nullptr;
}

#endif

void dgnWarn(ConversionState* state, const char* kind, int32_t count, int32_t offset,
             const char* words)
{
    if (state->addWarning != nullptr && count > 0)
        state->addWarning(state->drawing, kind, count, offset, words);
}
