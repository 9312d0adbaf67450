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

using namespace dgnbuild;

namespace {

// A user linkage of four words after the element's core.
const Bytes kLinkage = {0x07, 0x10, 0xD0, 0xAF, 0x01, 0x00, 0x02, 0x00};

ColourTriplets rainbow()
{
    ColourTriplets colours{};
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                      static_cast<uint8_t>(i * 7)};
    return colours;
}

Header styled(bool linked, int colour, uint16_t properties = 0)
{
    Header header;
    header.symbology = {colour % 8, colour % 32, colour};
    header.properties = properties;
    if (linked)
        header.linkage = kLinkage;
    return header;
}

const std::vector<IntPoint> kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
const std::vector<IntPoint> kZigzag = {{-500, 0, 10}, {0, 700, 20}, {500, -300, 30}, {900, 400, -40}};

// Each element kind, written in the builder's current dimension.
using Writer = void (*)(Builder&, const Header&);
struct Kind {
    const char* name;
    Writer write;
};

const Kind kKinds[] = {
    {"line", [](Builder& b, const Header& h) { b.line({-100, -200, 5}, {3000, 1500, -5}, h); }},
    {"line-string", [](Builder& b, const Header& h) { b.lineString(kZigzag, h); }},
    {"shape", [](Builder& b, const Header& h) { b.shape(kSquare, h); }},
    {"hollow-shape",
     [](Builder& b, const Header& h) {
         Header hollow = h;
         hollow.properties |= 0x8000;
         b.shape(kSquare, hollow);
     }},
    {"curve", [](Builder& b, const Header& h) { b.curve(kZigzag, h); }},
    {"bspline-poles", [](Builder& b, const Header& h) { b.bsplinePoles(kZigzag, h); }},
    {"ellipse",
     [](Builder& b, const Header& h) {
         b.ellipse({.primary = 400, .secondary = 250, .rotation = angleUnits(30),
                    .centre = {500, 500, 50}},
                   h);
     }},
    {"arc",
     [](Builder& b, const Header& h) {
         b.arc({.start = angleUnits(45), .sweep = angleUnits(-270), .primary = 300,
                .secondary = 200, .centre = {100, 100, 10}},
               h);
     }},
    {"text",
     [](Builder& b, const Header& h) {
         b.text({.justification = 7, .lengthMultiplier = 500, .heightMultiplier = 600,
                 .rotation = angleUnits(15), .origin = {200, 300, 40}, .characters = "Site"},
                h);
     }},
    {"text-odd",
     [](Builder& b, const Header& h) {
         b.text({.justification = 14, .lengthMultiplier = 300, .heightMultiplier = 300,
                 .origin = {-50, 60, 0}, .characters = "odd"},
                h);
     }},
    {"colour-table", [](Builder& b, const Header& h) { b.colourTable(rainbow(), h); }},
};

void save(const std::filesystem::path& folder, const std::string& name, const Builder& design)
{
    design.write(folder / (name + ".dgn"));
}

void writeSeeds(const std::filesystem::path& folder)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        const std::string dim = dimension == Dimension::Two ? "2d" : "3d";
        for (bool linked : {false, true}) {
            const std::string suffix = dim + (linked ? "-linked" : "");
            Builder all(dimension);
            all.signature();
            int colour = 1;
            for (const Kind& kind : kKinds) {
                Builder one(dimension);
                one.signature();
                kind.write(one, styled(linked, colour));
                one.endOfDesign();
                save(folder, std::string(kind.name) + "-" + suffix, one);
                kind.write(all, styled(linked, colour));
                ++colour;
            }
            all.endOfDesign();
            save(folder, "all-kinds-" + suffix, all);
        }
    }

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

    Builder plan;
    plan.raw(sitePlan());
    save(folder, "site-plan", plan);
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
