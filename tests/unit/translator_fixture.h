// What the translator tests share: a conversion state whose reader holds one element in storage
// of exactly that element's length (so that AddressSanitizer catches any read beyond it), and
// whole designs run through dgnConvert, both against the recording kernels.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dgn/colours.h"
#include "filter/conversion.h"
#include "kernels/vector_kernel.h"
#include "tests/builder/dgn_builder.h"
#include "tests/recording/recording.h"

namespace translator_test {

using recording::Bytes;
using recording::Call;

// The bytes of the most recent element a builder wrote.
inline Bytes lastElement(const dgnbuild::Builder& file)
{
    const Bytes& bytes = file.bytes();
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(file.lastElementOffset()), bytes.end());
}

// A descriptor as vkAddObject received it.
template <class Descriptor>
Descriptor added(const Call* call)
{
    return call->recordAs<Descriptor>(0);
}

class TranslatorTest : public recording::RecordingTest {
protected:
    VectorHandle drawing{};
    ConversionState state{};
    Bytes element;  // the current element, exactly as long as it is

    void SetUp() override
    {
        RecordingTest::SetUp();
        state.drawing = &drawing;
        dgnStateInit(&state);
        std::memcpy(&state.colours, &dgnDefaultColours, sizeof state.colours);
    }

    void TearDown() override
    {
        releasePoints();  // the state owns it; released before the ledger is checked
        RecordingTest::TearDown();
    }

    void releasePoints()
    {
        if (state.points != nullptr)
            ikFree(state.points);
        state.points = nullptr;
        state.pointCapacity = 0;
    }

    // Starts afresh within a test: no point buffer, no layer yet, an empty log.
    void restart()
    {
        releasePoints();
        state.layerReady = 0;
        recording::reset();
    }

    // Makes `bytes` the reader's current element.
    void hold(Bytes bytes)
    {
        element = std::move(bytes);
        state.reader.buffer = element.data();
        state.reader.length = static_cast<int32_t>(element.size());
        state.reader.capacity = static_cast<int32_t>(element.size());
    }

    // Makes the builder's most recent element the current one.
    void hold(const dgnbuild::Builder& file) { hold(lastElement(file)); }

    // Runs a whole design (no signature check) into `drawing` with a state of its own.
    int32_t convert(const dgnbuild::Builder& file)
    {
        ConversionState run{};
        run.drawing = &drawing;
        dgnStateInit(&run);
        const int32_t result = dgnConvert(&run, recording::openBytes(file.bytes()));
        dgnStateFree(&run);
        return result;
    }

    static std::vector<const Call*> objects() { return recording::callsNamed("vkAddObject"); }
};

}  // namespace translator_test
