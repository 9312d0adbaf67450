#include "tools/dgnconv/whole_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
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

}  // namespace

int wholeDeflateLevel(int level)
{
    // Measured on the pictures of 200 small designs: libdeflate's 1 is smaller than zlib's 1
    // to 4, its 5 to 7 than zlib's same levels; zlib's 8 takes libdeflate's 10, and 9 its 12.
    constexpr std::array<int, 10> kLevels = {0, 1, 1, 1, 1, 5, 6, 7, 10, 12};
    return kLevels[static_cast<size_t>(std::clamp(level, 0, 9))];
}

std::optional<std::vector<uint8_t>> deflateWhole(std::span<const uint8_t> bytes, int level)
{
    const int first = wholeDeflateLevel(level);
    std::optional<std::vector<uint8_t>> out = compressAt(bytes, first);
    // A nearly empty picture (a few lines on the ground) comes out of libdeflate's fastest
    // level up to a tenth larger than out of zlib's; it costs little to compress again at 6,
    // which brings it within a few percent of zlib's.
    constexpr size_t kNearlyEmpty = 32;
    std::optional<std::vector<uint8_t>> again;
    if (out && first == 1 && out->size() < bytes.size() / kNearlyEmpty)
        again = compressAt(bytes, 6);
    // The smallest file is asked for: libdeflate's smallest is zlib's on drawings but for some
    // nearly empty ones, where zlib's is.
    if (out && level >= 9)
        again = zlibAt(bytes, 9);
    if (again && again->size() < out->size())
        out = std::move(again);
    return out;
}

}  // namespace dgnconv
