#include "tools/dgnconv/png/whole_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>

namespace dgnconv {

namespace {

std::optional<std::vector<uint8_t>> compressAt(std::span<const uint8_t> bytes, int level)
{
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    if (!compressor)
        return std::nullopt;
    std::vector<uint8_t> out;
    try {
        out.resize(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const size_t written = libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(),
                                                    out.data(), out.size());
    if (written == 0)  // never within the bound
        return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::vector<uint8_t>> zlibAt(std::span<const uint8_t> bytes, int level)
{
    std::vector<uint8_t> out;
    uLongf written = 0;
    try {
        written = compressBound(static_cast<uLong>(bytes.size()));
        out.resize(written);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (compress2(out.data(), &written, bytes.data(), static_cast<uLong>(bytes.size()), level) != Z_OK)
        return std::nullopt;
    out.resize(written);
    return out;
}

std::optional<std::vector<uint8_t>> libraryWhole(std::span<const uint8_t> bytes, int level,
                                                 bool sparse);

}  // namespace

bool drawingLevel(int level)
{
    const char* library = std::getenv("DGNCONV_PNG_LIBRARY");
    return (library == nullptr || *library == '\0') && level >= 1 && level <= 4;
}

int wholeDeflateLevel(int level)
{
    // Measured on the pictures of 200 small designs: libdeflate's levels 1 to 7 are each
    // smaller than zlib's of the same number, and faster; zlib's 8 takes libdeflate's 10, and
    // 9 its 12.
    constexpr std::array<int, 10> kLevels = {0, 1, 2, 3, 4, 5, 6, 7, 10, 12};
    return kLevels[static_cast<size_t>(std::clamp(level, 0, 9))];
}

std::optional<std::vector<uint8_t>> deflateWhole(std::span<const uint8_t> bytes, int level,
                                                 bool sparse, DrawingLayout layout)
{
    if (drawingLevel(level)) {
        // The drawing writer's stream is written only when it is kept: its size is known from
        // its plan.
        try {
            const DrawingPlan own({}, bytes, layout, true);
            const size_t ownSize = own.size() + DrawingPlan::kZlibFraming;
            if (!likeDrawing(ownSize, bytes.size())) {
                std::optional<std::vector<uint8_t>> other = libraryWhole(bytes, level, sparse);
                if (other && other->size() < ownSize)
                    return other;
            }
            return own.zlib();
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    return libraryWhole(bytes, level, sparse);
}

namespace {

std::optional<std::vector<uint8_t>> libraryWhole(std::span<const uint8_t> bytes, int level,
                                                 bool sparse)
{
    // libdeflate's levels below 6 keep few earlier places to match against: a sparse picture
    // comes out up to a fifth larger than out of zlib's 4, and one of a fine repeating pattern
    // (hatching) up to half as large again. Its 6 makes either as small as zlib's, and costs
    // little on such pictures: a sparse one goes to it at once, and one whose stream came out
    // under 1/32 of its bytes (drawings' come out at 1/16 and more) is compressed again there.
    const int mapped = wholeDeflateLevel(level);
    const bool weak = mapped >= 1 && mapped < 6;
    std::optional<std::vector<uint8_t>> out = compressAt(bytes, weak && sparse ? 6 : mapped);
    std::optional<std::vector<uint8_t>> other;
    if (out && weak && !sparse && out->size() < bytes.size() / 32)
        other = compressAt(bytes, 6);
    // The smallest file is asked for: libdeflate's smallest is smaller than zlib's on drawings
    // but for some sparse ones.
    if (out && level >= 9)
        other = zlibAt(bytes, 9);
    if (other && other->size() < out->size())
        out = std::move(other);
    return out;
}

}  // namespace

}  // namespace dgnconv
