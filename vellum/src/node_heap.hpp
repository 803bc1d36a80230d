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

struct Slab;

struct Heap {
  Slab* avail[kClasses] = {};                       // slabs holding freed blocks of the class, last freed into first
  std::atomic<FreeBlock*> remote[kClasses] = {};    // freed by other threads
  char* bump = nullptr;                             // the unused rest of the slab being carved
  char* end = nullptr;
  Slab* carving = nullptr;
  Slab* empty = nullptr;                            // slabs whose every block came back
  Heap* nextSpare = nullptr;
  std::uint32_t slabsMade = 0;
  char* regionNext = nullptr;                       // the slabs not yet used of the region being cut
  char* regionEnd = nullptr;
};

// The start of every slab, which is aligned to its size.  Freed blocks stay
// with their slab, so a slab whose blocks have all come back is carved again
// from its start, in order, instead of through a list in the order of the
// frees that would send each allocation to memory out of the caches.
struct alignas(64) Slab {
  Heap* owner;
  Slab* nextEmpty = nullptr;
  std::uint32_t live = 0;                           // blocks given out and not yet back with the owner
  FreeBlock* free[kClasses] = {};
  // The links of the owner's avail lists; a slab is on the list of a class
  // exactly while it holds freed blocks of that class.
  Slab* prevAvail[kClasses] = {};
  Slab* nextAvail[kClasses] = {};
};

extern thread_local Heap* current __attribute__((tls_model("initial-exec")));

void* allocateSlow(std::size_t cls);
void freeRemote(Heap* owner, FreeBlock* b, std::size_t cls) noexcept;
void slabEmptied(Heap& h, Slab& s) noexcept;

// Never class 0: a block of no bytes still needs room for the free list.
constexpr std::size_t classOf(std::size_t bytes) noexcept { return bytes ? (bytes + kGrain - 1) / kGrain : 1; }

inline Slab& slabOf(const void* p) noexcept {
  return *reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabSize - 1));
}

inline void unlinkAvail(Heap& h, Slab& s, std::size_t cls) noexcept {
  Slab* prev = s.prevAvail[cls];
  Slab* next = s.nextAvail[cls];
  if (prev) prev->nextAvail[cls] = next; else h.avail[cls] = next;
  if (next) next->prevAvail[cls] = prev;
}

// A freed block of the class from the first slab that holds one.
inline FreeBlock* takeFreed(Heap& h, std::size_t cls) noexcept {
  Slab* s = h.avail[cls];
  if (!s) return nullptr;
  FreeBlock* b = s->free[cls];
  FreeBlock* next = b->next;
  s->free[cls] = next;
  ++s->live;
  if (next) {
    // Freed blocks are out of the caches: ask now for the one the next call takes.
    __builtin_prefetch(next, 1);
  } else {
    h.avail[cls] = s->nextAvail[cls];
    if (Slab* n = s->nextAvail[cls]) n->prevAvail[cls] = nullptr;
  }
  return b;
}

inline bool fitsCarving(const Heap& h, std::size_t cls) noexcept {
  return static_cast<std::size_t>(h.end - h.bump) >= cls * kGrain;
}

// The next block of the class from the slab being carved, which has room for it.
inline void* carve(Heap& h, std::size_t cls) noexcept {
  void* p = h.bump;
  h.bump += cls * kGrain;
  ++h.carving->live;
  return p;
}

// A block back with its owner, on the owner's thread.  Its slab goes to the
// front of the class's list, so the block freed last is given out first, as
// near as may be to the blocks being made now.
inline void releaseOwned(Heap& h, Slab& s, FreeBlock* b, std::size_t cls) noexcept {
  if (h.avail[cls] != &s) {
    if (s.free[cls]) unlinkAvail(h, s, cls);
    s.prevAvail[cls] = nullptr;
    s.nextAvail[cls] = h.avail[cls];
    if (h.avail[cls]) h.avail[cls]->prevAvail[cls] = &s;
    h.avail[cls] = &s;
  }
  b->next = s.free[cls];
  s.free[cls] = b;
  if (--s.live == 0) slabEmptied(h, s);
}

// A block of `bytes` bytes, aligned to 8; released with release(p, bytes).
inline void* allocate(std::size_t bytes) {
  if constexpr (kOwnSlabs) {
    if (bytes <= kMaxSmall) {
      const std::size_t cls = classOf(bytes);
      if (Heap* h = current) [[likely]] {
        if (FreeBlock* b = takeFreed(*h, cls)) return b;
        if (fitsCarving(*h, cls)) return carve(*h, cls);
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
      Slab& slab = slabOf(p);
      auto* b = static_cast<FreeBlock*>(p);
      if (slab.owner == current) {
        releaseOwned(*slab.owner, slab, b, cls);
      } else {
        freeRemote(slab.owner, b, cls);
      }
      return;
    }
  }
  ::operator delete(p, bytes);
}

}  // namespace vellum::detail::heap
