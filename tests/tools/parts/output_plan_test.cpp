// Where render writes its pictures.
#include <gtest/gtest.h>

#include "tests/tools/temp_folder.h"
#include "tools/dgnconv/files/inputs.h"
#include "tools/dgnconv/files/output_plan.h"

using namespace dgnconv;
namespace fs = std::filesystem;

// Checks how planOutputs turns a list of inputs, an output path and an optional format into one
// target per input, with its own output path and format. The cases go from one file named
// outright, through folders and walked trees, to requests that are refused with an exact message.
// No design is converted. Temporary folders are used where the answer depends on what is already
// on disk, since an existing folder or file is treated differently from a mere name.
TEST(OutputPlan, OneFileTakesTheOutputsNameAndItsExtensionsFormat)
{
    const struct {
        const char* out;
        OutputFormat format;
    } cases[] = {
        {"site.png", OutputFormat::png},
        {"out/site.SVG", OutputFormat::svg},
        {"site.Pdf", OutputFormat::pdf},
    };
    for (const auto& c : cases) {
        const auto targets = planOutputs({"plans/site.dgn"}, c.out, std::nullopt);
        // ASSERT rather than EXPECT, because the next lines index targets[0], which an empty plan
        // would not have.
        ASSERT_EQ(targets.size(), 1u);
        EXPECT_EQ(targets[0].input, "plans/site.dgn");
        EXPECT_EQ(targets[0].output, c.out);
        // The extension is matched whatever its case: site.SVG gives svg, while the output path
        // keeps its spelling.
        EXPECT_EQ(targets[0].format, c.format) << c.out;
    }
    // A format that agrees with the extension is accepted; a.png with svg is refused in the last
    // test.
    EXPECT_EQ(planOutputs({"a.dgn"}, "a.svg", OutputFormat::svg)[0].format, OutputFormat::svg);
}

TEST(OutputPlan, ManyFilesOrAFolderKeepEachNameWithTheNewExtension)
{
    TempFolder folder;
    // Nothing here creates "new": with several inputs, a name without an extension is taken as a
    // folder. The inputs' names differ, so "plans/" is dropped, and "c", which has no extension to
    // replace, simply gains one.
    const auto many = planOutputs({"plans/a.dgn", "b.DGN", "c"}, folder / "new", OutputFormat::pdf);
    ASSERT_EQ(many.size(), 3u);
    EXPECT_EQ(many[0].output, folder / "new" / "a.pdf");
    EXPECT_EQ(many[1].output, folder / "new" / "b.pdf");
    EXPECT_EQ(many[2].output, folder / "new" / "c.pdf");
    for (const auto& target : many)
        EXPECT_EQ(target.format, OutputFormat::pdf);

    // One file into a folder that exists; PNG unless told otherwise.
    const auto one = planOutputs({"plans/site.dgn"}, folder.path(), std::nullopt);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].output, folder / "site.png");
    EXPECT_EQ(one[0].format, OutputFormat::png);
}

TEST(OutputPlan, AFolderWalkedKeepsItsTreeAndNamesAlikeKeepTheirFolders)
{
    // -r plans: the tree below plans.
    const std::vector<Input> walked{{"plans/a.dgn", "plans", true}, {"plans/x/y/b.dgn", "plans", true}};
    // Each path is taken relative to the folder it was walked from: plans/x/y/b.dgn less plans
    // leaves x/y/b, hence out/x/y/b.png.
    const auto tree = planOutputs(walked, "out", std::nullopt);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].output, "out/a.png");
    EXPECT_EQ(tree[1].output, "out/x/y/b.png");
    // One design found by walking still goes into the folder.
    EXPECT_EQ(planOutputs({{"plans/a.dgn", "plans", true}}, "out", std::nullopt)[0].output, "out/a.png");

    // Two of one name: every output keeps its path below the folder that holds them all.
    const auto alike = planOutputs({"x/plan.dgn", "y/plan.dgn", "y/other.dgn"}, "out", OutputFormat::svg);
    ASSERT_EQ(alike.size(), 3u);
    EXPECT_EQ(alike[0].output, "out/x/plan.svg");
    EXPECT_EQ(alike[1].output, "out/y/plan.svg");
    // other.dgn clashes with nothing, yet it keeps y/ too: one clash changes the layout for the
    // whole batch.
    EXPECT_EQ(alike[2].output, "out/y/other.svg");
    // Two folders walked with a design of one name in each.
    const auto folders = planOutputs(
        std::vector<Input>{{"2019/a.dgn", "2019", true}, {"2020/a.dgn", "2020", true}}, "out", std::nullopt);
    // Relative to their own walked folders both designs would be a.png, so the folder's name stays
    // in the path to part them.
    EXPECT_EQ(folders[0].output, "out/2019/a.png");
    EXPECT_EQ(folders[1].output, "out/2020/a.png");

    // -o DIR/ with one file: into the folder, made when it is missing.
    EXPECT_EQ(planOutputs({"plans/site.dgn"}, "new/", std::nullopt)[0].output, "new/site.png");
}

TEST(OutputPlan, MistakesAreFoundBeforeAnyFileIsConverted)
{
    TempFolder folder;
    // A regular file that exists, so several inputs are refused because of what is on disk;
    // all.png below does not exist and is refused for its extension.
    const auto file = folder.write("taken.png", std::string("x"));
    const struct {
        std::vector<fs::path> inputs;
        fs::path out;
        std::optional<OutputFormat> format;
        std::string message;
    } cases[] = {
        {{"a.dgn"}, "a.jpg", std::nullopt, "a.jpg: the output must end in .png, .svg or .pdf, or be a folder"},
        {{"a.dgn"}, "a", std::nullopt, "a: the output must end in .png, .svg or .pdf, or be a folder"},
        {{"a.dgn"}, "a.png", OutputFormat::svg, "a.png: the name says .png but --format says svg"},
        {{"a.dgn", "b.dgn"}, file, std::nullopt, file.string() + ": with several files the output must be a folder"},
        {{"a.dgn", "b.dgn"}, "all.png", std::nullopt, "all.png: with several files the output is a folder, not a picture's name"},
        {{"plan.dgn", "plan.DGN"}, "out", std::nullopt, "plan.dgn and plan.DGN would both be written to out/plan.png"},
        // An unset shell variable: not the current folder.
        {{"a.dgn"}, "", std::nullopt, "-o '': an empty name; give the picture's file, a folder, or - for standard output"},
        {{"a.dgn", "b.dgn"}, "", OutputFormat::svg, "-o '': an empty name; give the picture's file, a folder, or - for standard output"},
    };
    for (const auto& c : cases) {
        try {
            planOutputs(c.inputs, c.out, c.format);
            // Without this a call that throws nothing would pass unnoticed; it records the failure
            // and lets the remaining cases run.
            ADD_FAILURE() << "no error for " << c.out;
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}
