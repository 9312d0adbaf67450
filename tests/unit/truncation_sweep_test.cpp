// Every truncation of the builder's every-kind designs, through fltInfo and through a vector
// fltLoad: until the design has ended the conversion fails with the file-read code, from there
// on it succeeds; either way it leaks nothing, and the objects it made are the first objects
// of the whole design. (The real samples are swept through the loaded module, in e2e.)
#include <gtest/gtest.h>

#include "tests/inputs/design_end.h"
#include "tests/unit/sweeps.h"

namespace {

using sweeps::Bytes;
using sweeps::Run;

void sweepTruncations(const sweeps::Design& design)
{
    SCOPED_TRACE(design.name);
    const Run wholeInfo = sweeps::infoRun(design.bytes);
    const Run wholeLoad = sweeps::vectorLoadRun(design.bytes);
    for (size_t size = 0; size <= design.bytes.size(); ++size) {
        const Bytes prefix(design.bytes.begin(), design.bytes.begin() + size);
        const struct {
            const char* call;
            Run (*run)(const Bytes&);
            bool checkSignature;
            const Run& whole;
        } calls[] = {{"fltInfo", sweeps::infoRun, true, wholeInfo},
                     {"vector fltLoad", sweeps::vectorLoadRun, false, wholeLoad}};
        for (const auto& call : calls) {
            const Run run = call.run(prefix);
            recording::expectClean(call.call);
            const int32_t expected =
                dgnFindDesignEnd(prefix.data(), prefix.size(), call.checkSignature).result;
            ASSERT_EQ(run.result, expected) << call.call << " of the first " << size << " bytes";
            ASSERT_LE(run.objects.size(), call.whole.objects.size());
            ASSERT_TRUE(std::equal(run.objects.begin(), run.objects.end(), call.whole.objects.begin()))
                << call.call << " of the first " << size << " bytes made objects the whole "
                << "design does not begin with";
        }
    }
}

class TruncationSweep : public recording::RecordingTest {};

TEST_F(TruncationSweep, EveryTruncationOfTheEveryKindDesignsGivesItsCode)
{
    const auto designs = sweeps::everyKindDesigns();
    for (const auto& design : designs) {
        // The designs end at their marker; their objects are all there, one per graphic kind.
        ASSERT_EQ(dgnFindDesignEnd(design.bytes.data(), design.bytes.size(), true).end,
                  design.bytes.size());
        ASSERT_EQ(sweeps::infoRun(design.bytes).objects.size(), std::size(everykind::kKinds) - 1)
            << design.name;
        sweepTruncations(design);
    }
}

}  // namespace
