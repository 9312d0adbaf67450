// Writes the benchmarks' inputs: a design of the generator's (design_generator.h), or the
// same mix of geometry as GeoJSON, for another program's DGN writer to turn into a design.
//
//     make_design OUT.dgn ELEMENTS [SEED]
//     make_design --geojson OUT.geojson FEATURES [SEED]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/design_generator.h"

namespace {

// Line strings, lines, polygons and labels over 400 x 300 units, in steps of 1/10000: inside
// what the 32-bit coordinates of a DGN writer's usual units (3,600,000 to the unit) can hold.
void writeGeoJson(const std::filesystem::path& path, long count, uint32_t seed)
{
    // Every random value below comes from this one engine, so the order of the draws fixes the
    // output: a call added, removed or moved changes everything after it for the same seed.
    std::mt19937 random(seed);
    auto uniform = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::ofstream out(path);
    out << "{\"type\":\"FeatureCollection\",\"features\":[\n";
    for (long i = 0; i < count; ++i) {
        int x = uniform(0, 4000000);
        int y = uniform(0, 3000000);
        // Coordinates stay integers until they are printed, so steps add up without rounding:
        // 4000000 becomes "400.0000" and -5000 becomes "-0.5000".
        auto units = [](int value) {
            char text[32];
            std::snprintf(text, sizeof text, "%.4f", value / 10000.0);
            return std::string(text);
        };
        // Walks on copies of x and y, which stay at the feature's start so that a closed ring can
        // end on exactly the text it began with. A step is drawn after the last vertex too.
        auto path = [&](int vertices, bool closed) {
            std::string text = "[";
            int px = x, py = y;
            for (int v = 0; v < vertices; ++v) {
                text += (v ? ",[" : "[") + units(px) + "," + units(py) + "]";
                px += uniform(-5000, 5000);
                py += uniform(-5000, 5000);
            }
            // A GeoJSON ring must repeat its first position at the end; the 3 vertices of the
            // smallest polygon here thus give the 4 positions a ring needs.
            if (closed)
                text += ",[" + units(x) + "," + units(y) + "]";
            return text + "]";
        };
        // Of 100 picks, 50 are line strings, 22 two-point lines, 10 polygons and 18 labels.
        const int pick = uniform(1, 100);
        std::string properties = "{}";
        std::string geometry;
        if (pick <= 50) {
            const int vertices = uniform(1, 10) <= 9 ? uniform(2, 12) : uniform(13, 200);
            geometry = "{\"type\":\"LineString\",\"coordinates\":" + path(vertices, false) + "}";
        } else if (pick <= 72) {
            geometry = "{\"type\":\"LineString\",\"coordinates\":" + path(2, false) + "}";
        } else if (pick <= 82) {
            geometry = "{\"type\":\"Polygon\",\"coordinates\":[" + path(uniform(3, 19), true) + "]}";
        } else {
            std::string label(static_cast<size_t>(uniform(1, 16)), ' ');
            for (char& c : label)
                c = static_cast<char>(uniform('A', 'Z'));
            // The quotes round the label are escaped twice, for C++ and for JSON. The label holds
            // only A to Z, so it needs no escaping itself. Sizes run from 0.1 to 5 units.
            properties = "{\"OGR_STYLE\":\"LABEL(t:\\\"" + label + "\\\",s:" +
                         units(uniform(1000, 50000)) + "g)\"}";
            geometry = "{\"type\":\"Point\",\"coordinates\":[" + units(x) + "," + units(y) +
                       "]}";
        }
        out << (i ? ",\n" : "") << "{\"type\":\"Feature\",\"properties\":" << properties
            << ",\"geometry\":" << geometry << "}";
    }
    out << "\n]}\n";
}

}  // namespace

int main(int argc, char** argv)
{
    const bool geojson = argc > 1 && std::strcmp(argv[1], "--geojson") == 0;
    // Index of the output path; the count and the seed follow it in both forms.
    const int first = geojson ? 2 : 1;
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: make_design [--geojson] OUT COUNT [SEED]\n");
        return 2;
    }
    const std::filesystem::path out = argv[first];
    // Text that is not a number reads as 0 and is refused below.
    const long count = std::atol(argv[first + 1]);
    const uint32_t seed = argc > first + 2 ? static_cast<uint32_t>(std::atol(argv[first + 2]))
                                           : 20261222u;
    if (count < 1) {
        std::fprintf(stderr, "make_design: COUNT must be 1 or more\n");
        return 2;
    }
    if (geojson)
        writeGeoJson(out, count, seed);
    else
        dgnbench::DesignGenerator(seed).write(out, count);
    return 0;
}
