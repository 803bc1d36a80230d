#include "node_heap.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>

namespace vellum::detail::heap {

thread_local Heap* current __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

// The heaps of threads that have ended, waiting for new threads.
constinit std::mutex spareLock;
constinit Heap* spares = nullptr;

// Set once this thread's heap has been handed back: what the thread still
// allocates while it ends goes through a spare heap under the lock.
thread_local bool ending = false;

Heap* takeSpareLocked() {
  if (Heap* h = spares) {
    spares = h->nextSpare;
    h->nextSpare = nullptr;
    return h;
  }
  return new Heap;
}

void putSpareLocked(Heap* h) noexcept {
  h->nextSpare = spares;
  spares = h;
}

struct HandBack {
  HandBack() = default;
  HandBack(const HandBack&) = delete;
  ~HandBack() {
    ending = true;
    Heap* h = current;
    current = nullptr;  // from now on every block this thread frees goes to its owner's remote list
    std::lock_guard lock(spareLock);
    putSpareLocked(h);
  }
};

void startCarving(Heap& h, Slab& s) noexcept {
  h.carving = &s;
  h.bump = reinterpret_cast<char*>(&s) + sizeof(Slab);
  h.end = reinterpret_cast<char*>(&s) + kSlabSize;
}

// A heap's first slabs are taken one at a time, so that a thread that makes
// a few small documents holds little memory.  Later ones come from regions
// of 2 MB that the kernel may back with one huge page: a walk over a large
// document then needs one TLB entry per 2 MB instead of one per 4 KB page,
// which took 13-43% off the time of rendering a large table.
constexpr std::size_t kRegionSize = std::size_t{1} << 21;
constexpr std::uint32_t kSingleSlabs = 16;

char* newRegion() {
  void* memory = std::aligned_alloc(kRegionSize, kRegionSize);
  if (!memory) throw std::bad_alloc();
  madvise(memory, kRegionSize, MADV_HUGEPAGE);  // advice: without it the region still serves
  return static_cast<char*>(memory);
}

void newSlab(Heap& h) {
  if (h.slabsMade < kSingleSlabs) {
    void* memory = std::aligned_alloc(kSlabSize, kSlabSize);
    if (!memory) throw std::bad_alloc();
    ++h.slabsMade;
    startCarving(h, *new (memory) Slab{&h});
    return;
  }
  if (h.regionNext == h.regionEnd) {
    h.regionNext = newRegion();
    h.regionEnd = h.regionNext + kRegionSize;
  }
  void* memory = h.regionNext;
  h.regionNext += kSlabSize;
  startCarving(h, *new (memory) Slab{&h});
}

// The blocks that other threads gave back, each to its slab.
void takeBackRemote(Heap& h) noexcept {
  for (std::size_t cls = 0; cls < kClasses; ++cls) {
    if (!h.remote[cls].load(std::memory_order_relaxed)) continue;
    FreeBlock* b = h.remote[cls].exchange(nullptr, std::memory_order_acquire);
    while (b) {
      FreeBlock* next = b->next;
      releaseOwned(h, slabOf(b), b, cls);
      b = next;
    }
  }
}

// The owner's blocks of the class in the order: its own freed ones, those
// freed elsewhere, the rest of the slab being carved, emptied slabs, new ones.
void* take(Heap& h, std::size_t cls) {
  if (FreeBlock* b = takeFreed(h, cls)) return b;
  takeBackRemote(h);
  if (FreeBlock* b = takeFreed(h, cls)) return b;
  if (!fitsCarving(h, cls)) {
    // What is left of the slab being carved comes back when all its blocks do.
    if (Slab* s = h.empty) {
      h.empty = s->nextEmpty;
      startCarving(h, *s);
    } else {
      newSlab(h);
    }
  }
  return carve(h, cls);
}

}  // namespace

void* allocateSlow(std::size_t cls) {
  if (Heap* h = current) return take(*h, cls);
  if (ending) {
    std::lock_guard lock(spareLock);
    Heap* h = takeSpareLocked();
    void* p = take(*h, cls);
    putSpareLocked(h);
    return p;
  }
  {
    std::lock_guard lock(spareLock);
    current = takeSpareLocked();
  }
  thread_local HandBack handBack;  // hands the heap back when the thread ends
  return take(*current, cls);
}

void slabEmptied(Heap& h, Slab& s) noexcept {
  for (std::size_t cls = 0; cls < kClasses; ++cls) {
    if (s.free[cls]) {
      unlinkAvail(h, s, cls);
      s.free[cls] = nullptr;
    }
  }
  if (&s == h.carving) {
    startCarving(h, s);
  } else {
    s.nextEmpty = h.empty;
    h.empty = &s;
  }
}

void freeRemote(Heap* owner, FreeBlock* b, std::size_t cls) noexcept {
  std::atomic<FreeBlock*>& list = owner->remote[cls];
  FreeBlock* head = list.load(std::memory_order_relaxed);
  do {
    b->next = head;
  } while (!list.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

}  // namespace vellum::detail::heap
