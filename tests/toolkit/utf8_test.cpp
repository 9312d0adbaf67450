// The one UTF-8 decoder the painters share: every sequence length, and each way bytes fail to
// be a sequence, which leaves the position where it was.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "toolkit/vector/painting/utf8.h"

namespace {

TEST(Utf8, DecodesEachSequenceAndRefusesWhatIsNone)
{
    const struct {
        const char* what;
        std::string_view bytes;
        std::optional<uint32_t> code;
        size_t length;  // bytes read when decoded
        bool whole;     // all of the bytes are UTF-8
    } cases[] = {
        {"ASCII", "A", 0x41, 1, true},
        {"two bytes", "\xC3\xA9", 0xE9, 2, true},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3, true},
        {"four bytes", "\xF0\x9F\x99\x82", 0x1F642, 4, true},
        {"the first of several", "\xC3\xA9z", 0xE9, 2, true},
        {"good, then cut short", "z\xC3", 'z', 1, false},
        {"a continuation byte alone", "\xA9", std::nullopt, 0, false},
        {"a lead byte of five", "\xF8\x88\x80\x80\x80", std::nullopt, 0, false},
        {"cut short by the end", "\xE2\x82", std::nullopt, 0, false},
        {"a lead without its continuation", "\xC3z", std::nullopt, 0, false},
        {"a continuation missing within", "\xF0\x9F\x41\x82", std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t i = 0;
        EXPECT_EQ(nextCodePoint(c.bytes, i), c.code);
        EXPECT_EQ(i, c.length);
        EXPECT_EQ(isUtf8(c.bytes), c.whole);
    }
    EXPECT_TRUE(isUtf8(""));
}

}  // namespace
