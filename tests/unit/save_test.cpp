// fltSave refuses every save and writes nothing; DllMain answers 1 and does nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "interface/exports.h"
#include "interface/results.h"
#include "tests/recording/recording.h"

namespace {

// No state of its own; the fixture supplies the empty call log that both tests check at the end.
class SaveAndEntryTest : public recording::RecordingTest {};

// The request as a host lays it out: the drawing at byte 1730 and the mode at byte 1738,
// neither on a multiple of 4, the other bytes a pattern.
std::vector<uint8_t> saveRequestBytes(const VectorHandle* drawing, int32_t mode)
{
    // What is not set below keeps 0x5C, including the four bytes 1734 to 1737 between the two
    // fields, so a stray write shows anywhere in the request.
    std::vector<uint8_t> bytes(sizeof(SaveRequest), 0x5C);
    // The layout holds the drawing's address in 4 bytes; a null drawing becomes 0.
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(drawing));
    // Both offsets leave 2 when divided by 4, so the values are copied bytewise rather than stored
    // through typed pointers.
    std::memcpy(bytes.data() + 1730, &address, 4);
    std::memcpy(bytes.data() + 1738, &mode, 4);
    return bytes;
}

// Only mode 1 without a drawing is an invalid parameter; the other four cases, mode 1 with a
// drawing among them, are an invalid format.
TEST_F(SaveAndEntryTest, EverySaveIsRefusedWithoutAKernelCallOrAWrite)
{
    // Plain pattern bytes instead of a drawing set up by the kernel: any write to them shows, and
    // the test adds no kernel call of its own to the log.
    std::vector<uint8_t> drawingBytes(sizeof(VectorHandle), 0xD7);
    auto* drawing = reinterpret_cast<VectorHandle*>(drawingBytes.data());
    struct Case {
        int32_t mode;
        bool withDrawing;
        int32_t result;
    };
    const Case cases[] = {
        {0, true, FLT_ERR_INVALID_FORMAT},
        {0, false, FLT_ERR_INVALID_FORMAT},
        {1, false, FLT_ERR_INVALID_PARAMETER},
        {1, true, FLT_ERR_INVALID_FORMAT},
        {2, false, FLT_ERR_INVALID_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.withDrawing ? " with" : " without")
                                        << " a drawing");
        std::vector<uint8_t> request = saveRequestBytes(c.withDrawing ? drawing : nullptr, c.mode);
        const std::vector<uint8_t> before = request;
        EXPECT_EQ(fltSave(reinterpret_cast<SaveRequest*>(request.data())), c.result);
        EXPECT_EQ(request, before);
    }
    EXPECT_EQ(drawingBytes, std::vector<uint8_t>(sizeof(VectorHandle), 0xD7));
    EXPECT_TRUE(recording::calls().empty());
}

// The four notifications Windows defines are 0 to 3; 77 stands for an unknown one. `reserved`
// serves as both module handle and reserved pointer, so its staying 0 covers writes through
// either.
TEST_F(SaveAndEntryTest, DllMainAnswersOneToEveryNotification)
{
    int reserved = 0;
    for (const DWORD reason : {DWORD{DLL_PROCESS_ATTACH}, DWORD{DLL_THREAD_ATTACH},
                               DWORD{DLL_THREAD_DETACH}, DWORD{DLL_PROCESS_DETACH}, DWORD{77}}) {
        EXPECT_EQ(DllMain(reinterpret_cast<HINSTANCE>(&reserved), reason, &reserved), TRUE)
            << "reason " << reason;
    }
    EXPECT_EQ(reserved, 0);
    EXPECT_TRUE(recording::calls().empty());
}

}  // namespace
