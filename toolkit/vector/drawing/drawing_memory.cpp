// The pool of the drawings' largest chunks, and the host's call that sizes it.
#include "toolkit/vkx/drawing_memory.h"

#include "kernels/vector_kernel.h"
#include "toolkit/vector/drawing/storage.h"

namespace vk {

ChunkPool& keptChunks()
{
    static ChunkPool* const pool = new ChunkPool;  // never destroyed: see storage.h
    return *pool;
}

void ChunkPool::release(const KeptChunk& kept)
{
#if defined(__linux__)
    if (kept.mapped) {
        munmap(kept.chunk, kArenaLargestChunk);
        return;
    }
#endif
    delete[] kept.chunk;
}

void ChunkPool::keepAtMost(size_t count)
{
    std::vector<KeptChunk> beyond;
    {
        std::lock_guard lock(mutex_);
        kept_.reserve(count);  // first, as it may throw: give() then never allocates
        most_ = count;
        while (kept_.size() > most_) {
            beyond.push_back(kept_.back());
            kept_.pop_back();
        }
        if (most_ == 0)
            std::vector<KeptChunk>().swap(kept_);
    }
    for (const KeptChunk& chunk : beyond)
        release(chunk);
}

KeptChunk ChunkPool::take()
{
    std::lock_guard lock(mutex_);
    if (kept_.empty())
        return {};
    const KeptChunk kept = kept_.back();
    kept_.pop_back();
    return kept;
}

bool ChunkPool::give(std::byte* chunk, bool mapped)
{
    std::lock_guard lock(mutex_);
    if (kept_.size() >= most_ || kept_.size() == kept_.capacity())
        return false;
    kept_.push_back(KeptChunk{chunk, mapped});  // within the room reserved: no allocation
    return true;
}

}  // namespace vk

extern "C" int32_t vkxKeepDrawingMemory(uint32_t megabytes)
{
    const size_t chunks = static_cast<size_t>(megabytes) * 1024 * 1024 / vk::kArenaLargestChunk;
    try {
        vk::keptChunks().keepAtMost(chunks);
    } catch (...) {
        return VK_ERR_NO_MEMORY;
    }
    return VK_SUCCESS;
}
