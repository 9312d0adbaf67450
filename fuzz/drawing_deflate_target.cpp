// The deflate writer for drawings on any bytes as rows: the first bytes choose the pixel's
// bytes (1 to 4) and the row's width, the next the rows a strip holds (0: the whole at once);
// the rest are the filtered rows. Written whole, or strip by strip with the bytes before as
// history and a sync flush after each (as several threads write a picture), the stream must
// inflate through zlib to exactly those bytes, checksum and all.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/dgnconv/png/drawing_deflate.h"

namespace {

std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t expected)
{
    std::vector<uint8_t> out(expected + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        std::abort();
    z.next_in = const_cast<uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    if (result != Z_STREAM_END || z.avail_in != 0)
        std::abort();  // not one whole stream
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t pixelBytes = 1 + data[0] % 4;
    const size_t width = 1 + (size_t(data[1]) | size_t(data[2] & 0x3F) << 8);  // up to 16384
    const size_t stripRows = data[3] % 16;
    const dgnconv::DrawingLayout layout{pixelBytes, 1 + pixelBytes * width};
    const std::vector<uint8_t> bytes(data + 4, data + size);

    std::vector<uint8_t> stream = {0x78, 0x01};
    if (stripRows == 0) {
        stream = dgnconv::zlibDrawing(bytes, layout);
    } else {
        const size_t strip = stripRows * layout.rowBytes;
        for (size_t at = 0; at < bytes.size(); at += strip)
            dgnconv::deflateDrawing({bytes.data(), at},
                                    {bytes.data() + at, std::min(strip, bytes.size() - at)},
                                    layout, false, stream);
        const auto adler = static_cast<uint32_t>(adler32_z(1, bytes.data(), bytes.size()));
        const uint8_t tail[] = {0x03, 0x00, uint8_t(adler >> 24), uint8_t(adler >> 16),
                                uint8_t(adler >> 8), uint8_t(adler)};
        stream.insert(stream.end(), tail, tail + sizeof tail);
    }
    if (inflated(stream, bytes.size()) != bytes)
        std::abort();
    return 0;
}
