// SVG and PDF export through cairo's surfaces: the raster picture's geometry on a page of the
// given size, text kept as text, and refusals that write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kernels/vector_objects.h"
#include "paint_support.h"
#include "toolkit/vkx/export.h"

namespace paint_test {
namespace {

class PaintExport : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = std::filesystem::temp_directory_path() /
                  ("paint_export_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // A red line from corner to corner of a 200 x 100 page, and a text.
        drawing_.line(0, 0, 199, 99, TestDrawing::pen(kRed));
        drawing_.text(100, 50, "Hello", VK_ALIGN_CENTRE | VK_ALIGN_MIDDLE, 20, 20,
                      TestDrawing::pen(kGreen));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string path(const char* name) const { return (folder_ / name).string(); }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::filesystem::path folder_;
    TestDrawing drawing_;
};

TEST_F(PaintExport, SvgHoldsThePageWithThePictureOfTheRasterPainting)
{
    ASSERT_EQ(vkxExportSvg(drawing_.handle(), path("page.svg").c_str(), 200, 100), VK_SUCCESS);
    std::string svg = read(path("page.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("width=\"200pt\" height=\"100pt\""), std::string::npos) << svg.substr(0, 400);
    // The line lands where the raster painting puts it, from the centre of the bottom-left
    // pixel to the centre of the top-right one, in the pen's colour.
    EXPECT_NE(svg.find("M 0.5 99.5 L 199.5 0.5"), std::string::npos) << svg;
    EXPECT_NE(svg.find("rgb(100%,0%,0%)"), std::string::npos);
    // cairo writes text as glyph symbols that the page uses, in the text's colour.
    EXPECT_NE(svg.find("<use xlink:href=\"#glyph"), std::string::npos);
    EXPECT_NE(svg.find("rgb(0%,100%,0%)"), std::string::npos);
}

TEST_F(PaintExport, PdfKeepsTextAsTextInTheResolvedFace)
{
    ASSERT_EQ(vkxExportPdf(drawing_.handle(), path("page.pdf").c_str(), 200, 100), VK_SUCCESS);
    std::string pdf = read(path("page.pdf"));
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.find("/MediaBox [ 0 0 200 100 ]"), std::string::npos);
    // The face is embedded, so the words stay text; "Arial" came out as Liberation Sans.
    EXPECT_NE(pdf.find("LiberationSans"), std::string::npos);
}

TEST_F(PaintExport, RefusalsWriteNothing)
{
    VectorHandle never = {};
    struct Case {
        const char* name;
        VectorHandle* handle;
        std::string file;
        int32_t width, height;
        int32_t result;
    };
    const Case cases[] = {
        {"a handle without a drawing", &never, path("a.svg"), 200, 100, VK_ERR_BAD_HANDLE},
        {"a width of 0", drawing_.handle(), path("b.svg"), 0, 100, VK_ERR_BAD_RECORD},
        {"a negative height", drawing_.handle(), path("c.svg"), 200, -5, VK_ERR_BAD_RECORD},
        {"a folder that does not exist", drawing_.handle(), path("missing/d.svg"), 200, 100,
         VKX_ERR_WRITE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vkxExportSvg(c.handle, c.file.c_str(), c.width, c.height), c.result);
        EXPECT_EQ(vkxExportPdf(c.handle, c.file.c_str(), c.width, c.height), c.result);
        EXPECT_FALSE(std::filesystem::exists(c.file));
    }
    EXPECT_EQ(vkxExportSvg(drawing_.handle(), nullptr, 200, 100), VK_ERR_BAD_RECORD);
    EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

// A page written through the host's write function: every byte reaches it, in order, and a
// write that fails at any point (the first, one in the middle, the last: the document's end)
// fails the export, after which nothing more is written.
struct Recipient {
    std::string bytes;
    int64_t failAt = -1;  // the byte whose write fails; -1 for none
    int callsAfterFailure = 0;
    bool failed = false;

    static int32_t KERNEL_CALL receive(void* closure, const unsigned char* data, uint32_t length)
    {
        Recipient& r = *static_cast<Recipient*>(closure);
        if (r.failed) {
            ++r.callsAfterFailure;
            return 1;
        }
        if (r.failAt >= 0 && int64_t(r.bytes.size() + length) > r.failAt) {
            r.failed = true;
            return 1;
        }
        r.bytes.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }
};

TEST_F(PaintExport, AFailedWriteAnywhereFailsThePage)
{
    using Writer = int32_t (*)(VectorHandle*, VkxWrite, void*, int32_t, int32_t);
    const struct {
        const char* name;
        Writer write;
        const char* start;
    } formats[] = {{"svg", vkxWriteSvg, "<?xml"}, {"pdf", vkxWritePdf, "%PDF-"}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.name);
        Recipient whole;
        ASSERT_EQ(format.write(drawing_.handle(), Recipient::receive, &whole, 200, 100), VK_SUCCESS);
        EXPECT_EQ(whole.bytes.rfind(format.start, 0), 0u);
        const int64_t size = int64_t(whole.bytes.size());
        for (int64_t failAt : {int64_t{0}, size / 2, size - 1}) {
            Recipient cut;
            cut.failAt = failAt;
            EXPECT_EQ(format.write(drawing_.handle(), Recipient::receive, &cut, 200, 100), VKX_ERR_WRITE)
                << "failing at byte " << failAt << " of " << size;
            EXPECT_TRUE(cut.failed);
            EXPECT_EQ(cut.callsAfterFailure, 0);
            EXPECT_LE(int64_t(cut.bytes.size()), failAt);
        }
        EXPECT_EQ(format.write(drawing_.handle(), nullptr, nullptr, 200, 100), VK_ERR_BAD_RECORD);
    }
}

// A file whose writes are taken into a buffer and fail only when it is flushed or closed.
TEST_F(PaintExport, AFileThatCannotBeWrittenToItsEndFailsThePage)
{
    EXPECT_EQ(vkxExportSvg(drawing_.handle(), "/dev/full", 200, 100), VKX_ERR_WRITE);
    EXPECT_EQ(vkxExportPdf(drawing_.handle(), "/dev/full", 200, 100), VKX_ERR_WRITE);
}

}  // namespace
}  // namespace paint_test
