#include "node_heap.hpp"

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

void newSlab(Heap& h) {
  void* memory = std::aligned_alloc(kSlabSize, kSlabSize);
  if (!memory) throw std::bad_alloc();
  auto* s = new (memory) Slab{&h, h.slabs};
  h.slabs = s;
  h.bump = static_cast<char*>(memory) + sizeof(Slab);
  h.end = static_cast<char*>(memory) + kSlabSize;
}

// The owner's blocks of the class in the order: its own freed ones, those
// freed elsewhere, new ones.
void* take(Heap& h, std::size_t cls) {
  if (FreeBlock* b = h.local[cls]) {
    h.local[cls] = b->next;
    __builtin_prefetch(b->next, 1);
    return b;
  }
  if (h.remote[cls].load(std::memory_order_relaxed)) {
    FreeBlock* b = h.remote[cls].exchange(nullptr, std::memory_order_acquire);
    h.local[cls] = b->next;
    return b;
  }
  const std::size_t size = cls * kGrain;
  if (static_cast<std::size_t>(h.end - h.bump) < size) newSlab(h);
  void* p = h.bump;
  h.bump += size;
  return p;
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

void freeRemote(Heap* owner, FreeBlock* b, std::size_t cls) noexcept {
  std::atomic<FreeBlock*>& list = owner->remote[cls];
  FreeBlock* head = list.load(std::memory_order_relaxed);
  do {
    b->next = head;
  } while (!list.compare_exchange_weak(head, b, std::memory_order_release, std::memory_order_relaxed));
}

}  // namespace vellum::detail::heap
