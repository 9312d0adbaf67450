// fltInfo and fltFreeData through the built module, loaded by path as a host loads it, on
// builder files and on real design files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/e2e/loaded_module.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"

namespace fs = std::filesystem;
using dgnbuild::Builder;
using dgnbuild::Bytes;

namespace {

// A file in the temporary folder, removed when the test is done with it.
class TempFile {
public:
    // The stream is a local, so it is flushed and closed when the constructor returns; the whole
    // content is on disk before a test hands the path to the module.
    explicit TempFile(const Bytes& bytes)
    {
        // One counter serves every instance in the process, so two files alive at once get
        // different names; the process id in the name keeps test processes running side by side
        // apart.
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("dgn-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".dgn");
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { fs::remove(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Empty, yet needed as a class: Samples derives from it to add a parameter, and the TEST_F cases
// share its suite name.
class ModuleTest : public ::testing::Test {};

// The smallest design used here: a signature element and the end marker, with nothing to draw
// between them. Tests that need a valid file but no particular content start from it.
Bytes emptyDesign()
{
    Builder file;
    file.signature().endOfDesign();
    return file.bytes();
}

TEST_F(ModuleTest, ExportsTheFiveEntryPointsAndNothingOfItsOwn)
{
    for (const char* name : {"fltInfo", "fltLoad", "fltSave", "fltFreeData", "DllMain"})
        EXPECT_NE(module().symbol(name), nullptr) << name;
    // These names must not be found: a lookup that succeeds means an internal function has become
    // visible to hosts.
    for (const char* name : {"dgnConvert", "dgnReadElement", "dgnCheckSignature", "dgnReleaseCache"})
        EXPECT_EQ(module().symbol(name), nullptr) << name;
    EXPECT_EQ(module().entry(DLL_PROCESS_ATTACH), TRUE);
}

TEST(ModuleLoading, MissingFilesAndNonModulesGiveClearErrors)
{
    // Caught by hand rather than with EXPECT_THROW because the message is checked too: it has to
    // name the path that could not be loaded.
    try {
        dgnhost::Module missing("/nonexistent/libdgnfilter.so");
        FAIL() << "a missing module loaded";
    } catch (const dgnhost::ModuleError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/libdgnfilter.so"), std::string::npos);
    }
    // This file exists, so the error has to come from its content and not from a missing path as
    // above.
    const TempFile notAModule(Bytes{'n', 'o', 't', ' ', 'E', 'L', 'F'});
    EXPECT_THROW(dgnhost::Module{notAModule.path()}, dgnhost::ModuleError);
}

TEST_F(ModuleTest, ReportsTheRequestedSizeAndKeepsTheCacheUntilReleased)
{
    const TempFile file(emptyDesign());
    dgnhost::Session session(module(), file.path());
    // Rows are 24-bit and padded to a multiple of 4 bytes. A width of 101 needs 303 bytes, padded
    // to 304, and 10 rows make 3040; a width of 1 needs 3, padded to 4. The 0 and -5 of the first
    // case are both replaced by 400, giving 1200 x 400 = 480000.
    const struct {
        int32_t width, height;
        int32_t reportedWidth, reportedHeight;
        uint32_t imageSize;
    } cases[] = {{0, -5, 400, 400, 480000}, {101, 10, 101, 10, 3040}, {1, 1, 1, 1, 4}};
    for (const auto& c : cases) {
        // The two resolutions differ so that swapping them would show. The same session serves all
        // three rounds, so each request after the first is made while a cache is already held.
        const auto result = session.info({.width = c.width, .height = c.height, .sizingMode = 1,
                                          .xResolution = 300, .yResolution = 150});
        ASSERT_EQ(result.code, FLT_SUCCESS) << c.width << " x " << c.height;
        EXPECT_EQ(result.info.format, FLT_FORMAT_DGN);
        EXPECT_EQ(result.info.width, c.reportedWidth);
        EXPECT_EQ(result.info.height, c.reportedHeight);
        EXPECT_EQ(result.info.bitsPerPixel, 24);
        EXPECT_EQ(result.info.imageSize, c.imageSize);
        EXPECT_STREQ(result.info.compression, "None");
        EXPECT_EQ(result.info.xResolution, 300);
        EXPECT_EQ(result.info.yResolution, 150);
        EXPECT_TRUE(session.hasCache());
    }
    session.release();
    EXPECT_FALSE(session.hasCache());
}

TEST_F(ModuleTest, RefusesWhatIsNotADesignAndLeavesTheRecordsAlone)
{
    Bytes unterminated = emptyDesign();
    unterminated.resize(unterminated.size() - 3);  // cut inside the signature element
    // Two kinds of refusal are told apart: enough bytes with the wrong start give the format
    // error, while data that stops too early, be it after one byte or within an element whose
    // start was good, gives the read error.
    const struct {
        const char* what;
        Bytes bytes;
        int32_t code;
    } cases[] = {
        {"reversed signature", {0x09, 0x08, 0xFF, 0xFF}, FLT_ERR_INVALID_FORMAT},
        {"text file", {'h', 'e', 'l', 'l', 'o'}, FLT_ERR_INVALID_FORMAT},
        {"one byte", {0x08}, FLT_ERR_FILE_READ},
        {"cut inside an element", unterminated, FLT_ERR_FILE_READ},
    };
    for (const auto& c : cases) {
        // A new file and session for each case, so that no record or cache can carry over from the
        // one before.
        const TempFile file(c.bytes);
        dgnhost::Session session(module(), file.path());
        const auto result = session.info({.width = 10, .height = 10, .sizingMode = 1});
        EXPECT_EQ(result.code, c.code) << c.what;
        EXPECT_EQ(result.info.format, 0) << c.what;
        EXPECT_EQ(result.info.width, 0) << c.what;
        EXPECT_FALSE(session.hasCache()) << c.what;
    }
}

TEST_F(ModuleTest, WorksWithoutAFileStateAndWithTheHostsDrawing)
{
    const TempFile file(emptyDesign());
    dgnhost::Session session(module(), file.path());
    const auto result = session.info({.sizingMode = 1, .keepCache = false});
    EXPECT_EQ(result.code, FLT_SUCCESS);
    EXPECT_EQ(result.info.width, 400);
    EXPECT_FALSE(session.hasCache());

    // The handle is initialised before the request points to it, and freed only after the session
    // has released its cache; the success of that last free is part of the test.
    VectorHandle drawing;
    ASSERT_EQ(vkInitHandle(&drawing), VK_SUCCESS);
    const auto fitted = session.info({.drawing = &drawing});
    EXPECT_EQ(fitted.code, FLT_SUCCESS);
    session.release();  // the cache goes, the host's drawing stays the host's
    EXPECT_EQ(vkFreeHandle(&drawing), VK_SUCCESS);
}

TEST_F(ModuleTest, TheBundledExampleIsADesign)
{
    if (!fs::exists(DGN_EXAMPLE_FILE))
        GTEST_SKIP() << DGN_EXAMPLE_FILE << " is absent";
    dgnhost::Session session(module(), DGN_EXAMPLE_FILE);
    const auto result = session.info({.width = 800, .height = 600});
    ASSERT_EQ(result.code, FLT_SUCCESS);
    // Without a sizing mode the size is fitted to the drawing, so 800 x 600 need not come back.
    // Only positive sizes are required, and the image size is checked against the reported width
    // and height.
    EXPECT_GT(result.info.width, 0);
    EXPECT_GT(result.info.height, 0);
    EXPECT_EQ(result.info.imageSize,
              dgnhost::bytesPerLine(result.info.width) * static_cast<uint32_t>(result.info.height));
}

struct Sample {
    const char* name;
    int32_t code;
};

class Samples : public ModuleTest, public ::testing::WithParamInterface<Sample> {};

TEST_P(Samples, ConvertAsExpected)
{
    const fs::path path = fs::path(DGN_SAMPLES_DIR) / GetParam().name;
    if (!fs::exists(path))
        GTEST_SKIP() << "sample " << path << " is absent (the samples folder lies beside the project)";
    dgnhost::Session session(module(), path);
    const auto result = session.info({.width = 640, .height = 480});
    EXPECT_EQ(result.code, GetParam().code);
    // Checked in both directions: a success must leave a cache, and a failure must leave none. The
    // remaining checks apply only to a success.
    EXPECT_EQ(session.hasCache(), result.ok());
    if (result.ok()) {
        EXPECT_EQ(result.info.format, FLT_FORMAT_DGN);
        EXPECT_EQ(result.info.bitsPerPixel, 24);
        EXPECT_EQ(result.info.imageSize,
                  dgnhost::bytesPerLine(result.info.width) * static_cast<uint32_t>(result.info.height));
    }
}

// seed_3d.dgn ends after three whole elements with neither an end-of-design marker nor a zero
// word: the file's end ends it.
INSTANTIATE_TEST_SUITE_P(RealFiles, Samples,
                         ::testing::Values(Sample{"seed_2d.dgn", FLT_SUCCESS},
                                           Sample{"seed_3d.dgn", FLT_SUCCESS},
                                           Sample{"out.dgn", FLT_SUCCESS},
                                           Sample{"x.dgn", FLT_SUCCESS},
                                           Sample{"e4.dgn", FLT_SUCCESS}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // name is cut at its first dot: "seed_2d.dgn" becomes "seed_2d". A
                             // name without a dot stays whole, since find then gives npos. Samples
                             // that differ only after the dot would get the same test name, which
                             // GoogleTest rejects.
                             std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
