// Handles of the vector kernel: only a handle that vkInitHandle prepared and vkFreeHandle has
// not freed is used; every other one is refused without being followed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "tests/toolkit/vector_fixture.h"
#include "toolkit/vkx/levels.h"
#include "toolkit/vkx/warnings.h"

using namespace vectortest;

namespace {

// Every operation on a handle, with arguments that would be good on a live one.
std::vector<std::pair<const char*, std::function<int32_t(VectorHandle*)>>> everyOperation()
{
    // Both records are static because the returned functions run after this call has ended and
    // name them without capturing: a local here could not be used that way and would be gone by
    // then.
    static LineDescriptor l = line(point(0, 0), point(1, 1));
    // The layer has its size and a terminated name filled in, so that a live handle would take it.
    // A refusal is then down to the handle, not to the record.
    static LayerDescriptor layer = [] {
        LayerDescriptor d{};
        d.size = sizeof d;
        d.name[0] = '0';
        d.visible = 1;
        return d;
    }();
    return {
        {"vkFreeHandle", [](VectorHandle* h) { return vkFreeHandle(h); }},
        {"vkBeginDrawing", [](VectorHandle* h) { return vkBeginDrawing(h); }},
        {"vkAddLayer",
         [](VectorHandle* h) {
             VectorLayerRef ref{};
             return vkAddLayer(h, &layer, &ref, 0);
         }},
        {"vkSetActiveLayer",
         [](VectorHandle* h) {
             // An id other than 0, which is the empty reference: a kernel that looked at the
             // reference before the handle would otherwise have a reason of its own to refuse.
             VectorLayerRef ref{1};
             return vkSetActiveLayer(h, &ref);
         }},
        {"vkAddObject",
         [](VectorHandle* h) { return vkAddObject(h, nullptr, VK_OBJECT_LINE, &l, nullptr); }},
        {"vkGetRotation",
         [](VectorHandle* h) {
             VectorRotation r{};
             return vkGetRotation(h, &r);
         }},
        {"vkSetRotation", [](VectorHandle* h) { return vkSetRotation(h, nullptr); }},
        {"vkRotateObject",
         [](VectorHandle* h) {
             VectorRotation r{};
             VectorObjectRef ref{1};
             VectorPoint c{};
             return vkRotateObject(h, &r, &ref, &c, 0);
         }},
        {"vkSetTranslation", [](VectorHandle* h) { return vkSetTranslation(h, nullptr, nullptr); }},
        {"vkSetCamera", [](VectorHandle* h) { return vkSetCamera(h, nullptr); }},
        {"vkSetViewOrigin", [](VectorHandle* h) { return vkSetViewOrigin(h, nullptr); }},
        {"vkFitSize",
         [](VectorHandle* h) {
             int32_t w = 10, height = 10;
             return vkFitSize(h, 0, &w, &height);
         }},
        {"vkxGetDrawingInfo",
         [](VectorHandle* h) {
             VkxDrawingInfo info{};
             return vkxGetDrawingInfo(h, &info);
         }},
        {"vkxGetObject",
         [](VectorHandle* h) {
             VkxObjectInfo info{};
             return vkxGetObject(h, 0, &info);
         }},
        {"vkxSetBackground", [](VectorHandle* h) { return vkxSetBackground(h, nullptr); }},
        {"vkxAddWarning", [](VectorHandle* h) { return vkxAddWarning(h, "kind", 1, -1, "words"); }},
        {"vkxGetWarningCount",
         [](VectorHandle* h) {
             int32_t count = 0;
             return vkxGetWarningCount(h, &count);
         }},
        {"vkxGetWarning",
         [](VectorHandle* h) {
             VkxWarning warning{};
             return vkxGetWarning(h, 0, &warning);
         }},
        {"vkxSetColourRule",
         [](VectorHandle* h) { return vkxSetColourRule(h, VKX_COLOURS_FOR_PAGE); }},
        {"vkxSetLayersByLevel", [](VectorHandle* h) { return vkxSetLayersByLevel(h, 1); }},
        {"vkxShowLayer", [](VectorHandle* h) { return vkxShowLayer(h, 0, 0); }},
    };
}

// The handle given must not be live. The table starts with vkFreeHandle, so a live drawing would
// be released there and the later calls would be refused for the wrong reason. The checks are
// EXPECT, so that one operation letting the handle through does not hide the others.
void expectRefusedEverywhere(VectorHandle* handle, const char* kind)
{
    for (auto& [name, call] : everyOperation())
        EXPECT_EQ(call(handle), VK_ERR_BAD_HANDLE) << name << " on " << kind;
}

}  // namespace

// Four handles that come closer and closer to a live one: no address at all, bytes that are noise,
// fields that are zero, and at last the right magic word.
TEST(VectorHandles, HandlesNeverPreparedAreRefused)
{
    expectRefusedEverywhere(nullptr, "a null handle");

    // Set to 0xA5 throughout, the handle has a magic word and a drawing pointer that are both
    // nonzero, so a null check alone would not stop the kernel from following the pointer.
    VectorHandle garbage;
    std::memset(&garbage, 0xA5, sizeof garbage);
    expectRefusedEverywhere(&garbage, "garbage");

    VectorHandle zeroed{};
    expectRefusedEverywhere(&zeroed, "a zeroed handle");

    // The magic word of a live handle with a pointer that is no drawing.
    TestDrawing live;
    // The live drawing stays in scope while the forged handle is tried, so its magic word is one
    // in use at that moment. The pointer leads to real memory, an int on the stack, so neither a
    // null check nor the magic word can tell this handle from a good one.
    VectorHandle forged{};
    forged.magic = live.get()->magic;
    int notADrawing = 0;
    forged.drawing = &notADrawing;
    expectRefusedEverywhere(&forged, "a forged handle");
}

// Three handles whose bytes are or were good. What tells them apart from a live one is where they
// lie and whether the handle there has been freed.
TEST(VectorHandles, FreedAndCopiedHandlesAreRefused)
{
    VectorHandle handle;
    ASSERT_EQ(vkInitHandle(&handle), VK_SUCCESS);
    VectorHandle copy;
    // The copy has the same bytes as the live handle, so its address is the one thing that can
    // give it away. Trying it includes a vkFreeHandle on the copy, which must leave the original's
    // drawing alone: the free of the original below still succeeds.
    std::memcpy(&copy, &handle, sizeof handle);
    expectRefusedEverywhere(&copy, "a byte copy of a live handle");

    ASSERT_EQ(vkFreeHandle(&handle), VK_SUCCESS);
    expectRefusedEverywhere(&handle, "a freed handle");

    // The bytes of the handle as they were while it was live: still refused after the free.
    std::memcpy(&handle, &copy, sizeof handle);
    // Now the address is the one that was prepared and the bytes are those of its live time. A
    // check of address and contents would pass, so the kernel has to have forgotten the handle
    // when it was freed.
    expectRefusedEverywhere(&handle, "a freed handle's old bytes");
}

// Preparing a handle that is already live is no error: it gives an empty drawing at the same
// address, without the layer and the line added before.
TEST(VectorHandles, PreparingAgainStartsAFreshDrawingAndKeepsTheUsersFieldsFree)
{
    TestDrawing drawing;
    drawing.addActiveLayer();
    LineDescriptor l = line(point(0, 0), point(1, 1));
    ASSERT_EQ(drawing.add(VK_OBJECT_LINE, &l), VK_SUCCESS);

    // The user's fields may be written at any time without harming the drawing.
    SetRect(&drawing.get()->viewport, 0, 0, 640, 480);
    // The viewport and this flag belong to the user. Were they part of what the kernel checks, the
    // count read next would fail.
    drawing.get()->paintFlag = 1;
    EXPECT_EQ(drawing.info().objectCount, 1);

    ASSERT_EQ(vkInitHandle(drawing.get()), VK_SUCCESS);  // the old drawing is released
    VkxDrawingInfo info = drawing.info();
    EXPECT_EQ(info.objectCount, 0);
    EXPECT_EQ(info.layerCount, 0);
    EXPECT_EQ(vkInitHandle(nullptr), VK_ERR_BAD_HANDLE);
}

TEST(VectorHandles, ManyHandlesFromSeveralThreads)
{
    // Eight threads prepare, fill, read and free three handles of their own in each of 40 rounds,
    // so what the kernel keeps about its handles changes from several threads at once.
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, since the loop goes on changing t. The vector is
        // shared by reference without a lock: it has its full size before the first thread starts,
        // and each thread writes only its own element.
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < kRounds; ++round) {
                VectorHandle handles[3];
                for (VectorHandle& h : handles)
                    failures[t] += vkInitHandle(&h) != VK_SUCCESS;
                for (int i = 0; i < 3; ++i) {
                    LayerDescriptor layer{};
                    layer.size = sizeof layer;
                    layer.name[0] = '0';
                    VectorLayerRef ref{};
                    failures[t] += vkAddLayer(&handles[i], &layer, &ref, 0) != VK_SUCCESS;
                    failures[t] += vkSetActiveLayer(&handles[i], &ref) != VK_SUCCESS;
                    // Handle i gets i + 1 lines, so the three hold 1, 2 and 3 objects, and a call
                    // that reached a neighbour's drawing shows in the counts below.
                    for (int k = 0; k <= i; ++k) {
                        // The start point carries the thread and the round: thread 5 in round 12
                        // draws from (5, 12). Read back from object 0, it shows whether another
                        // thread's line, or one of an earlier round, has got in.
                        LineDescriptor l = line(point(t, round), point(k, i));
                        failures[t] += vkAddObject(&handles[i], nullptr, VK_OBJECT_LINE, &l,
                                                   nullptr) != VK_SUCCESS;
                    }
                }
                for (int i = 0; i < 3; ++i) {
                    VkxDrawingInfo info{};
                    failures[t] += vkxGetDrawingInfo(&handles[i], &info) != VK_SUCCESS;
                    failures[t] += info.objectCount != i + 1;
                    VkxObjectInfo first{};
                    failures[t] += vkxGetObject(&handles[i], 0, &first) != VK_SUCCESS;
                    failures[t] += first.points[0].x != t || first.points[0].y != round;
                }
                for (VectorHandle& h : handles)
                    failures[t] += vkFreeHandle(&h) != VK_SUCCESS;
                // Freed a moment ago, the first handle must be refused a second time, even while
                // other threads are preparing handles.
                failures[t] += vkFreeHandle(&handles[0]) != VK_ERR_BAD_HANDLE;
            }
        });
    }
    // Joined before the counts are read, since the threads write to them until they end.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}
