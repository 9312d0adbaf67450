// UTF-8, as painters are given texts: one decoder for every back end that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The code point whose sequence starts at byte `i` of `utf8`, with `i` moved past it. Empty,
// and `i` left where it was, for bytes that start no sequence of one to four bytes: a byte
// that leads none, a sequence cut short by the end or without its continuation bytes.
inline std::optional<uint32_t> nextCodePoint(std::string_view utf8, size_t& i)
{
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const size_t length = lead < 0x80          ? 1
                          : (lead >> 5) == 6   ? 2
                          : (lead >> 4) == 14  ? 3
                          : (lead >> 3) == 30  ? 4
                                               : 0;
    if (length == 0 || i + length > utf8.size())
        return std::nullopt;
    uint32_t value = length == 1 ? lead : lead & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(utf8[i + k]);
        if ((next >> 6) != 2)
            return std::nullopt;
        value = (value << 6) | (next & 0x3f);
    }
    i += length;
    return value;
}

// Whether `text` is a whole number of such sequences.
inline bool isUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();)
        if (!nextCodePoint(text, i))
            return false;
    return true;
}
