#include "runtime/byte_array.hpp"

#include <cassert>
#include <cstdlib>
#include <new>

// Small blocks come from per-thread free lists, one list per 16-byte size
// class.  A block freed on another thread simply joins that thread's lists:
// every block is one malloc'd chunk, so whichever thread finally gives it back
// to the C library may do so.  Under AddressSanitizer the lists are bypassed
// so that every free reaches the sanitizer and a use after free is caught.
#if defined(__SANITIZE_ADDRESS__)
#define RT_BYTE_ARRAY_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RT_BYTE_ARRAY_CACHE 0
#endif
#endif
#ifndef RT_BYTE_ARRAY_CACHE
#define RT_BYTE_ARRAY_CACHE 1
#endif

namespace rt {

namespace {

constexpr std::size_t kClassBytes = 16;
constexpr std::size_t kClasses = 16;                        // capacities 16 .. 256 bytes
constexpr std::size_t kLargestCached = kClassBytes * kClasses;
constexpr std::uint32_t kListLimit = 64;                    // blocks kept per class

// A block of a size class: its capacity is exactly the class's bytes.
constexpr std::uint32_t kSizeClass = 1u << 8;

// Trivially destructible, so that it stays usable while other thread-local
// objects are destroyed; `retired` turns the lists off once the thread's
// drain has run.
struct FreeLists {
  ByteArrayHeader* head[kClasses];
  std::uint32_t count[kClasses];
  bool retired;
};

#define RT_TLS thread_local __attribute__((tls_model("initial-exec")))

RT_TLS constinit std::uint64_t handedOut = 0;

#if RT_BYTE_ARRAY_CACHE
RT_TLS constinit FreeLists lists{};

// The next block of a free list is kept where its refs count was.
inline ByteArrayHeader*& nextOf(ByteArrayHeader* h) noexcept {
  return *reinterpret_cast<ByteArrayHeader**>(static_cast<void*>(h));
}

struct Drain {
  ~Drain() {
    lists.retired = true;
    for (std::size_t c = 0; c < kClasses; ++c) {
      for (ByteArrayHeader* h = lists.head[c]; h != nullptr;) {
        ByteArrayHeader* next = nextOf(h);
        std::free(h);
        h = next;
      }
      lists.head[c] = nullptr;
      lists.count[c] = 0;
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

[[gnu::always_inline]] inline MutableByteArray allocate(std::size_t bytes, std::uint32_t flags) {
  ++handedOut;
#if RT_BYTE_ARRAY_CACHE
  if (bytes <= kLargestCached) {
    std::size_t c = bytes == 0 ? 0 : (bytes - 1) / kClassBytes;
    std::size_t capacity = (c + 1) * kClassBytes;
    ByteArrayHeader* h = lists.head[c];
    if (h != nullptr) {
      lists.head[c] = nextOf(h);
      --lists.count[c];
    } else {
      // Touching the thread-local destructor registers it on first use.
      (void)&drain;
      h = fresh(capacity);
    }
    return MutableByteArray(::new (h) ByteArrayHeader{{1}, bytes, capacity, flags | kSizeClass, 0});
  }
#endif
  ByteArrayHeader* h = fresh(bytes);
  return MutableByteArray(::new (h) ByteArrayHeader{{1}, bytes, bytes, flags, 0});
}

}  // namespace

MutableByteArray allocateByteArray(std::size_t bytes) { return allocate(bytes, 0); }

MutableByteArray allocatePinnedByteArray(std::size_t bytes) {
  return allocate(bytes, ByteArrayHeader::kPinned);
}

std::uint64_t byteArraysAllocatedOnThisThread() noexcept { return handedOut; }

void MutableByteArray::shrink(std::size_t bytes) noexcept {
  assert(h_ && bytes <= h_->size);
  h_->size = bytes;
}

namespace detail {
void freeByteArray(ByteArrayHeader* h) noexcept {
#if RT_BYTE_ARRAY_CACHE
  if ((h->flags & kSizeClass) && !lists.retired) {
    std::size_t c = h->capacity / kClassBytes - 1;
    if (lists.count[c] < kListLimit) {
      h->~ByteArrayHeader();
      nextOf(h) = lists.head[c];
      lists.head[c] = h;
      ++lists.count[c];
      return;
    }
  }
#endif
  h->~ByteArrayHeader();
  std::free(h);
}
}  // namespace detail

}  // namespace rt
