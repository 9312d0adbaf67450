// fltLoad through the built module, loaded by path as a host loads it, over the real toolkit:
// the cache of fltInfo spares a second reading of the file, and the rows a host receives,
// stacked top to bottom, are the upright picture the toolkit paints of the drawing.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "interface/results.h"
#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"
#include "tests/builder/dgn_builder.h"
#include "tests/builder/site_plan.h"
#include "tests/e2e/loaded_module.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"

namespace fs = std::filesystem;
using dgnbuild::Bytes;

namespace {

using Picture = std::vector<Bytes>;  // lines top to bottom, each bytesPerLine bytes

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file in the temporary folder, removed when the test is done with it.
class TempFile {
public:
    explicit TempFile(const Bytes& bytes)
    {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() / ("dgn-e2e-load-" + std::to_string(getpid()) + "-" +
                                             std::to_string(counter++) + ".dgn");
        writeFile(path_, bytes);
    }
    ~TempFile() { fs::remove(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

Bytes emptyDesign()
{
    dgnbuild::Builder file;
    file.signature().endOfDesign();
    return file.bytes();
}

// What a host keeps of a raster load: every row in the order received, and its flags.
struct Received {
    uint32_t bytesPerLine = 0;
    Picture rows;
    std::vector<uint32_t> rowFlags;
    std::vector<int32_t> rowIndices;
};

int32_t receiveRow(uint32_t context, BitmapHandle*, uint8_t* row, uint32_t rowFlags,
                   int32_t rowIndex, uint32_t, uint32_t)
{
    auto* received = reinterpret_cast<Received*>(static_cast<uintptr_t>(context));
    received->rows.emplace_back(row, row + received->bytesPerLine);
    received->rowFlags.push_back(rowFlags);
    received->rowIndices.push_back(rowIndex);
    return FLT_SUCCESS;
}

LoadRequest rasterRequest(Received& received, BitmapHandle& hostBitmap, int32_t width,
                          int32_t height)
{
    received.bytesPerLine = dgnhost::bytesPerLine(width);
    LoadRequest request = dgnhost::makeLoadRequest();
    request.bitmap = &hostBitmap;
    request.rowCallback = receiveRow;
    request.callbackContext = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&received));
    request.width = width;
    request.height = height;
    request.mode = FLT_MODE_RASTER;
    return request;
}

// The picture the toolkit paints of `drawing`, with the view a raster load sets, read from the
// bitmap's pixel storage itself: line 0 is the top of the picture.
Picture paintDirectly(VectorHandle* drawing, int32_t width, int32_t height)
{
    BitmapHandle bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    EXPECT_EQ(ikInitBitmap(&bitmap, width, height, 24), IK_SUCCESS);
    EXPECT_EQ(ikAllocBitmap(&bitmap, 1), IK_SUCCESS);
    DeviceContext context = ikCreateDC(&bitmap);
    EXPECT_NE(context, nullptr);
    ikFillBitmap(&bitmap, 0);
    vkSetCamera(drawing, nullptr);
    RECT viewport;
    SetRect(&viewport, 0, 0, width, height);
    drawing->viewport = viewport;
    const VectorViewOrigin origin = {0, 0};
    vkSetViewOrigin(drawing, &origin);
    vkPaint(context, drawing, 1);
    ikDeleteDC(context);

    auto* surface = static_cast<cairo_surface_t*>(bitmap.storage);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Picture picture;
    for (int32_t y = 0; y < height; ++y) {
        Bytes line(dgnhost::bytesPerLine(width), 0);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel;  // cairo's 0x00RRGGBB in native order
            std::memcpy(&pixel, data + static_cast<ptrdiff_t>(y) * stride + 4 * x, 4);
            line[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(pixel);
            line[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(pixel >> 8);
            line[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(pixel >> 16);
        }
        picture.push_back(std::move(line));
    }
    EXPECT_EQ(ikFreeBitmap(&bitmap), IK_SUCCESS);
    return picture;
}

size_t litPixels(const Picture& picture)
{
    size_t lit = 0;
    for (const Bytes& line : picture)
        for (size_t i = 0; i + 2 < line.size(); i += 3)
            lit += (line[i] | line[i + 1] | line[i + 2]) != 0;
    return lit;
}

class LoadModuleTest : public ::testing::Test {
protected:
    // The picture of the design in `path`, converted into a drawing of the host's by fltInfo
    // and painted straight through the toolkit.
    static Picture reference(const fs::path& path, int32_t width, int32_t height)
    {
        VectorHandle drawing;
        EXPECT_EQ(vkInitHandle(&drawing), VK_SUCCESS);
        dgnhost::Session session(module(), path);
        EXPECT_EQ(session.info({.width = width, .height = height, .sizingMode = 1,
                                .drawing = &drawing, .keepCache = false})
                      .code,
                  FLT_SUCCESS);
        Picture picture = paintDirectly(&drawing, width, height);
        vkFreeHandle(&drawing);
        return picture;
    }
};

size_t openDescriptors()
{
    return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                             fs::directory_iterator()));
}

struct Size {
    int32_t width;
    int32_t height;
};

class LoadSizes : public LoadModuleTest, public ::testing::WithParamInterface<Size> {};

// fltInfo then a raster fltLoad with the file state kept: the cached drawing is painted, the
// file is not read again (its name does not even exist, and the file on disk has since become
// an empty design), and the rows come top line first.
TEST_P(LoadSizes, CachedRowsStackedTopToBottomAreTheUprightPicture)
{
    const auto [width, height] = GetParam();
    const TempFile file(dgnbuild::sitePlan());
    const Picture expected = reference(file.path(), width, height);
    if (width * height > 100) {
        ASSERT_GT(litPixels(expected), 0u) << "the reference shows nothing";
        Picture flipped(expected.rbegin(), expected.rend());
        ASSERT_NE(flipped, expected) << "a picture that reads the same upside down proves nothing";
    }

    dgnhost::Session session(module(), file.path());
    ASSERT_EQ(session.info({.width = width, .height = height, .sizingMode = 1}).code, FLT_SUCCESS);
    writeFile(file.path(), emptyDesign());

    Received received;
    BitmapHandle hostBitmap;
    std::memset(&hostBitmap, 0, sizeof hostBitmap);
    LoadRequest request = rasterRequest(received, hostBitmap, width, height);
    request.fileName = "/nonexistent/never-opened.dgn";
    request.fileState = &session.fileState();
    request.xResolution = 96;
    request.yResolution = 72;
    ASSERT_EQ(module().load(&request), FLT_SUCCESS);

    EXPECT_TRUE(received.rows == expected) << "the rows differ from the picture";
    ASSERT_EQ(received.rowFlags.size(), static_cast<size_t>(height));
    EXPECT_EQ(received.rowFlags.front() & 4u, 4u);
    EXPECT_EQ(received.rowFlags.back() & 8u, 8u);
    for (int32_t i = 0; i < height; ++i)
        ASSERT_EQ(received.rowIndices[static_cast<size_t>(i)], i);
    EXPECT_EQ(hostBitmap.complete, 1);
    EXPECT_EQ(hostBitmap.xResolution, 96);
    EXPECT_EQ(hostBitmap.yResolution, 72);
    EXPECT_TRUE(session.hasCache()) << "the load took the cache away";
}

INSTANTIATE_TEST_SUITE_P(Sizes, LoadSizes,
                         ::testing::Values(Size{1, 1}, Size{3, 2}, Size{1024, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

TEST_F(LoadModuleTest, WithoutACacheTheFileIsOpenedConvertedAndClosed)
{
    const TempFile file(dgnbuild::sitePlan());
    const Picture expected = reference(file.path(), 64, 48);
    ASSERT_GT(litPixels(expected), 0u);

    dgnhost::Session session(module(), file.path());
    const size_t descriptors = openDescriptors();
    Received received;
    BitmapHandle hostBitmap;
    std::memset(&hostBitmap, 0, sizeof hostBitmap);
    LoadRequest request = rasterRequest(received, hostBitmap, 64, 48);
    ASSERT_EQ(session.load(request, false), FLT_SUCCESS);
    EXPECT_TRUE(received.rows == expected) << "the rows differ from the picture";
    EXPECT_EQ(openDescriptors(), descriptors) << "the load left its file open";

    Received none;
    LoadRequest missing = rasterRequest(none, hostBitmap, 64, 48);
    missing.fileName = "/nonexistent/plan.dgn";
    EXPECT_EQ(module().load(&missing), FLT_ERR_FILE_OPEN);
    EXPECT_TRUE(none.rows.empty());
}

// A vector load fills the host's drawing with the design: painted, it is the same picture.
TEST_F(LoadModuleTest, AVectorLoadFillsTheHostsDrawing)
{
    const TempFile file(dgnbuild::sitePlan());
    const Picture expected = reference(file.path(), 80, 60);
    VectorHandle drawing;
    ASSERT_EQ(vkInitHandle(&drawing), VK_SUCCESS);
    LoadRequest request = dgnhost::makeLoadRequest();
    const std::string name = file.path().string();
    request.fileName = name.c_str();
    request.drawing = &drawing;
    request.mode = FLT_MODE_VECTOR;
    ASSERT_EQ(module().load(&request), FLT_SUCCESS);
    EXPECT_TRUE(paintDirectly(&drawing, 80, 60) == expected);
    vkFreeHandle(&drawing);
}

}  // namespace
