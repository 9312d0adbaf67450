// A vector fltLoad with no cache: the module opens the file by name and converts it without the
// signature check, so every byte sequence is read as elements from its first word.
#include <cstddef>
#include <cstdint>

#include "filter/host_records.h"
#include "fuzz/inputs.h"
#include "fuzz/outcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NamedInput file;
    VectorHandle drawing;
    vkInitHandle(&drawing);

    LoadRequest request{};
    request.fileName = file.write(data, size);
    request.drawing = &drawing;
    request.mode = FLT_MODE_VECTOR;
    const int32_t result = fltLoad(&request);
    dgnExpectOutcome("fltLoad", result, dgnFindDesignEnd(data, size, false));

    vkFreeHandle(&drawing);
    return 0;
}
