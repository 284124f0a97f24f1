#pragma once
// A scene's memory: its objects, their components and their component lists
// come from one arena, handed out in address order from large chunks, so that
// building a scene costs no trip to the general allocator per object and the
// passes over a scene walk memory front to back.
//
// Something destroyed while its scene lives gives its block back for the next
// thing of the same size made in that scene (copies made at run time reuse
// the places of those gone).  The chunks are released together once the
// arena is retired (its scene has gone) and nothing made in it is left; see
// World for how kept objects hold theirs.
//
// Under AddressSanitizer the arena stays in use, but whatever is not handed
// out (the rest of a chunk, blocks given back, spare chunks) is poisoned, and
// blocks given back are never handed out again while the arena lives, so a
// pointer kept to a destroyed object is reported when it is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {

class Arena;

// Spare chunks passed from an arena that goes to the next one made, so a
// scene loaded over another reuses its memory instead of asking the system
// for it anew.  Whatever the next scene does not take is let go with trim().
// A chunk's memory, from std::aligned_alloc.
struct ChunkFree {
    void operator()(std::byte* p) const noexcept;
};
struct Chunk {
    std::unique_ptr<std::byte, ChunkFree> memory;
    std::size_t bytes = 0;
};

class ChunkPool {
public:
    ChunkPool() = default;
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;
    void trim() { spare_.clear(); }

private:
    friend class Arena;
    std::vector<Chunk> spare_;
};

class Arena {
public:
    static constexpr std::size_t kAlign = 16;
    // The first chunks of an arena are small (most scenes are); once it
    // holds kSmallChunks of them, it takes large ones, which the system can
    // back with large pages, so that walking a big scene misses little in
    // the address translation.
    static constexpr std::size_t kSmallChunk = 64 * 1024;
    static constexpr std::size_t kSmallChunks = 32;
    static constexpr std::size_t kLargeChunk = 2 * 1024 * 1024;

    explicit Arena(ChunkPool& pool) : pool_(&pool) {}
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();

    // `bytes` rounded up to kAlign; aligned to kAlign.
    void* allocate(std::size_t bytes);
    void deallocate(void* p, std::size_t bytes) noexcept;

    // Makes a T in the arena; it is ended with p->~T() and given back with
    // deallocate(p, sizeof(T)) (objects and components know their arena).
    template <class T, class... Args>
    T* make(Args&&... args);

    // Blocks handed out and not given back.
    std::size_t live() const { return live_; }
    // Its scene has gone: it is released once nothing made in it is left,
    // and blocks given back are no longer reused.
    bool retired() const { return retired_; }
    void retire() { retired_ = true; }

private:
    static constexpr std::size_t round(std::size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
    void* fresh(std::size_t bytes);
    void* reuse(std::size_t bytes);
    void new_chunk();

    struct FreeList {
        std::size_t bytes;
        void* head;  // each free block starts with the next one's address
    };

    ChunkPool* pool_;
    std::vector<Chunk> chunks_;
    std::vector<Chunk> large_;  // blocks bigger than a small chunk's quarter, one each
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::vector<FreeList> free_;
    std::size_t live_ = 0;
    bool retired_ = false;
};

template <class T, class... Args>
T* Arena::make(Args&&... args) {
    static_assert(alignof(T) <= kAlign, "over-aligned types do not fit the arena");
    void* p = allocate(sizeof(T));
    try {
        return ::new (p) T(std::forward<Args>(args)...);
    } catch (...) {
        deallocate(p, sizeof(T));
        throw;
    }
}

// For containers whose buffers belong to an arena.
template <class T>
class ArenaAllocator {
public:
    using value_type = T;
    explicit ArenaAllocator(Arena& a) noexcept : arena_(&a) {}
    template <class U>
    ArenaAllocator(const ArenaAllocator<U>& o) noexcept : arena_(o.arena()) {}
    T* allocate(std::size_t n) { return static_cast<T*>(arena_->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { arena_->deallocate(p, n * sizeof(T)); }
    Arena* arena() const { return arena_; }
    template <class U>
    bool operator==(const ArenaAllocator<U>& o) const noexcept {
        return arena_ == o.arena();
    }

private:
    Arena* arena_;
};

}  // namespace engine
