/*
 * Parses typed sizes, windows, colours and level sets, and writes colours and levels back as text.
 * The parsers are strict: the whole text must be used up, and anything left over, missing or out
 * of range gives nothing instead of a partial value. Colours pass through kernelColour() or the
 * name table, so both spellings end in the same byte order.
 */
#include "tools/dgnconv/base/values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace dgnconv {

namespace {

std::optional<int32_t> parseSide(std::string_view text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Conversion must stop exactly at the end of the text, so "800px" is refused, as are a leading
    // space and a number too large for 32 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    if (value < 1 || value > kMaxSide)
        return std::nullopt;
    return value;
}

// Red goes into the lowest byte. Each part must be at most 255, or it would spill into its
// neighbour.
uint32_t kernelColour(uint32_t red, uint32_t green, uint32_t blue)
{
    return red | green << 8 | blue << 16;
}

}  // namespace

bool pictureFits(int32_t width, int32_t height)
{
    // The product is taken in 64 bits because it can exceed 32: a square of 23170 fits with
    // 2147395600 bytes, while one of 23171 needs 2147580964 and does not.
    return width <= 32767 && height <= 32767 &&
           int64_t{4} * width * height <= int64_t{1} << 31;
}

std::optional<PictureSize> parseSize(const std::string& text)
{
    // Splits at the first cross; in "800x600x2" the height would be "600x2", which parseSide()
    // refuses.
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string::npos)
        return std::nullopt;
    const std::string_view all(text);
    const auto width = parseSide(all.substr(0, cross));
    const auto height = parseSide(all.substr(cross + 1));
    if (!width || !height)
        return std::nullopt;
    return PictureSize{*width, *height};
}

std::optional<std::array<double, 4>> parseWindow(const std::string& text)
{
    std::array<double, 4> window{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < window.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, window[i]);
        // std::from_chars also accepts "inf" and "nan", which are no usable bounds.
        if (error != std::errc() || !std::isfinite(window[i]))
            return std::nullopt;
        at = next;
    }
    // Its width and height must be numbers too: -1e308 to 1e308 is wider than any.
    if (at != end || !(window[2] > window[0]) || !(window[3] > window[1]) ||
        !std::isfinite(window[2] - window[0]) || !std::isfinite(window[3] - window[1]))
        return std::nullopt;
    return window;
}

namespace {

// The values are in kernel order, so red is 0x0000FF and blue 0xFF0000. Names must be lower case,
// as parseColour() lowers the text before comparing. Green is half strength here, unlike "#0f0".
constexpr std::array<std::pair<std::string_view, uint32_t>, 10> kNames{{
        {"black", 0x000000},
        {"white", 0xFFFFFF},
        {"grey", 0x808080},
        {"gray", 0x808080},
        {"red", 0x0000FF},
        {"green", 0x008000},
        {"blue", 0xFF0000},
        {"yellow", 0x00FFFF},
        {"cyan", 0xFFFF00},
        {"magenta", 0xFF00FF},
}};

}  // namespace

std::string colourNames()
{
    std::string names;
    for (const auto& [name, colour] : kNames)
        names += (names.empty() ? "" : ", ") + std::string(name);
    return names;
}

std::optional<uint32_t> parseColour(const std::string& text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, colour] : kNames)
        if (lower == name)
            return colour;

    std::string_view hex(lower);
    if (!hex.empty() && hex.front() == '#')
        hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 3)
        return std::nullopt;
    if (!std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return std::nullopt;
    uint32_t value = 0;
    // Cannot fail: only three or six hexadecimal digits get this far, and they fit in 32 bits.
    std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
    if (hex.size() == 3) {
        // Multiplying by 17 doubles a digit, F to FF and 8 to 88, so "#f80" means "#ff8800" and
        // gives 0x0088FF.
        const uint32_t red = (value >> 8 & 0xF) * 17;
        const uint32_t green = (value >> 4 & 0xF) * 17;
        const uint32_t blue = (value & 0xF) * 17;
        return kernelColour(red, green, blue);
    }
    return kernelColour(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
}

std::string colourText(uint32_t colour)
{
    // Room for the hash, six digits and the closing null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour & 0xFF, colour >> 8 & 0xFF,
                  colour >> 16 & 0xFF);
    return text;
}

namespace {

std::optional<int> parseLevel(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 0 ||
        value >= kLevelCount)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<LevelSet> parseLevels(const std::string& text)
{
    LevelSet levels = 0;
    std::string_view rest(text);
    for (;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto low = parseLevel(item.substr(0, dash));
        // A single level is a range with equal ends. In "-5" the low end is empty, so parseLevel()
        // refuses it.
        const auto high = dash == std::string_view::npos ? low : parseLevel(item.substr(dash + 1));
        if (!low || !high || *low > *high)
            return std::nullopt;
        // The shifted one must be 64 bits wide to reach level 63. "3,10-11" sets bits 3, 10 and
        // 11, giving 0xC08.
        for (int level = *low; level <= *high; ++level)
            levels |= LevelSet{1} << level;
        if (comma == std::string_view::npos)
            return levels;
        // After a trailing comma the rest is empty, and the next round refuses it as an empty
        // item.
        rest = rest.substr(comma + 1);
    }
}

// Meant for reading: parseLevels() does not take the spaces after the commas back.
std::string levelsText(LevelSet levels)
{
    std::string text;
    for (int level = 0; level < kLevelCount; ++level) {
        if ((levels >> level & 1) == 0)
            continue;
        int last = level;
        // The bound is tested first, since shifting a 64-bit set by 64 is undefined.
        while (last + 1 < kLevelCount && (levels >> (last + 1) & 1) != 0)
            ++last;
        if (!text.empty())
            text += ", ";
        text += std::to_string(level);
        // Levels 10 to 14 become "10-14", but the pair 3 and 4 becomes "3, 4".
        if (last >= level + 2)
            text += "-" + std::to_string(last);
        else if (last == level + 1)
            text += ", " + std::to_string(last);
        // Skips the run just written, so its levels are not listed again.
        level = last;
    }
    return text;
}

}  // namespace dgnconv
