// Host extensions: the warnings a drawing's reader left with it.
#include "toolkit/vkx/warnings.h"

#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "toolkit/vector/drawing/drawing.h"

namespace vk {

// Keeps a drawing's warnings, one entry for each kind, and lets a host add and read them through C
// functions. Each of those functions first turns its handle into a drawing, then checks its
// arguments, and reports failure by a status code. An added warning is merged by kind here;
// reading goes by index, from 0 up to the count.
void Drawing::warn(std::string_view kind, int32_t count, int32_t offset, std::string_view words)
{
    // A repeated kind only raises the count: the offset and words of its first warning stay.
    for (Warning& warning : warnings_) {
        if (warning.kind == kind) {
            // The sum stops at the int32_t maximum: at 2147483640 the room is 7, so adding 10 adds
            // 7.
            const int32_t room = std::numeric_limits<int32_t>::max() - warning.count;
            warning.count += count < room ? count : room;
            return;
        }
    }
    warnings_.push_back(Warning{std::string(kind), count, offset, std::string(words)});
}

}  // namespace vk

namespace {

constexpr size_t kKindMost = 32;
constexpr size_t kWordsMost = 1000;

bool validKind(const char* kind)
{
    if (kind == nullptr)
        return false;
    // Reads at most 33 bytes, enough to tell a kind that is too long without looking for its end.
    const size_t length = strnlen(kind, kKindMost + 1);
    if (length == 0 || length > kKindMost)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = kind[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int32_t vkxAddWarning(VectorHandle* handle, const char* kind, int32_t count,
                                 int32_t offset, const char* words)
{
    vk::Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    // An offset of -1 is accepted, and words may be empty or up to 1000 bytes long.
    if (!validKind(kind) || count < 1 || offset < -1 || words == nullptr ||
        strnlen(words, kWordsMost + 1) > kWordsMost)
        return VK_ERR_BAD_RECORD;
    // Running out of memory becomes a status code, so that this exception does not cross the C
    // interface.
    try {
        drawing->warn(kind, count, offset, words);
    } catch (const std::bad_alloc&) {
        return VK_ERR_NO_MEMORY;
    }
    return VK_SUCCESS;
}

extern "C" int32_t vkxGetWarningCount(const VectorHandle* handle, int32_t* count)
{
    const vk::Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (count == nullptr)
        return VK_ERR_BAD_RECORD;
    *count = static_cast<int32_t>(drawing->warnings().size());
    return VK_SUCCESS;
}

extern "C" int32_t vkxGetWarning(const VectorHandle* handle, int32_t index, VkxWarning* warning)
{
    const vk::Drawing* drawing = vk::drawingOf(handle);
    if (drawing == nullptr)
        return VK_ERR_BAD_HANDLE;
    if (warning == nullptr)
        return VK_ERR_BAD_RECORD;
    const auto& warnings = drawing->warnings();
    if (index < 0 || static_cast<size_t>(index) >= warnings.size())
        return VK_ERR_EMPTY_REF;
    // The texts are lent, not copied: the caller must not free them, and they last only as long as
    // this entry's strings.
    const vk::Drawing::Warning& told = warnings[static_cast<size_t>(index)];
    *warning = VkxWarning{told.kind.c_str(), told.count, told.offset, told.words.c_str()};
    return VK_SUCCESS;
}
