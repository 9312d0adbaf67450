// Writes the fuzzers' seed designs into a folder: each element kind alone and all kinds
// together, in 2D and 3D, with and without attribute linkage, and the framings that end a
// design (marker words, a zero words-to-follow word, deleted elements), so that the fuzzers
// start from every layout the reader and the translators know.
//
//     fuzz_seeds FOLDER
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tests/builder/dgn_builder.h"
#include "tests/builder/site_plan.h"
#include "tests/inputs/every_kind.h"

using namespace dgnbuild;

namespace {

void save(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    Builder design;
    design.raw(bytes).write(folder / (name + ".dgn"));
}

void save(const std::filesystem::path& folder, const std::string& name, const Builder& design)
{
    design.write(folder / (name + ".dgn"));
}

void writeSeeds(const std::filesystem::path& folder)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three})
        for (bool linked : {false, true})
            for (const everykind::Kind& kind : everykind::kKinds)
                save(folder, std::string(kind.name) + "-" + everykind::suffix(dimension, linked),
                     everykind::single(kind, dimension, linked));
    for (const auto& [name, bytes] : everykind::allKindsDesigns())
        save(folder, name, bytes);

    // How designs end, and elements that are skipped on the way.
    Builder zero;
    zero.signature().line({0, 0}, {10, 10}).zeroWords(kLine).line({5, 5}, {6, 6});
    save(folder, "ends-at-zero-words", zero);
    Builder marker;
    marker.signature().line({0, 0}, {10, 10}).endOfDesign(0x7F00).line({1, 1}, {2, 2});
    save(folder, "ends-at-marker-7f00", marker);
    Builder deleted;
    Header gone;
    gone.deleted = true;
    deleted.signature().line({0, 0}, {9, 9}, gone).text({.characters = "x"}, gone)
        .element(7, Bytes(20, 0x55)).element(12, Bytes(6, 0)).endOfDesign(0xFFFF);
    save(folder, "deleted-and-skipped", deleted);
    Builder unended;
    unended.signature().line({0, 0}, {10, 10}).ellipse({.primary = 5, .secondary = 5});
    save(folder, "no-end", unended);

    // An element past the reader's first buffer (1024 bytes), then a small one.
    std::vector<IntPoint> many;
    for (int i = 0; i < 200; ++i)
        many.push_back({i * 10, (i % 7) * 13});
    Builder large;
    large.signature().lineString(many).line({0, 0}, {1, 1}).endOfDesign();
    save(folder, "large-element", large);

    Builder fullText;
    fullText.signature().text({.characters = std::string(255, 'W')}).endOfDesign();
    save(folder, "text-255", fullText);

    // Shared cells: a definition of every kind placed turned and scaled, one nested in another,
    // one that places itself, and a placement of a name nobody defined.
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        Builder group(dimension);
        for (const everykind::Kind& kind : everykind::kKinds)
            if (std::string(kind.name) != "colour-table" && std::string(kind.name) != "shared-cell")
                kind.write(group, everykind::styled(false, 3));
        Builder inner(dimension);
        inner.sharedCell({.name = "GROUP", .matrix = {0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5}})
            .sharedCell({.name = "NEST"})
            .line({0, 0}, {50, 50});
        Builder cells(dimension);
        cells.signature()
            .sharedCellDefinition({.name = "GROUP"}, group)
            .sharedCellDefinition({.name = "NEST"}, inner)
            .sharedCell({.name = "GROUP", .matrix = {0, -3, 0, 3, 0, 0, 0, 0, 3}, .origin = {5000, 100}})
            .sharedCell({.name = "NEST", .matrix = {-1, 0, 0, 0, 1, 0, 0, 0, 1}, .origin = {-2000, 0}})
            .sharedCell({.name = "NOBODY"})
            .endOfDesign();
        save(folder, std::string("shared-cells-") + everykind::suffix(dimension, false), cells);
    }

    save(folder, "site-plan", sitePlan());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        writeSeeds(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.what());
        return 1;
    }
    return 0;
}
