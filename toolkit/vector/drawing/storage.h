// The drawing's storage: an arena that hands out contiguous blocks which never move, and a
// table that keeps each distinct value once. Both grow in large steps, so that adding an
// object costs no allocation of its own and a drawing of millions of objects needs no block
// as large as the whole (a 32-bit process seldom has one free).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vk {

// The arena's largest chunk (see below).
inline constexpr size_t kArenaLargestChunk = 2 * 1024 * 1024;

// The chunks of kArenaLargestChunk that freed drawings left for the drawings made after them, so
// that a process that reads one design after another (a batch worker) touches that memory
// once: a fresh chunk costs faults that the kernel fills with zeros, a sixth of reading a
// large design. It keeps none until the host asks (vkxKeepDrawingMemory). Safe from any thread.
struct KeptChunk {
    std::byte* chunk = nullptr;
    bool mapped = false;
};
class ChunkPool {
public:
    // Keeps at most `count` chunks from now on; those beyond are given back at once.
    void keepAtMost(size_t count);
    // A kept chunk, its memory as the last drawing left it; none when none is kept.
    KeptChunk take();
    // Keeps `chunk` when there is room for it; false when the caller must free it.
    bool give(std::byte* chunk, bool mapped);

    // Frees a chunk as the arena made it: unmapped, or deleted.
    static void release(const KeptChunk& kept);

private:
    std::mutex mutex_;
    std::vector<KeptChunk> kept_;
    size_t most_ = 0;
};
// The process's pool, alive until the process ends (drawings freed by static destructors
// still find it).
ChunkPool& keptChunks();

// Blocks of memory for values that live as long as the arena. A block comes from the chunk in
// use while it fits; chunks start small (a drawing of a few objects stays small) and double,
// at least to the block that needs a new one, up to kLargestChunk; a block beyond a sixteenth
// of that gets a chunk of its own, so that no more than a sixteenth of a large chunk is left
// unused at its end. Memory is not cleared.
//
// A chunk of kLargestChunk is mapped on a boundary of its size and, on Linux, offered to the
// kernel for one huge page: a large drawing's memory is then touched in a few dozen faults, not
// one for every 4 KB page (those faults took a sixth of a large conversion's time). Such
// chunks come from the pool of kept chunks first, and go back to it.
class Arena {
public:
    // Room for `count` values of T, suitably aligned; throws std::bad_alloc.
    template <class T>
    T* allocate(size_t count)
    {
        return static_cast<T*>(allocateBytes(count * sizeof(T), alignof(T)));
    }

    // Makes the block of `bytes` at `block`, the last one handed out, `larger` bytes long
    // where its chunk has the room; false, changing nothing, where it is not the last or has
    // no room.
    bool extendLast(void* block, size_t bytes, size_t larger)
    {
        auto* start = static_cast<std::byte*>(block);
        if (start + bytes != next_ || larger > static_cast<size_t>(end_ - start))
            return false;
        next_ = start + larger;
        return true;
    }

    // A copy of `value` in the arena.
    template <class T>
    T* copy(const T& value)
    {
        T* block = allocate<T>(1);
        std::memcpy(static_cast<void*>(block), &value, sizeof value);
        return block;
    }

private:
    static constexpr size_t kFirstChunk = 4 * 1024;
    static constexpr size_t kLargestChunk = kArenaLargestChunk;

    // Frees a chunk: one of kLargestChunk goes back to the pool of chunks kept for later
    // drawings while it has room; otherwise a mapped one is unmapped, any other deleted.
    struct ChunkDeleter {
        bool mapped = false;
        bool largest = false;
        void operator()(std::byte* chunk) const
        {
            if (largest && keptChunks().give(chunk, mapped))
                return;
            if (mapped)
                ChunkPool::release(KeptChunk{chunk, true});
            else
                delete[] chunk;
        }
    };
    using Chunk = std::unique_ptr<std::byte[], ChunkDeleter>;

    // Inline where the block fits the chunk in use, as nearly every one does.
    void* allocateBytes(size_t bytes, size_t align)
    {
        std::byte* start = alignedUp(next_, align);
        if (next_ == nullptr || start > end_ || bytes > static_cast<size_t>(end_ - start))
            return allocateInNewChunk(bytes, align);
        next_ = start + bytes;
        return start;
    }

    [[gnu::noinline]] void* allocateInNewChunk(size_t bytes, size_t align)
    {
        if (bytes + align > kLargestChunk / 16) {
            std::byte* own = newChunk(bytes + align);
            return alignedUp(own, align);
        }
        nextChunk_ = std::min(std::max(nextChunk_ * 2, bytes + align), kLargestChunk);
        next_ = newChunk(nextChunk_);
        end_ = next_ + nextChunk_;
        std::byte* start = alignedUp(next_, align);
        next_ = start + bytes;
        return start;
    }

    std::byte* newChunk(size_t bytes)
    {
        chunks_.reserve(chunks_.size() + 1);  // so that the push below cannot fail
        if (bytes == kLargestChunk) {
            if (const KeptChunk kept = keptChunks().take(); kept.chunk != nullptr) {
                chunks_.push_back(Chunk(kept.chunk, ChunkDeleter{kept.mapped, true}));
                return kept.chunk;
            }
            if (std::byte* mapped = mapLargestChunk()) {
                chunks_.push_back(Chunk(mapped, ChunkDeleter{true, true}));
                return mapped;
            }
            chunks_.push_back(Chunk(new std::byte[bytes], ChunkDeleter{false, true}));
        } else {
            chunks_.push_back(Chunk(new std::byte[bytes]));
        }
        return chunks_.back().get();
    }

    // kLargestChunk bytes on a boundary of kLargestChunk, advised for a huge page; null where
    // that cannot be had (the chunk then comes from the C++ allocator).
    static std::byte* mapLargestChunk()
    {
#if defined(__linux__)
        // Twice the size is mapped, then what lies before the boundary and after the chunk is
        // given back, so that only the chunk stays mapped.
        void* area = mmap(nullptr, 2 * kLargestChunk, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<std::byte*>(area);
        std::byte* chunk = alignedUp(start, kLargestChunk);
        if (chunk != start)
            munmap(start, static_cast<size_t>(chunk - start));
        std::byte* const chunkEnd = chunk + kLargestChunk;
        munmap(chunkEnd, static_cast<size_t>(start + 2 * kLargestChunk - chunkEnd));
        madvise(chunk, kLargestChunk, MADV_HUGEPAGE);  // advice only: its failure is harmless
        return chunk;
#else
        return nullptr;
#endif
    }

    static std::byte* alignedUp(std::byte* at, size_t align)
    {
        const auto address = reinterpret_cast<uintptr_t>(at);
        return at + ((align - address % align) % align);
    }

    std::vector<Chunk> chunks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    size_t nextChunk_ = kFirstChunk / 2;
};

// A sequence of plain records that only grows, kept in blocks of 4,096 that never move, taken
// from an arena (so that they share its large chunks): adding one copies no other, and finding
// one is a shift and a mask. The blocks live as long as the arena, which must outlive the
// sequence's use.
template <class T>
class Sequence {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t index) { return blocks_[index >> kBlockBits][index & kBlockMask]; }
    const T& operator[](size_t index) const
    {
        return blocks_[index >> kBlockBits][index & kBlockMask];
    }

    // Adds a copy of `value` at the end, in a new block from `arena` when the last is full;
    // throws std::bad_alloc, leaving the sequence as it was.
    void append(const T& value, Arena& arena)
    {
        if ((size_ >> kBlockBits) == blocks_.size()) {
            blocks_.reserve(blocks_.size() + 1);  // so that the push below cannot fail
            blocks_.push_back(arena.allocate<T>(kBlockMask + 1));
        }
        (*this)[size_] = value;
        ++size_;
    }

private:
    static constexpr size_t kBlockBits = 12;
    static constexpr size_t kBlockMask = (size_t{1} << kBlockBits) - 1;

    std::vector<T*> blocks_;
    size_t size_ = 0;
};

// Distinct values of a plain record, each kept once and known by its index; two values are
// the same when their bytes are. The last value found is tried first (a design's elements come
// in runs of one pen), then an open-addressed index whose slots hold the values themselves, so
// that finding one touches one place in memory, not two.
template <class T>
class ValueTable {
    static_assert(sizeof(T) % sizeof(uint32_t) == 0);

public:
    // The index of the value equal to `value`, added when there is none; throws std::bad_alloc.
    uint32_t add(const T& value)
    {
        if (!values_.empty() && same(values_[last_], value))
            return last_;
        if (2 * (values_.size() + 1) > slots_.size())
            grow();  // before anything changes, so that a failure changes nothing
        Slot& slot = slotOf(value);
        if (slot.number == 0) {
            values_.push_back(value);
            slot = Slot{value, static_cast<uint32_t>(values_.size())};
        }
        last_ = slot.number - 1;
        return last_;
    }

    const T& operator[](uint32_t index) const { return values_[index]; }

    // Starts bringing into the cache the slot where add(value) will look, so that the work
    // done meanwhile hides the wait: a table of thousands of values seldom stays cached
    // while a conversion streams through its memory.
    // The last value found needs no slot, and its hash is not worth taking.
    void prefetch(const T& value) const
    {
        if (!slots_.empty() && !same(values_[last_], value))
            __builtin_prefetch(&slots_[hashOf(value) & (slots_.size() - 1)]);
    }

private:
    struct Slot {
        T value;
        uint32_t number;  // index + 1 of `value`, 0 for an empty slot
    };

    static bool same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

    static uint32_t hashOf(const T& value)
    {
        uint32_t words[sizeof(T) / sizeof(uint32_t)];
        std::memcpy(words, &value, sizeof words);
        uint32_t hash = 0x9E3779B9u;
        for (uint32_t word : words)
            hash = (hash ^ word) * 0x85EBCA6Bu + 0xC2B2AE35u;
        return hash ^ (hash >> 16);
    }

    // The slot holding `value`, or the empty slot where it belongs.
    Slot& slotOf(const T& value)
    {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hashOf(value) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.number == 0 || same(slot.value, value))
                return slot;
        }
    }

    void grow()
    {
        std::vector<Slot> larger(std::max<size_t>(16, 2 * slots_.size()), Slot{});
        values_.reserve(larger.size() / 2);
        slots_.swap(larger);
        for (uint32_t index = 0; index < values_.size(); ++index)
            slotOf(values_[index]) = Slot{values_[index], index + 1};
    }

    std::vector<T> values_;
    std::vector<Slot> slots_;  // half empty at least
    uint32_t last_ = 0;
};

}  // namespace vk
