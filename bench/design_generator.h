// The benchmarks' design generator: a large 2D design with every element kind in the
// proportions of a real drawing (line strings, lines, texts, shapes, arcs, ellipses, curves,
// B-spline poles, deleted elements and kinds the filter does not draw), written in chunks.
// The same seed always gives the same file, byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/builder/dgn_builder.h"

namespace dgnbench {

namespace fs = std::filesystem;
using dgnbuild::Builder;
using dgnbuild::Header;
using dgnbuild::IntPoint;

// Writes a design of `count` elements after the signature, in chunks, so that the generator's
// own memory stays small beside the conversion's.
class DesignGenerator {
public:
    explicit DesignGenerator(uint32_t seed) : random_(seed) {}

    uintmax_t write(const fs::path& path, long count)
    {
        std::ofstream out(path, std::ios::binary);
        Builder head;
        head.signature(1500);  // a signature element of the usual size: 1536 bytes, 766 words to follow
        dgnbuild::ColourTriplets colours{};
        for (int i = 0; i < 256; ++i)
            colours[i] = {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13),
                          static_cast<uint8_t>(i * 29)};
        head.colourTable(colours);
        flush(out, head);
        --count;

        while (count > 0) {
            Builder chunk;
            for (int i = 0; i < 10000 && count > 0; ++i, --count)
                addElement(chunk);
            flush(out, chunk);
        }
        Builder tail;
        tail.endOfDesign();
        flush(out, tail);
        out.close();
        return fs::file_size(path);
    }

private:
    void flush(std::ofstream& out, const Builder& builder)
    {
        out.write(reinterpret_cast<const char*>(builder.bytes().data()),
                  static_cast<std::streamsize>(builder.size()));
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double real(int low, int high) { return uniform(low, high); }
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    IntPoint point() { return {uniform(0, 4000000), uniform(0, 3000000)}; }

    // A path that wanders from a random start, as traced geometry does.
    std::vector<IntPoint> path(int vertices, bool closed)
    {
        std::vector<IntPoint> points;
        IntPoint at = point();
        for (int i = 0; i < vertices; ++i) {
            points.push_back(at);
            at.x += uniform(-5000, 5000);
            at.y += uniform(-5000, 5000);
        }
        if (closed)
            points.push_back(points.front());
        return points;
    }

    // Mostly short vertex lists, a few long ones.
    int vertexCount() { return chance(90) ? uniform(2, 12) : uniform(13, 200); }

    std::string characters()
    {
        std::string text(static_cast<size_t>(chance(80) ? uniform(1, 16) : uniform(17, 80)), ' ');
        for (char& c : text)
            c = static_cast<char>(uniform('A', 'Z'));
        return text;
    }

    Header header(bool deleted = false)
    {
        Header h;
        h.level = uniform(1, 63);
        h.deleted = deleted;
        h.symbology = {.style = uniform(0, 7), .weight = uniform(0, 10), .colour = uniform(0, 255)};
        if (chance(10))
            h.linkage = dgnbuild::Bytes(static_cast<size_t>(uniform(2, 8) * 2), 0x11);
        if (chance(5))
            h.properties = 0x8000;
        return h;
    }

    void addElement(Builder& out)
    {
        const int pick = uniform(1, 100);
        if (pick <= 36)
            out.lineString(path(vertexCount(), false), header());
        else if (pick <= 54)
            out.line(point(), point(), header());
        else if (pick <= 70)
            out.text({.justification = static_cast<uint8_t>(uniform(0, 14)),
                      .lengthMultiplier = uniform(100, 5000),
                      .heightMultiplier = uniform(100, 5000),
                      .rotation = chance(70) ? 0 : uniform(0, 129599999),
                      .origin = point(),
                      .characters = characters()},
                     header());
        else if (pick <= 78)
            out.shape(path(uniform(3, 19), true), header());
        else if (pick <= 83)
            out.arc({.start = uniform(0, 129599999), .sweep = uniform(-129599999, 129599999),
                     .primary = real(10, 100000), .secondary = real(10, 100000),
                     .centre = {real(0, 4000000), real(0, 3000000)}},
                    header());
        else if (pick <= 87)
            out.ellipse({.primary = real(10, 100000), .secondary = real(10, 100000),
                         .centre = {real(0, 4000000), real(0, 3000000)}},
                        header());
        else if (pick <= 90)
            out.curve(path(vertexCount(), false), header());
        else if (pick <= 91)
            out.bsplinePoles(path(uniform(4, 20), false), header());
        else if (pick <= 97) {
            // Deleted elements: edits leave many behind.
            if (chance(50))
                out.lineString(path(vertexCount(), false), header(true));
            else
                out.text({.origin = point(), .characters = characters()}, header(true));
        } else {
            // Element kinds the filter does not draw (complex headers, cells).
            out.element(chance(50) ? 12 : 2, dgnbuild::Bytes(16, 0), header());
        }
    }

    std::mt19937 random_;
};

}  // namespace dgnbench
