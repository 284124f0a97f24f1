#include "engine/arena.h"

#include <algorithm>
#include <cstdlib>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define HV_ARENA_ASAN 1
#else
#define HV_ARENA_ASAN 0
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace engine {

void ChunkFree::operator()(std::byte* p) const noexcept { std::free(p); }

namespace {
Chunk new_memory(std::size_t bytes, std::size_t align) {
    bytes = (bytes + align - 1) / align * align;  // aligned_alloc takes whole multiples
    auto* p = static_cast<std::byte*>(std::aligned_alloc(align, bytes));
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (bytes >= Arena::kLargeChunk) madvise(p, bytes, MADV_HUGEPAGE);  // advice only: failure is harmless
#endif
    return Chunk{std::unique_ptr<std::byte, ChunkFree>(p), bytes};
}
}  // namespace

Arena::~Arena() {
    // The chunks go back to the pool whole; their contents are dead.
    try {
        for (auto& c : chunks_) {
            ASAN_POISON_MEMORY_REGION(c.memory.get(), c.bytes);
            pool_->spare_.push_back(std::move(c));
        }
    } catch (...) {
        // The rest are freed with chunks_.
    }
}

void* Arena::allocate(std::size_t bytes) {
    bytes = round(bytes);
    void* p = reuse(bytes);
    if (!p) p = fresh(bytes);
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
    ++live_;
    return p;
}

void Arena::deallocate(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    --live_;
    bytes = round(bytes);
    ASAN_POISON_MEMORY_REGION(p, bytes);
#if !HV_ARENA_ASAN
    // Kept for the next block of its size, unless the arena's scene has
    // gone (then little more is made in it; the block goes with the rest).
    // Under AddressSanitizer never handed out again, so that a stale
    // pointer into it stays an error.
    if (retired_) return;
    auto it = std::find_if(free_.begin(), free_.end(), [bytes](const FreeList& f) { return f.bytes == bytes; });
    if (it == free_.end()) {
        // Kept small: a scene holds few sizes (objects and each component class).
        try {
            free_.push_back({bytes, nullptr});
        } catch (...) {
            return;  // the block is merely not reused
        }
        it = free_.end() - 1;
    }
    *static_cast<void**>(p) = it->head;
    it->head = p;
#endif
}

void* Arena::reuse(std::size_t bytes) {
    for (FreeList& f : free_)
        if (f.bytes == bytes && f.head) {
            void* p = f.head;
            f.head = *static_cast<void**>(p);
            return p;
        }
    return nullptr;
}

void* Arena::fresh(std::size_t bytes) {
    if (bytes > kSmallChunk / 4) {
        // A rare large block (a long list): memory of its own.
        large_.push_back(new_memory(bytes, kAlign));
        return large_.back().memory.get();
    }
    if (static_cast<std::size_t>(end_ - next_) < bytes) new_chunk();
    void* p = next_;
    next_ += bytes;
    return p;
}

void Arena::new_chunk() {
    if (!pool_->spare_.empty()) {
        chunks_.push_back(std::move(pool_->spare_.back()));
        pool_->spare_.pop_back();
    } else {
        const bool small = chunks_.size() < kSmallChunks;
        chunks_.push_back(small ? new_memory(kSmallChunk, kAlign) : new_memory(kLargeChunk, kLargeChunk));
        ASAN_POISON_MEMORY_REGION(chunks_.back().memory.get(), chunks_.back().bytes);
    }
    next_ = chunks_.back().memory.get();
    end_ = next_ + chunks_.back().bytes;
}

}  // namespace engine
