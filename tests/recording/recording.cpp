// The call log, the ledger, the in-memory files and the fixture of the recording kernels.
#include "tests/recording/recording.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/c_runtime.h"
#include "tests/recording/state.h"

namespace recording {
namespace detail {

State& state()
{
    // One instance is built on first use and shared by all the recording kernels; reset assigns
    // over it, so references to the object itself stay good.
    static State instance;
    return instance;
}

Call& logCall(const char* name, std::initializer_list<uintptr_t> args)
{
    State& s = state();
    // The count is raised before injected looks at it, so each kernel call must log itself first.
    ++s.callCounts[name];
    s.calls.push_back(Call{name, args, {}, {}, {}, false, 0});
    // The reference points into a vector and may dangle once another call is logged, so the caller
    // has to finish with it before then.
    return s.calls.back();
}

std::optional<int32_t> injected(const std::string& name)
{
    State& s = state();
    auto failure = s.failures.find(name);
    if (failure == s.failures.end())
        return std::nullopt;
    // An nth of 0 fails every call of that name; 2 fails the second alone, and the third succeeds
    // again.
    if (failure->second.nth != 0 && failure->second.nth != s.callCounts[name])
        return std::nullopt;
    return failure->second.code;
}

void fault(std::string text)
{
    state().faults.push_back(std::move(text));
}

void* allocate(size_t size, Tag tag)
{
    // A request for 0 bytes still takes one, so it gets a real address of its own, while the
    // ledger keeps the size asked for.
    void* block = std::malloc(size == 0 ? 1 : size);
    state().blocks[block] = Block{block, size, tag};
    return block;
}

static const char* tagName(Tag tag)
{
    switch (tag) {
    case Tag::Kernel: return "ikAlloc";
    case Tag::CRuntime: return "crtMalloc";
    case Tag::BitmapStorage: return "ikAllocBitmap";
    case Tag::DeviceContext: return "ikCreateDC";
    }
    return "?";
}

void release(const void* block, Tag tag, const char* who)
{
    // Both faults return without freeing. A block given to the wrong release function therefore
    // stays in the ledger and is reported as a leak as well.
    State& s = state();
    auto found = s.blocks.find(block);
    std::ostringstream text;
    if (found == s.blocks.end()) {
        text << who << " of a block that is not live (double free or unknown): " << block;
        fault(text.str());
        return;
    }
    if (found->second.tag != tag) {
        text << who << " of a block from " << tagName(found->second.tag) << ": " << block;
        fault(text.str());
        return;
    }
    s.blocks.erase(found);
    std::free(const_cast<void*>(block));
}

}  // namespace detail

using namespace detail;

void reset()
{
    // Blocks left over from a test are freed before the ledger naming them is replaced. The new
    // state also drops the log, the open files and the injected failures.
    State& s = state();
    for (auto& [address, block] : s.blocks)
        std::free(const_cast<void*>(address));
    s = State{};
}

const std::vector<Call>& calls()
{
    return state().calls;
}

std::vector<const Call*> callsNamed(const std::string& name)
{
    // The pointers lead into the log itself, so they hold only until the next logged call or
    // reset.
    std::vector<const Call*> found;
    for (const Call& call : state().calls)
        if (call.name == name)
            found.push_back(&call);
    return found;
}

size_t countOf(const std::string& name)
{
    return callsNamed(name).size();
}

std::vector<std::string> callNames(std::initializer_list<std::string> only)
{
    std::vector<std::string> names;
    // An empty list means every call; the names keep the order of the calls, repeats included.
    for (const Call& call : state().calls)
        if (only.size() == 0 || std::find(only.begin(), only.end(), call.name) != only.end())
            names.push_back(call.name);
    return names;
}

std::vector<Block> liveBlocks()
{
    std::vector<Block> live;
    for (const auto& [address, block] : state().blocks)
        live.push_back(block);
    return live;
}

size_t liveCount(Tag tag)
{
    const auto live = liveBlocks();
    return static_cast<size_t>(
        std::count_if(live.begin(), live.end(), [tag](const Block& b) { return b.tag == tag; }));
}

const std::vector<std::string>& faults()
{
    return state().faults;
}

void addFile(const std::string& name, Bytes bytes)
{
    // A second file of the same name replaces the first.
    state().namedFiles[name] = std::move(bytes);
}

int32_t openBytes(Bytes bytes)
{
    State& s = state();
    const int32_t handle = s.nextFile++;
    // The false keeps this file out of openedFileCount, so a test may leave it open without
    // expectClean complaining.
    s.files[handle] = MemoryFile{std::move(bytes), 0, false};
    return handle;
}

int32_t filePosition(int32_t file)
{
    auto found = state().files.find(file);
    return found == state().files.end() ? -1 : static_cast<int32_t>(found->second.position);
}

size_t openedFileCount()
{
    size_t count = 0;
    for (const auto& [handle, file] : state().files)
        count += file.fromOpen ? 1 : 0;
    return count;
}

void failAlloc(int nth)
{
    state().allocFailure = nth;
}

void failCrtMalloc(int nth)
{
    state().crtFailure = nth;
}

void failCall(const std::string& name, int32_t code, int nth)
{
    // Each name holds one failure, and a new one replaces it. The nth counts from the last reset,
    // not from this call, so calls already made are included.
    state().failures[name] = Failure{code, nth};
}

void setFitSize(int32_t width, int32_t height)
{
    state().fitSize = std::make_pair(width, height);
}

void setRotation(const VectorRotation& rotation)
{
    state().rotation = rotation;
}

bool initHeaderIntact(const Bytes& descriptor)
{
    if (descriptor.size() < 32)
        return false;
    // Only bytes 8 to 31 must still hold the initial pattern; the first eight are free to change.
    for (size_t i = 8; i < 32; ++i)
        if (descriptor[i] != initPattern(i))
            return false;
    return true;
}

Bytes rowPattern(int32_t row, size_t count)
{
    // Row 258 gives 2, 1, 0, 0 and then 2 for every further byte. Below four bytes the number is
    // cut short, and rowNumberOf needs all four.
    Bytes bytes(count, static_cast<uint8_t>(row));
    for (size_t i = 0; i < 4 && i < count; ++i)
        bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(row) >> (8 * i));
    return bytes;
}

int32_t rowNumberOf(const uint8_t* rowBytes)
{
    // The top byte is made unsigned before the shift, so a row of -1, stored as four 0xFF bytes,
    // comes back as -1.
    return static_cast<int32_t>(rowBytes[0] | (rowBytes[1] << 8) | (rowBytes[2] << 16) |
                                (static_cast<uint32_t>(rowBytes[3]) << 24));
}

void expectClean(const std::string& when)
{
    const std::string suffix = when.empty() ? "" : " (" + when + ")";
    // ADD_FAILURE does not stop the test, so leaks, open files and faults are all reported in one
    // run.
    for (const Block& block : liveBlocks())
        ADD_FAILURE() << "leaked block of " << block.size << " bytes from "
                      << detail::tagName(block.tag) << suffix;
    if (openedFileCount() != 0)
        ADD_FAILURE() << openedFileCount() << " file(s) opened with ikOpen not closed" << suffix;
    for (const std::string& text : faults())
        ADD_FAILURE() << text << suffix;
}

void RecordingTest::SetUp()
{
    reset();
}

void RecordingTest::TearDown()
{
    // The check has to come before reset, which frees the blocks and clears the faults it looks
    // at.
    expectClean();
    reset();
}

}  // namespace recording

// The C runtime allocator seam: counted and failable like ikAlloc, with a tag of its own.
extern "C" void* crtMalloc(size_t size)
{
    using namespace recording::detail;
    recording::Call& call = logCall("crtMalloc", {size});
    State& s = state();
    // This counter is separate from that of ikAlloc, so failCrtMalloc and failAlloc do not disturb
    // each other.
    if (++s.crtCount == s.crtFailure)
        return nullptr;
    void* block = allocate(size, recording::Tag::CRuntime);
    call.result = reinterpret_cast<intptr_t>(block);
    return block;
}

extern "C" void crtFree(void* block)
{
    using namespace recording::detail;
    logCall("crtFree", {word(block)});
    // Freeing null is logged but is no fault, as with free in C; ikFree does record one.
    if (block != nullptr)
        release(block, recording::Tag::CRuntime, "crtFree");
}
