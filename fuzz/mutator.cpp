// The fuzz targets' custom mutator and cross-over: mutations at the level of whole elements and
// of the fields the translators read (design_mutator.h), and now and then libFuzzer's own byte
// mutations, on the whole input so that broken framing stays covered, or inside one element so
// that its framing stays whole.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/design_mutator.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using namespace dgnmutate;

// libFuzzer's byte mutations on one element's bytes after its two header words.
void mutateInside(Random& random, Design& design)
{
    if (design.elements.empty())
        return;
    Bytes& element = design.elements[pick(random, design.elements.size())];
    if (element.size() <= 4)
        return;
    Bytes body(element.begin() + 4, element.end());
    body.resize(body.size() + 64);
    const size_t size = LLVMFuzzerMutate(body.data(), element.size() - 4, body.size());
    element.resize(4);
    element.insert(element.end(), body.begin(), body.begin() + static_cast<long>(size));
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed)
{
    Random random(seed);
    if (size < 4 || chance(random, 6))
        return LLVMFuzzerMutate(data, size, maxSize);
    Design design = split(data, size);
    const size_t steps = chance(random, 3) ? 2 + pick(random, 3) : 1;
    for (size_t i = 0; i < steps; ++i) {
        if (chance(random, 5))
            mutateInside(random, design);
        else if (!mutateDesign(random, design))
            return LLVMFuzzerMutate(data, size, maxSize);
    }
    const Bytes out = join(design);
    if (out.empty() || out.size() > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, out.data(), out.size());
    return out.size();
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t firstSize,
                                            const uint8_t* second, size_t secondSize,
                                            uint8_t* out, size_t maxOutSize, unsigned int seed)
{
    Random random(seed);
    Design spliced = crossOver(random, split(first, firstSize), split(second, secondSize));
    const Bytes bytes = join(spliced);
    if (bytes.empty() || bytes.size() > maxOutSize)
        return 0;
    std::memcpy(out, bytes.data(), bytes.size());
    return bytes.size();
}
