// What a drawing's texts hold in codes, decoded once for every reader: the kernel that keeps
// texts, the painters and the hosts that list them. A text's alignment is a sum of VK_ALIGN_*
// parts; its characters are 8-bit, Latin-1. For C++ hosts: a C host reads the same codes from
// VkxObjectInfo itself, and sees nothing here.
#pragma once

#ifdef __cplusplus

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kernels/vector_objects.h"

namespace vk {

enum class HorizontalAlign { left, centre, right };
// Where the origin lies on the text's box, which reaches from the baseline up to the top of
// the capital letters.
enum class VerticalAlign { top, middle, bottom };

struct TextAlignment {
    HorizontalAlign horizontal = HorizontalAlign::left;
    VerticalAlign vertical = VerticalAlign::bottom;
};

// The placement that one of the nine VK_ALIGN_* sums names; empty for any other value,
// VK_ALIGN_UNSET among them.
inline std::optional<TextAlignment> decodeAlignment(int32_t code)
{
    const int32_t across = code & 3;
    const int32_t down = code & 12;
    if ((code & ~15) != 0 || across == 3 || down == 12)
        return std::nullopt;
    return TextAlignment{across == VK_ALIGN_RIGHT    ? HorizontalAlign::right
                         : across == VK_ALIGN_CENTRE ? HorizontalAlign::centre
                                                     : HorizontalAlign::left,
                         down == VK_ALIGN_BOTTOM   ? VerticalAlign::bottom
                         : down == VK_ALIGN_MIDDLE ? VerticalAlign::middle
                                                   : VerticalAlign::top};
}

// Latin-1 characters as UTF-8 into `out` (emptied first), up to the first NUL if any.
inline void latin1ToUtf8(std::string_view text, std::string& out)
{
    out.clear();
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0)
            break;
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
}

inline std::string latin1ToUtf8(std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    latin1ToUtf8(text, utf8);
    return utf8;
}

}  // namespace vk

#endif
