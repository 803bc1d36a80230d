#pragma once
// Byte arrays of the runtime heap.
//
// A byte array is one block: a small header followed by its bytes, which start
// 16-byte aligned and never move (every array is pinned; the pinned allocation
// is kept apart only because callers ask for it by name).  Storage is shared by
// reference counting, which stands in for the collector: a MutableByteArray is
// the one owner while it is filled, freeze() hands the block to an immutable
// ByteArray without copying, and copies of a ByteArray share the block.
//
//   rt::MutableByteArray m = rt::allocateByteArray(16);
//   std::memcpy(m.data(), src, 16);
//   m.shrink(8);                       // in place; the first 8 bytes kept
//   rt::ByteArray a = std::move(m).freeze();
//
// A block whose header is marked immortal (a constant built at compile time)
// is never counted nor freed.  Small blocks are reused from per-thread caches
// (below), so a fresh small array costs a few nanoseconds; the capacity of a
// block may exceed the bytes asked for.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "runtime/export.hpp"

namespace rt {

struct ByteArrayHeader {
  static constexpr std::uint32_t kPinned = 1;
  static constexpr std::uint32_t kImmortal = 2;

  std::atomic<std::uint64_t> refs;
  std::uint64_t size;      // bytes in use
  std::uint64_t capacity;  // bytes allocated after the header
  std::uint32_t flags;     // the bits above 0xff are the allocator's
  std::uint32_t reserved;  // the allocator's

  std::byte* data() noexcept { return reinterpret_cast<std::byte*>(this + 1); }
  const std::byte* data() const noexcept { return reinterpret_cast<const std::byte*>(this + 1); }
};
static_assert(sizeof(ByteArrayHeader) == 32, "bytes start 16-byte aligned after the header");

// A compile-time constant array of N 64-bit words, usable as a shared immortal
// block: `constinit rt::StaticByteArray<1> one{{1}};`.
template <std::size_t N>
struct StaticByteArray {
  ByteArrayHeader header;
  std::uint64_t words[N == 0 ? 1 : N];

  constexpr explicit StaticByteArray(const std::uint64_t (&w)[N == 0 ? 1 : N] = {})
      : header{{0}, N * 8, (N == 0 ? 1 : N) * 8, ByteArrayHeader::kPinned | ByteArrayHeader::kImmortal, 0},
        words{} {
    for (std::size_t i = 0; i < (N == 0 ? 1 : N); ++i) words[i] = w[i];
  }
};

// Blocks of up to 16 KiB come from per-thread free lists, one list per size
// class (16-byte steps up to 256 bytes, then four classes per doubling); taking a block from them and giving it back are inline, everything
// else is out of line.  A block freed on another thread joins that thread's
// lists: every block is one chunk of the C library's, so whichever thread
// finally hands it back to the C library may do so.  Under AddressSanitizer
// the lists are bypassed, so that every free reaches the sanitizer and a use
// after free is caught.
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

namespace detail {
inline constexpr std::size_t kLargestCached = 16384;
inline constexpr std::size_t kClasses = 16 + 4 * 6;  // up to 256, then 6 doublings
// The class of a block of at most 256 bytes: one shift, so that the
// allocation path can use it inline where the compiler keeps the whole
// sizeClass out of line.
[[gnu::always_inline]] constexpr std::size_t smallSizeClass(std::size_t bytes) noexcept {
  return (bytes - (bytes != 0)) >> 4;
}
// The class of a block of `bytes` bytes (at most kLargestCached).
constexpr std::size_t sizeClass(std::size_t bytes) noexcept {
  if (bytes <= 256) return smallSizeClass(bytes);
  int b = 64 - __builtin_clzll(bytes - 1);  // 2^(b-1) < bytes <= 2^b, b >= 9
  // Four steps of 2^(b-3) between 2^(b-1) and 2^b; a shift, as the step is a power of two.
  std::size_t half = std::size_t{1} << (b - 1), step = half / 4;
  return 16 + 4 * static_cast<std::size_t>(b - 9) + ((bytes - half + step - 1) >> (b - 3)) - 1;
}
constexpr std::size_t classCapacity(std::size_t c) noexcept {
  if (c < 16) return (c + 1) * 16;
  std::size_t half = std::size_t{256} << ((c - 16) / 4);
  return half + ((c - 16) % 4 + 1) * (half / 4);
}
static_assert(sizeClass(256) == 15 && sizeClass(257) == 16 && classCapacity(16) == 320);
static_assert(sizeClass(0) == 0 && sizeClass(1) == 0 && sizeClass(16) == 0 && sizeClass(17) == 1);
static_assert(classCapacity(kClasses - 1) == kLargestCached && sizeClass(kLargestCached) == kClasses - 1);
// Blocks kept per class: 64, and no more than 32 KiB of a class.
constexpr std::uint32_t listLimit(std::size_t c) noexcept {
  std::size_t n = 32768 / classCapacity(c);
  return static_cast<std::uint32_t>(n > 64 ? 64 : n < 2 ? 2 : n);
}
// The limits as a table, so that a release reads one instead of dividing.
// The entry past the last class is 0: the class of an empty or retired slot
// (kNoClass below), whose list no block joins.
struct ListLimits {
  std::uint32_t of[kClasses + 1];
  constexpr ListLimits() noexcept : of{} {
    for (std::size_t c = 0; c < kClasses; ++c) of[c] = listLimit(c);
  }
};
inline constexpr ListLimits kListLimits{};
static_assert(kListLimits.of[0] == 64 && kListLimits.of[kClasses - 1] == 2 && kListLimits.of[kClasses] == 0);
// The sizes that each class serves, as the bytes above the capacity of the
// class below and their span: a block of class c serves exactly the requests
// r with r - floor - 1 < span (r = 0 wraps to the top).  The entry past the
// last class has a span of 0 and serves none: it marks an empty slot.
struct ClassRange {
  std::uint32_t floor, span;
};
struct ClassRanges {
  ClassRange of[kClasses + 1];
  constexpr ClassRanges() noexcept : of{} {
    for (std::size_t c = 0; c < kClasses; ++c) {
      std::size_t below = c == 0 ? 0 : classCapacity(c - 1);
      of[c] = {static_cast<std::uint32_t>(below), static_cast<std::uint32_t>(classCapacity(c) - below)};
    }
  }
};
inline constexpr ClassRanges kClassRanges{};
inline constexpr std::uint32_t kNoClass = kClasses;
static_assert(kClassRanges.of[16].floor == 256 && kClassRanges.of[16].span == 64);
static_assert(kClassRanges.of[0].floor == 0 && kClassRanges.of[kNoClass].span == 0);
// A count that no limit reaches: a retired thread's lists take no block back.
inline constexpr std::uint32_t kRetiredCount = ~std::uint32_t{0};
// A block of a size class (its index in `reserved`): its capacity is exactly the class's bytes.
inline constexpr std::uint32_t kSizeClass = 1u << 8;

// Trivially destructible, so that it stays usable while other thread-local
// objects are destroyed.  The thread's drain sets every count to
// kRetiredCount, so that the one test of a release against the limit turns
// the lists off.  The next block of a list is
// kept where its refs count was.
//
// The block freed last waits in `spare`, off the lists, whatever its class:
// the usual pattern, one result made while the previous one is released,
// then moves one pointer in and out of one slot at a fixed place, with no
// count to update and no link to follow.  The slot keeps the spare's class
// beside it, so that a request is matched against the spare by one
// subtraction and one comparison (kClassRanges), without computing its own
// class; an empty slot's class is kNoClass, which no request matches.  A
// retired thread's slot holds kRetiredSpare, of class kNoClass, never taken.
struct FreeLists {
  ByteArrayHeader* spare;
  std::uint32_t spareClass;  // kNoClass when the slot is empty
  ByteArrayHeader* head[kClasses];
  std::uint32_t count[kClasses + 1];  // the last, kNoClass's, stays 0
  std::uint64_t handedOut;  // arrays handed out by this thread
};
extern RT_API thread_local constinit FreeLists freeLists __attribute__((tls_model("initial-exec")));
extern RT_API ByteArrayHeader kRetiredSpare;

inline ByteArrayHeader*& nextFree(ByteArrayHeader* h) noexcept {
  return *reinterpret_cast<ByteArrayHeader**>(static_cast<void*>(h));
}

RT_API void freeByteArray(ByteArrayHeader* h) noexcept;
// The block back to its thread's list, or to the C library.
inline void recycle(ByteArrayHeader* h) noexcept {
#if RT_BYTE_ARRAY_CACHE
  if (h->flags & kSizeClass) {
    FreeLists& l = freeLists;
    std::size_t c = h->reserved;
    // The header is left as it stands: its capacity and class are still the
    // block's when it is taken again, so that taking it writes only the rest.
    ByteArrayHeader* old = l.spare;
    if (old == nullptr) {
      l.spareClass = static_cast<std::uint32_t>(c);
      l.spare = h;
      return;
    }
    // The slot keeps the block freed last, its previous block going to that
    // block's list: a slot left holding a class that the loop running now
    // never asks for would send every one of the loop's blocks through the
    // lists.  A retired thread's slot, of kNoClass, whose limit is 0, is never
    // given up.
    if (const std::uint32_t oc = l.spareClass; l.count[oc] < kListLimits.of[oc]) {
      nextFree(old) = l.head[oc];
      l.head[oc] = old;
      ++l.count[oc];
      l.spareClass = static_cast<std::uint32_t>(c);
      l.spare = h;
      return;
    }
    if (l.count[c] < kListLimits.of[c]) {
      nextFree(h) = l.head[c];
      l.head[c] = h;
      ++l.count[c];
      return;
    }
  }
#endif
  freeByteArray(h);
}
inline void retain(ByteArrayHeader* h) noexcept {
  if (h && !(h->flags & ByteArrayHeader::kImmortal)) h->refs.fetch_add(1, std::memory_order_relaxed);
}
inline void release(ByteArrayHeader* h) noexcept {
  if (!h || (h->flags & ByteArrayHeader::kImmortal)) return;
  // A count of one means this handle is the only one: no other thread can
  // hold a reference to copy from, so the atomic decrement can be skipped.
  if (h->refs.load(std::memory_order_acquire) == 1 ||
      h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    recycle(h);
}
}  // namespace detail

class ByteArray;

// The array while it is being filled: one owner, move-only.
class MutableByteArray {
 public:
  MutableByteArray() noexcept = default;
  explicit MutableByteArray(ByteArrayHeader* adopted) noexcept : h_(adopted) {}
  MutableByteArray(MutableByteArray&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  MutableByteArray& operator=(MutableByteArray&& o) noexcept {
    if (this != &o) { detail::release(h_); h_ = std::exchange(o.h_, nullptr); }
    return *this;
  }
  MutableByteArray(const MutableByteArray&) = delete;
  MutableByteArray& operator=(const MutableByteArray&) = delete;
  // The test stays here, outside release, so that the compiler drops the
  // release of a handle it knows was moved from even where it keeps release
  // out of line.
  ~MutableByteArray() {
    if (h_ != nullptr) detail::release(h_);
  }

  std::byte* data() noexcept { return h_->data(); }
  std::size_t size() const noexcept { return h_ ? h_->size : 0; }
  bool pinned() const noexcept { return h_ && (h_->flags & ByteArrayHeader::kPinned); }
  // Shrinks in place to `bytes`, which must not exceed size(); the kept bytes
  // are unchanged.  Inline: results drop their spare top word all the time.
  void shrink(std::size_t bytes) noexcept {
    assert(h_ && bytes <= h_->size);
    h_->size = bytes;
  }
  // Makes the contents immutable and shared, without copying.
  inline ByteArray freeze() &&;
  ByteArrayHeader* header() const noexcept { return h_; }

 private:
  ByteArrayHeader* h_ = nullptr;
};

// An immutable array, cheap to copy.
class ByteArray {
 public:
  ByteArray() noexcept = default;
  // Takes a reference to the block (retains it).
  static ByteArray share(ByteArrayHeader* h) noexcept { detail::retain(h); return ByteArray(h); }
  // Adopts a block whose one reference the caller hands over.
  static ByteArray adopt(ByteArrayHeader* h) noexcept { return ByteArray(h); }
  ByteArray(const ByteArray& o) noexcept : h_(o.h_) { detail::retain(h_); }
  ByteArray(ByteArray&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  ByteArray& operator=(const ByteArray& o) noexcept {
    detail::retain(o.h_); detail::release(h_); h_ = o.h_; return *this;
  }
  ByteArray& operator=(ByteArray&& o) noexcept {
    if (this != &o) { detail::release(h_); h_ = std::exchange(o.h_, nullptr); }
    return *this;
  }
  // As in ~MutableByteArray.  Unlikely: values that hold no array (the small
  // numbers) are the most common, and their loops then take no branch here.
  ~ByteArray() {
    if (h_ != nullptr) [[unlikely]] detail::release(h_);
  }

  const std::byte* data() const noexcept { return h_ ? h_->data() : nullptr; }
  std::size_t size() const noexcept { return h_ ? h_->size : 0; }
  bool pinned() const noexcept { return h_ && (h_->flags & ByteArrayHeader::kPinned); }
  ByteArrayHeader* header() const noexcept { return h_; }
  bool sameArray(const ByteArray& o) const noexcept { return h_ == o.h_; }

 private:
  explicit ByteArray(ByteArrayHeader* h) noexcept : h_(h) {}
  ByteArrayHeader* h_ = nullptr;
};

inline ByteArray MutableByteArray::freeze() && { return ByteArray::adopt(std::exchange(h_, nullptr)); }

namespace detail {
// A cached block handed out again.  Its capacity and class were written when
// it was first made and no release changes them (a list's link takes the
// place of the count only), so three stores make its header new.
inline ByteArrayHeader* reuse(ByteArrayHeader* h, std::size_t bytes, std::uint32_t flags) noexcept {
  h->refs.store(1, std::memory_order_relaxed);
  h->size = bytes;
  h->flags = flags | kSizeClass;
  return h;
}
// An array from the C library (registering the thread's drain on first use).
RT_API MutableByteArray allocateFresh(std::size_t bytes, std::uint32_t flags);
// The spare block as a fresh array of `bytes` bytes when its class serves
// them, else null.  It calls nothing, so that a caller whose other paths
// call out may keep this one free of saved registers and a stack frame,
// handing every miss to the general path.
[[gnu::always_inline]] inline ByteArrayHeader* takeSpare(std::size_t bytes, std::uint32_t flags) noexcept {
#if RT_BYTE_ARRAY_CACHE
  FreeLists& l = freeLists;
  const ClassRange range = kClassRanges.of[l.spareClass];
  if (bytes - range.floor - 1 < range.span) [[likely]] {
    ByteArrayHeader* h = l.spare;
    // A slot of a class other than kNoClass holds a block.
    if (h == nullptr) __builtin_unreachable();
    l.spare = nullptr;
    l.spareClass = kNoClass;
    ++l.handedOut;
    return reuse(h, bytes, flags);
  }
#else
  (void)bytes;
  (void)flags;
#endif
  return nullptr;
}
// Forced inline: left to itself the compiler keeps it out of line in larger
// callers, and the call then costs about what taking the spare does.
[[gnu::always_inline]] inline MutableByteArray allocate(std::size_t bytes, std::uint32_t flags) {
  if (ByteArrayHeader* h = takeSpare(bytes, flags)) [[likely]]
    return MutableByteArray(h);
#if RT_BYTE_ARRAY_CACHE
  FreeLists& l = freeLists;
  if (bytes <= kLargestCached) {
    std::size_t c = bytes <= 256 ? smallSizeClass(bytes) : sizeClass(bytes);
    ByteArrayHeader* h;
    if ((h = l.head[c]) != nullptr) {
      l.head[c] = nextFree(h);
      --l.count[c];
    }
    if (h != nullptr) {
      ++l.handedOut;
      return MutableByteArray(reuse(h, bytes, flags));
    }
  }
#endif
  return allocateFresh(bytes, flags);
}
}  // namespace detail

// A fresh array of exactly `bytes` bytes, contents undefined.  Throws
// std::bad_alloc when memory runs out.
[[gnu::always_inline]] inline MutableByteArray allocateByteArray(std::size_t bytes) {
  return detail::allocate(bytes, 0);
}
// The same at an address that never moves while the array lives.
[[gnu::always_inline]] inline MutableByteArray allocatePinnedByteArray(std::size_t bytes) {
  return detail::allocate(bytes, ByteArrayHeader::kPinned);
}

// The arrays handed out so far by the calling thread, whether fresh from the C
// library or reused: what a test counts to show that an operation allocates.
RT_API std::uint64_t byteArraysAllocatedOnThisThread() noexcept;

}  // namespace rt
