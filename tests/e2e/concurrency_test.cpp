// Eight different designs converted and painted at once, on eight threads, through one loaded
// module: each gives the objects, the file information and the very pixels it gives when
// converted alone.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <thread>

#include "tests/builder/site_plan.h"
#include "tests/e2e/host_runs.h"
#include "tests/inputs/every_kind.h"

namespace {

using hostruns::Bytes;
using hostruns::Examination;

// Adds four designs of its own after those of allKindsDesigns, so the test's demand for eight
// holds only while that gives four. The order counts too: the test compares entries 0 and 4, the
// latter being the site plan.
std::vector<Bytes> eightDesigns()
{
    std::vector<Bytes> designs;
    for (auto& [name, bytes] : everykind::allKindsDesigns())
        designs.push_back(std::move(bytes));
    designs.push_back(dgnbuild::sitePlan());

    std::vector<dgnbuild::IntPoint> spiral;
    // The signs change with i modulo 2 and 3, so the line keeps jumping across the origin: i = 1
    // gives (7, 3), i = 2 gives (-10, 6) and i = 3 gives (21, -33).
    for (int i = 0; i < 300; ++i)
        spiral.push_back({i * (i % 2 ? 7 : -5), i * (i % 3 ? 3 : -11)});
    dgnbuild::Builder large;
    large.signature().lineString(spiral).shape({{0, 0}, {900, 40}, {500, 800}, {0, 0}}).endOfDesign();
    designs.push_back(large.bytes());

    dgnbuild::Builder texts(dgnbuild::Dimension::Three);
    texts.signature();
    for (int i = 0; i < 12; ++i)
        texts.text({.justification = static_cast<uint8_t>(i), .lengthMultiplier = 40 + i,
                    .heightMultiplier = 50, .origin = {i * 100, i * 60, i},
                    .characters = std::string(static_cast<size_t>(i + 1), 'A' + i)});
    texts.endOfDesign();
    designs.push_back(texts.bytes());

    dgnbuild::Builder arcs;
    arcs.signature();
    for (int i = 1; i <= 20; ++i)
        arcs.arc({.start = dgnbuild::angleUnits(i * 17), .sweep = dgnbuild::angleUnits(i * 31),
                  .primary = 30.0 * i, .secondary = 20.0 * i, .centre = {10.0 * i, -7.0 * i}});
    arcs.endOfDesign();
    designs.push_back(arcs.bytes());
    return designs;
}

void expectSame(const Examination& alone, const Examination& together, size_t design)
{
    EXPECT_EQ(together.info, alone.info) << "design " << design;
    EXPECT_EQ(together.drawing, alone.drawing) << "design " << design << ": objects differ";
    // The record is compared as raw bytes, so padding counts as well as fields.
    EXPECT_EQ(std::memcmp(&together.fileInfo, &alone.fileInfo, sizeof alone.fileInfo), 0)
        << "design " << design << ": FileInfo differs";
    EXPECT_EQ(together.raster, alone.raster) << "design " << design;
    EXPECT_EQ(together.rows.delivered, alone.rows.delivered) << "design " << design;
    EXPECT_EQ(together.rows.checksum, alone.rows.checksum) << "design " << design << ": pixels differ";
}

TEST(Concurrency, EightDesignsAtOnceConvertAsEachDoesAlone)
{
    const std::vector<Bytes> designs = eightDesigns();
    ASSERT_EQ(designs.size(), 8u);
    std::vector<Examination> alone;
    for (const Bytes& design : designs) {
        alone.push_back(hostruns::examine(design));
        // A failure here leaves the test before any thread exists; returning while a std::thread
        // is still joinable would end the whole process.
        ASSERT_EQ(alone.back().info, FLT_SUCCESS);
        ASSERT_EQ(alone.back().raster, FLT_SUCCESS);
    }
    // Designs that paint differently make the pixel comparison worth something.
    EXPECT_NE(alone[0].rows.checksum, alone[4].rows.checksum);

    constexpr int kRounds = 25;
    // One slot per design is made before the threads start. Each thread appends only to its own
    // slot and the outer vector does not grow meanwhile, so no lock is needed.
    std::vector<std::vector<Examination>> together(designs.size());
    // With a count above the number of threads started below, they would all wait for ever.
    std::barrier start(static_cast<std::ptrdiff_t>(designs.size()));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < designs.size(); ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                together[i].push_back(hostruns::examine(designs[i]));
        });
    for (std::thread& thread : threads)
        thread.join();

    for (size_t i = 0; i < designs.size(); ++i)
        for (const Examination& run : together[i])
            expectSame(alone[i], run, i);
}

}  // namespace
