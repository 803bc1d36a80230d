#include "runtime/byte_array.hpp"

#include <cstdlib>
#include <new>

namespace rt {

namespace detail {
thread_local constinit FreeLists freeLists{nullptr, kNoClass, {}, {}, 0};
// Never taken: its class is kNoClass, and it fills the slot, so that no
// release puts a block there.
constinit ByteArrayHeader kRetiredSpare{{0}, 0, 0, 0, ~std::uint32_t{0}};
}  // namespace detail

namespace {

using detail::freeLists;

#if RT_BYTE_ARRAY_CACHE
// Gives the thread's spare blocks back to the C library as the thread ends.
struct Drain {
  ~Drain() {
    if (freeLists.spare != &detail::kRetiredSpare) std::free(freeLists.spare);
    freeLists.spare = &detail::kRetiredSpare;
    freeLists.spareClass = detail::kNoClass;
    for (std::size_t c = 0; c < detail::kClasses; ++c) {
      for (ByteArrayHeader* h = freeLists.head[c]; h != nullptr;) {
        ByteArrayHeader* next = detail::nextFree(h);
        std::free(h);
        h = next;
      }
      freeLists.head[c] = nullptr;
      freeLists.count[c] = detail::kRetiredCount;
    }
  }
};
thread_local Drain drain;
#endif

ByteArrayHeader* fresh(std::size_t capacity) {
  // Round the block up to 16 bytes so that aligned_alloc accepts its size.
  std::size_t total = (sizeof(ByteArrayHeader) + capacity + 15) & ~std::size_t{15};
  if (total < capacity) throw std::bad_alloc();
  void* p = std::aligned_alloc(16, total);
  if (!p) throw std::bad_alloc();
  return static_cast<ByteArrayHeader*>(p);
}

}  // namespace

namespace detail {

MutableByteArray allocateFresh(std::size_t bytes, std::uint32_t flags) {
  std::size_t capacity = bytes;
  std::uint32_t c = 0;
#if RT_BYTE_ARRAY_CACHE
  if (bytes <= kLargestCached) {
    // A small block, made in its class's size so that it can be reused.
    (void)&drain;  // registers the thread's drain on first use
    c = static_cast<std::uint32_t>(sizeClass(bytes));
    capacity = classCapacity(c);
    flags |= kSizeClass;
  }
#endif
  ByteArrayHeader* h = fresh(capacity);
  ++freeLists.handedOut;
  return MutableByteArray(::new (h) ByteArrayHeader{{1}, bytes, capacity, flags, c});
}

void freeByteArray(ByteArrayHeader* h) noexcept {
  h->~ByteArrayHeader();
  std::free(h);
}

}  // namespace detail

std::uint64_t byteArraysAllocatedOnThisThread() noexcept { return freeLists.handedOut; }

}  // namespace rt
