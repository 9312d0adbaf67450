// The built module over the real toolkit tells a host's drawing what it left out: where a
// damaged design breaks off (the objects before it kept), placements nested past the bound, a
// colour table without its colours; a whole design tells nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "interface/results.h"
#include "tests/builder/dgn_builder.h"
#include "tests/e2e/loaded_module.h"
#include "toolkit/host/session.h"
#include "toolkit/vkx/drawing_access.h"
#include "toolkit/vkx/warnings.h"

namespace fs = std::filesystem;
using dgnbuild::Builder;
using dgnbuild::Bytes;

namespace {

// Plain values copied out of the drawing, so a case can be judged after the session and its file
// are gone. The exception is the text the warnings point to, which ties them to the drawing.
struct Outcome {
    int32_t code = 0;
    int32_t objects = 0;
    std::vector<VkxWarning> warnings;  // valid while `drawing` lives
};

// fltInfo of the bytes into a drawing of the host's, as dgnconv converts.
Outcome examine(const Bytes& bytes, VectorHandle* drawing)
{
    // The process id keeps parallel runs of the test program apart, and the counter keeps calls
    // within one run apart, so no two designs share a path.
    static std::atomic<int> counter{0};
    const fs::path path = fs::temp_directory_path() / ("dgn-e2e-warnings-" + std::to_string(getpid()) +
                                                       "-" + std::to_string(counter++) + ".dgn");
    {
        // The block closes the stream, and so flushes it, before the session opens the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Outcome outcome;
    {
        // The session ends with this block, before its file is removed; the drawing belongs to the
        // caller and outlives it.
        dgnhost::Session session(module(), path);
        dgnhost::InfoOptions options;
        options.drawing = drawing;
        outcome.code = session.info(options).code;
    }
    fs::remove(path);
    VkxDrawingInfo info{};
    EXPECT_EQ(vkxGetDrawingInfo(drawing, &info), VK_SUCCESS);
    outcome.objects = info.objectCount;
    int32_t count = 0;
    EXPECT_EQ(vkxGetWarningCount(drawing, &count), VK_SUCCESS);
    for (int32_t i = 0; i < count; ++i) {
        VkxWarning warning{};
        EXPECT_EQ(vkxGetWarning(drawing, i, &warning), VK_SUCCESS);
        outcome.warnings.push_back(warning);
    }
    return outcome;
}

}  // namespace

TEST(ModuleWarnings, WhatTheModuleLeftOutReachesTheHostsDrawing)
{
    // Three lines, the third cut off in the middle.
    Builder lines;
    lines.signature().line({0, 0}, {10, 10}).line({10, 0}, {0, 10});
    // The size before the third line is the offset at which that element starts, which is where
    // the warning must point. Twenty bytes of the element stay, so its length can be read but its
    // body falls short.
    const size_t cut = lines.size();
    lines.line({5, 0}, {5, 10});
    Bytes damaged = lines.bytes();
    damaged.resize(cut + 20);

    Builder deep;
    deep.signature();
    Builder base;
    base.line({0, 0}, {1, 0});
    // C0 holds the only line, and each of C1 to C12 merely places the cell before it. Placing C12
    // therefore passes the bound and draws nothing, while C2 reaches the line through C1 and C0
    // and gives the one object expected.
    deep.sharedCellDefinition({.name = "C0"}, base);
    for (int k = 1; k <= 12; ++k) {
        Builder link;
        link.sharedCell({.name = "C" + std::to_string(k - 1)});
        deep.sharedCellDefinition({.name = "C" + std::to_string(k)}, link);
    }
    deep.sharedCell({.name = "C12"});
    // Taken right after C12 is placed: the warning names this outermost placement, not one inside
    // a definition.
    const size_t deepAt = deep.lastElementOffset();
    deep.sharedCell({.name = "C2"}).endOfDesign();

    Builder colourless;
    colourless.signature().element(dgnbuild::kColourTable, {0, 0}).line({0, 0}, {1, 1}).endOfDesign();

    Builder whole;
    whole.signature().line({0, 0}, {1, 1}).endOfDesign();

    struct Case {
        const char* name;
        Bytes bytes;
        int32_t code;
        int32_t objects;
        const char* kind;  // null: no warning
        // A tally inside a single warning, not the number of warnings: the colour table expects
        // 256 here and still one entry in the list.
        int32_t count;
        int32_t offset;
    };
    const Case cases[] = {
        {"damaged", damaged, FLT_ERR_FILE_READ, 2, "damaged", 1, static_cast<int32_t>(cut)},
        {"nested too deep", deep.bytes(), FLT_SUCCESS, 1, "placements-too-deep", 1,
         static_cast<int32_t>(deepAt)},
        {"a colour table of no colours", colourless.bytes(), FLT_SUCCESS, 1, "colour-table-short",
         256, 36},
        {"whole", whole.bytes(), FLT_SUCCESS, 1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorHandle drawing;
        ASSERT_EQ(vkInitHandle(&drawing), VK_SUCCESS);
        const Outcome outcome = examine(c.bytes, &drawing);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.objects, c.objects);
        if (c.kind == nullptr) {
            EXPECT_TRUE(outcome.warnings.empty());
        } else if (outcome.warnings.size() == 1u) {
            // Reached only with exactly one warning, so the index is in range; any other number is
            // reported by the last branch.
            const VkxWarning& warning = outcome.warnings[0];
            EXPECT_STREQ(warning.kind, c.kind);
            EXPECT_EQ(warning.count, c.count);
            EXPECT_EQ(warning.offset, c.offset);
            // Asks for some wording without fixing it, so the message can be rephrased freely.
            EXPECT_GT(std::string(warning.words).size(), 10u);
        } else {
            ADD_FAILURE() << outcome.warnings.size() << " warnings";
        }
        // Freed last, since the warnings checked above still point into the drawing.
        vkFreeHandle(&drawing);
    }
}
