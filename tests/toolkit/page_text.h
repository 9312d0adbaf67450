// A drawing's SVG and PDF pages as text, for tests that look for what a page paints: the SVG
// as written, the PDF's content streams inflated (cairo deflates them), one after another.
#pragma once

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

#include "kernels/vector_kernel.h"
#include "toolkit/vkx/export.h"

namespace paint_test {

inline int32_t appendTo(void* closure, const unsigned char* data, uint32_t length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return 0;
}

inline std::string svgPage(VectorHandle* handle, int32_t width, int32_t height)
{
    std::string page;
    EXPECT_EQ(vkxWriteSvg(handle, appendTo, &page, width, height), VK_SUCCESS);
    return page;
}

// Every stream of the page that inflates, inflated; the others left out (fonts are streams
// too, and some are not deflated).
inline std::string pdfContents(VectorHandle* handle, int32_t width, int32_t height)
{
    std::string page;
    EXPECT_EQ(vkxWritePdf(handle, appendTo, &page, width, height), VK_SUCCESS);
    std::string contents;
    for (size_t at = page.find("stream\n"); at != std::string::npos;
         at = page.find("stream\n", at + 1)) {
        const size_t begin = at + 7;
        const size_t end = page.find("endstream", begin);
        if (end == std::string::npos)
            break;
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            break;
        z.next_in = reinterpret_cast<Bytef*>(page.data() + begin);
        z.avail_in = static_cast<uInt>(end - begin);
        std::string out;
        char buffer[16384];
        int status = Z_OK;
        while (status == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            status = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
        }
        inflateEnd(&z);
        if (status == Z_STREAM_END)
            contents += out + "\n";
        at = end;
    }
    return contents;
}

}  // namespace paint_test
