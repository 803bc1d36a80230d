#pragma once
// The storage of nodes and small element buffers.
//
// A renderer's time goes to loading nodes, so the nodes of one document should
// lie together in the order in which they were made, whatever else the
// program has done to the heap.  Each thread carves its small blocks from
// slabs of its own, one after the other, and reuses the blocks it frees
// itself first, without atomics.  A block freed on another thread goes onto
// a list of its slab's owner that any thread may push to and only the owner
// takes, whole, with one exchange, so no block is ever taken twice.  A
// thread's heap outlives the thread: when it ends, the heap waits, with its
// slabs and lists, for the next thread to take it over, so a block freed
// late still has a heap to return to.  Slabs go back to the system only when
// the process ends; the freed blocks of each size are reused.
//
// Under AddressSanitizer every block comes from the global allocator, so that
// a use after free is still reported.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace vellum::detail::heap {

// Blocks of up to kMaxSmall bytes, in steps of kGrain.
inline constexpr std::size_t kGrain = 8;
inline constexpr std::size_t kMaxSmall = 256;
inline constexpr std::size_t kClasses = kMaxSmall / kGrain + 1;
inline constexpr std::size_t kSlabSize = std::size_t{1} << 16;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kOwnSlabs = false;
#else
inline constexpr bool kOwnSlabs = true;
#endif

struct FreeBlock {
  FreeBlock* next;
};

struct Heap {
  FreeBlock* local[kClasses] = {};                  // freed by the owner
  std::atomic<FreeBlock*> remote[kClasses] = {};    // freed by other threads
  char* bump = nullptr;                             // the unused rest of the newest slab
  char* end = nullptr;
  struct Slab* slabs = nullptr;
  Heap* nextSpare = nullptr;
};

// The start of every slab, which is aligned to its size.
struct alignas(64) Slab {
  Heap* owner;
  Slab* next;
};

extern thread_local Heap* current __attribute__((tls_model("initial-exec")));

void* allocateSlow(std::size_t cls);
void freeRemote(Heap* owner, FreeBlock* b, std::size_t cls) noexcept;

constexpr std::size_t classOf(std::size_t bytes) noexcept { return (bytes + kGrain - 1) / kGrain; }

// A block of `bytes` bytes, aligned to 8; released with release(p, bytes).
inline void* allocate(std::size_t bytes) {
  if constexpr (kOwnSlabs) {
    if (bytes <= kMaxSmall) {
      const std::size_t cls = classOf(bytes);
      if (Heap* h = current) [[likely]] {
        if (FreeBlock* b = h->local[cls]) {
          // The list runs through freed memory, most of it long out of the
          // caches: ask now for the block that the next call takes.
          h->local[cls] = b->next;
          __builtin_prefetch(b->next, 1);
          return b;
        }
        const std::size_t size = cls * kGrain;
        if (static_cast<std::size_t>(h->end - h->bump) >= size) {
          void* p = h->bump;
          h->bump += size;
          return p;
        }
      }
      return allocateSlow(cls);
    }
  }
  return ::operator new(bytes);
}

inline void release(void* p, std::size_t bytes) noexcept {
  if constexpr (kOwnSlabs) {
    if (bytes <= kMaxSmall) {
      const std::size_t cls = classOf(bytes);
      const auto* slab = reinterpret_cast<const Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabSize - 1));
      auto* b = static_cast<FreeBlock*>(p);
      if (slab->owner == current) {
        b->next = slab->owner->local[cls];
        slab->owner->local[cls] = b;
      } else {
        freeRemote(slab->owner, b, cls);
      }
      return;
    }
  }
  ::operator delete(p, bytes);
}

}  // namespace vellum::detail::heap
