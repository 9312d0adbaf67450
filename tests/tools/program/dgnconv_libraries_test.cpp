// What dgnconv maps: a command that only reads designs loads no painting library (the
// painter, cairo, pixman, FreeType, fontconfig); rendering loads them on the first picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/tools/run_program.h"
#include "tests/tools/temp_folder.h"

namespace {

// The shared objects that the dynamic linker reports loading while dgnconv runs (its workers
// included).
std::vector<std::string> librariesLoadedBy(const std::vector<std::string>& arguments)
{
    setenv("LD_DEBUG", "libs", 1);
    const ProgramRun run = dgnconv(arguments);
    unsetenv("LD_DEBUG");
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> loaded;
    for (const std::string& line : linesOf(run.err)) {
        const std::size_t at = line.find("calling init: ");
        if (at != std::string::npos)
            loaded.push_back(line.substr(line.find_last_of('/') + 1));
    }
    return loaded;
}

bool anyPainting(const std::vector<std::string>& loaded)
{
    for (const std::string& name : loaded)
        for (const char* painting : {"libdgnpainter", "libcairo", "libpixman", "libfreetype", "libfontconfig"})
            if (name.starts_with(painting))
                return true;
    return false;
}

}  // namespace

TEST(DgnconvLibraries, InfoAndDumpLoadNoPainterAndRenderLoadsIt)
{
    TempFolder folder;
    const std::vector<std::string> info = librariesLoadedBy({"info", DGN_EXAMPLE_FILE});
    const std::vector<std::string> dump = librariesLoadedBy({"dump", DGN_EXAMPLE_FILE});
    const std::vector<std::string> render =
        librariesLoadedBy({"render", DGN_EXAMPLE_FILE, "-o", (folder / "a.png").string(), "-q"});
    ASSERT_FALSE(info.empty()) << "no library seen loading: LD_DEBUG said nothing";
    EXPECT_FALSE(anyPainting(info)) << testing::PrintToString(info);
    EXPECT_FALSE(anyPainting(dump)) << testing::PrintToString(dump);
    EXPECT_TRUE(anyPainting(render)) << testing::PrintToString(render);
}
