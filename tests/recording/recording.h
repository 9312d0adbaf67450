// Recording kernels: every ik* and vk* operation of kernels/*.h, plus crtMalloc/crtFree, defined
// so that a unit test sees each call the filter makes, every argument and a byte copy of every
// record, and can make any call fail.
//
// Usage (link recording_kernels instead of the toolkit):
//
//     class InfoTest : public recording::RecordingTest {};   // resets before, checks after
//
//     TEST_F(InfoTest, ReadsFromTheStart) {
//         int32_t file = recording::openBytes(bytes);        // a host-owned handle
//         recording::failAlloc(2);                           // the 2nd ikAlloc gives NULL
//         recording::failCall("vkAddObject", -7, 3);         // only its 3rd call returns -7
//         ... call the filter ...
//         auto adds = recording::callsNamed("vkAddObject");
//         auto line = adds[0]->recordAs<LineDescriptor>(0);  // the descriptor as passed
//         EXPECT_EQ(recording::callNames({"vkAddLayer", "vkAddObject"}),
//                   (std::vector<std::string>{"vkAddLayer", "vkAddObject"}));
//     }
//
// What each call records (Call::args are the integer and pointer arguments in order, Call::records
// byte copies of the records passed, Call::result the value returned):
//   ikAlloc(size) -> result is the block;       ikFree(block)
//   ikOpen(name, access, permission): records[0] = the name's bytes
//   ikRead(file, buffer, count);                 ikSeek(file, offset, origin);  ikClose(file)
//   ikInitBitmap(bitmap, width, height, bpp);    ikAllocBitmap(bitmap, flags)
//   ikGetBitmapRow(bitmap, buffer, row, count);  the other bitmap and DC calls: their arguments
//   vkAddLayer: records[0] = LayerDescriptor (57 bytes)
//   vkSetActiveLayer: records[0] = the VectorLayerRef
//   vkInitObject: records[0] = the 32 header bytes after the pattern was written
//   vkAddObject(handle, layer, type, descriptor, added): records[0] = the descriptor (its `size`
//       bytes, at most 512); Call::points = the points a polyline or polygon points to;
//       Call::text = the string of a text descriptor (both deep copies made during the call)
//   vkGetRotation: records[0] = the VectorRotation handed back
//   vkRotateObject: records = VectorRotation, VectorObjectRef, centre VectorPoint
//   vkSetTranslation / vkSetRotation / vkSetCamera / vkSetViewOrigin: a record per non-null one
//   vkFitSize(handle, mode): records = width, then height, as received (int32 each)
//   vkPaint(context, handle, flags): records[0] = the whole VectorHandle at painting time
//
// A test fails in RecordingTest::TearDown when a block of any allocator is still live, when a
// file opened with ikOpen is still open, or when a fault was seen (a double free, a free of an
// unknown block, a block freed by the wrong allocator, ikFree(NULL), a drawing freed before
// vkFreeHandle).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kernels/imaging_kernel.h"
#include "kernels/vector_kernel.h"

namespace recording {

using Bytes = std::vector<uint8_t>;

struct Call {
    std::string name;
    std::vector<uintptr_t> args;
    std::vector<Bytes> records;
    std::vector<VectorPoint> points;  // vkAddObject of a polyline or polygon
    std::string text;                 // vkAddObject of a text
    bool hasText = false;
    intptr_t result = 0;

    int32_t arg(size_t i) const { return static_cast<int32_t>(args.at(i)); }
    const void* pointer(size_t i) const { return reinterpret_cast<const void*>(args.at(i)); }

    // Record i as a value of type T (the bytes copied as they were passed).
    template <class T>
    T recordAs(size_t i) const
    {
        const Bytes& bytes = records.at(i);
        EXPECT_GE(bytes.size(), sizeof(T)) << name << " record " << i;
        T value;
        std::memset(static_cast<void*>(&value), 0, sizeof value);
        std::memcpy(static_cast<void*>(&value), bytes.data(), std::min(bytes.size(), sizeof value));
        return value;
    }
};

// Which allocator a live block came from.
enum class Tag { Kernel, CRuntime, BitmapStorage, DeviceContext };

struct Block {
    const void* address;
    size_t size;
    Tag tag;
};

// Puts every kernel back into its initial state: no calls, no blocks, no files, no failures.
void reset();

// The call log.
const std::vector<Call>& calls();
std::vector<const Call*> callsNamed(const std::string& name);
size_t countOf(const std::string& name);
// The names of all calls in order, keeping only those in `only` (all when it is empty).
std::vector<std::string> callNames(std::initializer_list<std::string> only = {});

// The allocation ledger.
std::vector<Block> liveBlocks();
size_t liveCount(Tag tag);
const std::vector<std::string>& faults();

// In-memory files. A name registered with addFile can be opened by ikOpen (each open has its
// own position); openBytes gives a handle at position 0 directly, owned by the test (reset
// drops it). Names not registered make ikOpen return -1.
void addFile(const std::string& name, Bytes bytes);
int32_t openBytes(Bytes bytes);
int32_t filePosition(int32_t file);
size_t openedFileCount();  // handles from ikOpen not yet closed

// Failure injection. Counting starts at 1 after reset; 0 switches the failure off.
void failAlloc(int nth);      // the nth ikAlloc returns NULL
void failCrtMalloc(int nth);  // the nth crtMalloc returns NULL
// The named operation returns `code` without doing anything else: on every call when nth is 0,
// else only on its nth call. One failure per name: a later call replaces it. ikCreateDC gives
// 0 whatever the code.
void failCall(const std::string& name, int32_t code, int nth = 0);

// vkFitSize replaces the width and height it receives with these (until reset).
void setFitSize(int32_t width, int32_t height);
// What vkGetRotation hands back (zero angles after reset).
void setRotation(const VectorRotation& rotation);

// The byte vkInitObject writes at descriptor offset i (8 <= i < 32).
constexpr uint8_t initPattern(size_t i)
{
    return static_cast<uint8_t>(0xA0 + i);
}
// True when bytes 8 to 31 of a descriptor copy still hold vkInitObject's pattern.
bool initHeaderIntact(const Bytes& descriptor);

// The bytes ikGetBitmapRow writes for a row: the row number as a little-endian 32-bit value,
// then the row number's low byte repeated. rowNumberOf reads the number back.
Bytes rowPattern(int32_t row, size_t count);
int32_t rowNumberOf(const uint8_t* rowBytes);

// Resets before each test; after it, fails the test on leaks, open files and faults.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Adds a failure for every live block, open file and fault; used by RecordingTest::TearDown and
// by tests that check the ledger between steps.
void expectClean(const std::string& when = "");

}  // namespace recording
