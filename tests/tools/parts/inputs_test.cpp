// The designs a command is given: lists, folders walked, and shares of them.
#include <gtest/gtest.h>

#include <map>

#include "tests/tools/temp_folder.h"
#include "tools/dgnconv/files/inputs.h"

using namespace dgnconv;
namespace fs = std::filesystem;

TEST(Inputs, AListIsLinesOrNulSeparatedNames)
{
    using Names = std::vector<fs::path>;
    const struct {
        std::string list;
        Names names;
    } cases[] = {
        {"a.dgn\nb c.dgn\n", {"a.dgn", "b c.dgn"}},
        {"a.dgn\r\n\r\nb.dgn", {"a.dgn", "b.dgn"}},
        {std::string("a\nb.dgn\0c.dgn\0", 14), {"a\nb.dgn", "c.dgn"}},  // find -print0: a newline in a name
        {"", {}},
        {"\n\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(namesInList(c.list), c.names) << c.list;
}

TEST(Inputs, FoldersAreWalkedForTheirDesignsInNameOrder)
{
    TempFolder folder;
    fs::create_directories(folder / "plans" / "b");
    fs::create_directories(folder / "plans" / "a" / "deep");
    for (const char* name : {"plans/z.dgn", "plans/b/y.DGN", "plans/a/deep/x.dgn", "plans/notes.txt", "one.dgn"})
        folder.write(name, std::string("x"));
    fs::create_directory_symlink(folder / "plans", folder / "plans" / "a" / "loop");

    const auto inputs = gatherInputs({folder / "one.dgn", folder / "plans"}, {true, std::nullopt});
    std::vector<fs::path> paths;
    for (const Input& input : inputs)
        paths.push_back(input.path);
    EXPECT_EQ(paths, (std::vector<fs::path>{folder / "one.dgn", folder / "plans/a/deep/x.dgn",
                                            folder / "plans/b/y.DGN", folder / "plans/z.dgn"}));
    EXPECT_FALSE(inputs[0].found);
    EXPECT_EQ(inputs[0].root, folder.path());
    EXPECT_TRUE(inputs[1].found);
    EXPECT_EQ(inputs[1].root, folder / "plans");

    EXPECT_THROW(gatherInputs({folder / "plans"}, {}), UsageError) << "a folder needs -r";
    fs::create_directories(folder / "empty");
    EXPECT_THROW(gatherInputs({folder / "empty"}, {true, std::nullopt}), UsageError);
}

// However a design is named again (another spelling of its path, a folder that holds it
// walked too), it is taken once, where it came first, and each repetition is told.
TEST(Inputs, ADesignGivenAgainIsTakenOnceWhereItCameFirst)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "plans" / "deep");
    const auto a = folder.write("plans/a.dgn", std::string("x"));
    const auto b = folder.write("plans/deep/b.dgn", std::string("x"));
    std::vector<RepeatedInput> repeated;
    const auto inputs = gatherInputs({b, folder / "plans" / "." / "a.dgn", folder / "plans",
                                      folder / "plans" / "deep" / ".." / "deep" / "b.dgn"},
                                     {true, std::nullopt}, &repeated);
    std::vector<std::filesystem::path> paths;
    for (const Input& input : inputs)
        paths.push_back(input.path);
    EXPECT_EQ(paths, (std::vector<std::filesystem::path>{b, folder / "plans" / "." / "a.dgn"}));
    ASSERT_EQ(repeated.size(), 3u);
    EXPECT_EQ(repeated[0].again, a);  // found again by walking the folder
    EXPECT_EQ(repeated[0].first, folder / "plans" / "." / "a.dgn");
    EXPECT_EQ(repeated[1].again, b);
    EXPECT_EQ(repeated[1].first, b);
    EXPECT_EQ(repeated[2].first, b);
}

TEST(Shards, NSharesOfAListHoldEveryPathOnceWhatEverTheOrder)
{
    std::vector<fs::path> paths;
    for (int i = 0; i < 500; ++i)
        paths.push_back("archive/" + std::to_string(i % 7) + "/sheet-" + std::to_string(i) + ".dgn");
    for (uint32_t count : {1u, 2u, 3u, 8u, 64u}) {
        std::map<uint32_t, std::size_t> sizes;
        for (const fs::path& path : paths) {
            const uint32_t share = shareOf(path, count);
            ASSERT_GE(share, 1u);
            ASSERT_LE(share, count);
            ++sizes[share];
        }
        // No share is left empty nor takes much more than its part.
        if (count <= 8) {
            EXPECT_EQ(sizes.size(), count);
            for (const auto& [share, size] : sizes)
                EXPECT_LT(size, 2 * paths.size() / count) << share << " of " << count;
        }
    }
    // The share is the path's alone: the same on every machine, in every build, in any list,
    // as the 64-bit FNV-1a of the path's bytes gives it (worked out here on its own).
    const auto fnv1a = [](const std::string& bytes) {
        uint64_t hash = 0xcbf29ce484222325ull;
        for (unsigned char c : bytes)
            hash = (hash ^ c) * 0x100000001b3ull;
        return hash;
    };
    for (const fs::path& path : {fs::path("archive/plan.dgn"), fs::path("/srv/plans/2019/b.dgn"),
                                 fs::path("caf\xe9.dgn"), fs::path("")})
        for (uint32_t count : {1u, 7u, 1000u, 1u << 31})
            EXPECT_EQ(shareOf(path, count), fnv1a(path.string()) % count + 1) << path << " of " << count;
    EXPECT_EQ(shareOf("a", 1u << 31), 0xaf63dc4c8601ec8cull % (1u << 31) + 1) << "FNV-1a of \"a\", 64 bits";
    // Alike paths fall in different shares: the hash is of the whole path.
    EXPECT_NE(shareOf("archive/plan-1.dgn", 1u << 31), shareOf("archive/plan-2.dgn", 1u << 31));
}

TEST(Shards, KOfNIsReadStrictly)
{
    const struct {
        const char* text;
        std::optional<uint32_t> index;
        uint32_t count;
    } cases[] = {
        {"1/1", 1, 1}, {"3/8", 3, 8}, {"8/8", 8, 8},
        {"0/8", std::nullopt, 0}, {"9/8", std::nullopt, 0}, {"1/0", std::nullopt, 0},
        {"a/2", std::nullopt, 0}, {"1/2/3", std::nullopt, 0}, {"12", std::nullopt, 0}, {"-1/2", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const auto shard = parseShard(c.text);
        ASSERT_EQ(shard.has_value(), c.index.has_value()) << c.text;
        if (shard) {
            EXPECT_EQ(shard->index, *c.index) << c.text;
            EXPECT_EQ(shard->count, c.count) << c.text;
        }
    }
}
