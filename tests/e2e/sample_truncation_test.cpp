// Every truncation of each real sample through the loaded module: fltInfo fails with the
// file-read code until the design has ended and succeeds from there on, and the objects it
// made are the first objects of the whole design. (The unit sweep runs the same over the
// builder's designs against the recording kernels, which also count every block and file.)
#include <gtest/gtest.h>

#include "tests/e2e/host_runs.h"
#include "tests/inputs/design_end.h"
#include "tests/inputs/sweep_designs.h"

namespace {

TEST(SampleTruncations, EachGivesItsCodeAndTheFirstObjectsOfTheWhole)
{
    const auto designs = sweeps::sampleDesigns();
    SKIP_WITHOUT_SAMPLES(designs);
    for (const auto& design : designs) {
        SCOPED_TRACE(design.name);
        const auto whole = hostruns::convert(design.bytes);
        for (size_t size = 0; size <= design.bytes.size(); ++size) {
            const hostruns::Bytes prefix(design.bytes.begin(), design.bytes.begin() + size);
            const auto [result, objects] = hostruns::convert(prefix);
            ASSERT_EQ(result, dgnFindDesignEnd(prefix.data(), size, true).result)
                << "fltInfo of the first " << size << " bytes";
            ASSERT_LE(objects.size(), whole.second.size());
            ASSERT_TRUE(std::equal(objects.begin(), objects.end(), whole.second.begin()))
                << "the first " << size << " bytes made objects the whole design does not "
                << "begin with";
        }
    }
}

}  // namespace
