#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "runtime/byte_array.hpp"

namespace {

TEST(ByteArray, AllocateFillShrinkFreeze) {
  rt::MutableByteArray m = rt::allocateByteArray(24);
  ASSERT_EQ(m.size(), 24u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.data()) % 16, 0u);
  for (int i = 0; i < 24; ++i) m.data()[i] = std::byte(i);
  const std::byte* where = m.data();
  m.shrink(10);
  EXPECT_EQ(m.size(), 10u);
  rt::ByteArray a = std::move(m).freeze();
  EXPECT_EQ(a.data(), where) << "freezing must not copy";
  EXPECT_EQ(a.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.data()[i], std::byte(i));
}

TEST(ByteArray, CopiesShareTheBlock) {
  rt::ByteArray a = rt::allocatePinnedByteArray(12).freeze();
  EXPECT_TRUE(a.pinned());
  rt::ByteArray b = a;
  EXPECT_TRUE(a.sameArray(b));
  EXPECT_EQ(a.header()->refs.load(), 2u);
  b = rt::ByteArray();
  EXPECT_EQ(a.header()->refs.load(), 1u);
}

TEST(ByteArray, ZeroBytes) {
  rt::ByteArray a = rt::allocateByteArray(0).freeze();
  EXPECT_EQ(a.size(), 0u);
  EXPECT_NE(a.data(), nullptr);
}

constinit rt::StaticByteArray<1> kOne{{1}};

TEST(ByteArray, StaticBlocksAreNeverCounted) {
  rt::ByteArray a = rt::ByteArray::share(&kOne.header);
  {
    rt::ByteArray b = a;
    EXPECT_EQ(kOne.header.refs.load(), 0u);
  }
  std::uint64_t w;
  std::memcpy(&w, a.data(), 8);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(a.size(), 8u);
}

TEST(ByteArray, EverySizeIsAlignedAndHoldsItsBytes) {
  for (std::size_t bytes : {1u, 7u, 8u, 15u, 16u, 17u, 31u, 33u, 100u, 4096u, 100000u}) {
    rt::MutableByteArray m = rt::allocateByteArray(bytes);
    ASSERT_EQ(m.size(), bytes);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.data()) % 16, 0u) << bytes;
    EXPECT_GE(m.header()->capacity, bytes);
    std::memset(m.data(), 0xA5, bytes);  // the sanitizers catch a short block
    rt::ByteArray a = std::move(m).freeze();
    EXPECT_EQ(a.data()[bytes - 1], std::byte{0xA5});
  }
}

TEST(ByteArray, SizesPastTheAddressSpaceThrowBadAlloc) {
  for (std::size_t bytes : {SIZE_MAX, SIZE_MAX - 8, SIZE_MAX - sizeof(rt::ByteArrayHeader) + 1})
    EXPECT_THROW((void)rt::allocateByteArray(bytes), std::bad_alloc) << bytes;
}

TEST(ByteArray, ShrinkThenFreeReleasesTheWholeBlock) {
  // Shrinking only lowers the size: the block keeps its capacity, and freeing
  // it later (under the sanitizers: no leak, no mismatched size) is sound.
  rt::MutableByteArray m = rt::allocateByteArray(64);
  std::memset(m.data(), 1, 64);
  m.shrink(0);
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(m.header()->capacity, 64u);
  rt::ByteArray a = std::move(m).freeze();
  rt::ByteArray b = a;
  a = rt::ByteArray();
  b = rt::ByteArray();
  rt::MutableByteArray dropped = rt::allocateByteArray(32);
  dropped.shrink(3);  // never frozen: the owner frees it
}

TEST(ByteArray, ReusedBlocksStartAfresh) {
  // Blocks of one size freed and allocated again, more of them than any
  // thread keeps around: each comes back with its own size, flags and count.
  for (int round = 0; round < 3; ++round) {
    std::vector<rt::ByteArray> held;
    for (int i = 0; i < 40; ++i) {
      rt::MutableByteArray m = i % 2 ? rt::allocatePinnedByteArray(24) : rt::allocateByteArray(20);
      EXPECT_EQ(m.pinned(), i % 2 == 1);
      EXPECT_EQ(m.size(), i % 2 ? 24u : 20u);
      EXPECT_EQ(m.header()->refs.load(), 1u);
#if RT_BYTE_ARRAY_CACHE
      // A block taken again keeps the capacity and class it was made with.
      const std::size_t c = rt::detail::sizeClass(m.size());
      EXPECT_EQ(m.header()->capacity, rt::detail::classCapacity(c));
      EXPECT_EQ(m.header()->reserved, c);
#endif
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.data()) % 16, 0u);
      std::memset(m.data(), i, m.size());
      if (i % 3 == 0) m.shrink(1);
      held.push_back(std::move(m).freeze());
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(held[i].data()[0], std::byte(i));
  }
}

TEST(ByteArray, BlocksFreedOnAnotherThread) {
  std::vector<rt::ByteArray> made;
  for (std::size_t i = 0; i < 200; ++i) {
    rt::MutableByteArray m = rt::allocateByteArray(8 * (i % 20 + 1));
    std::memset(m.data(), int(i), m.size());
    made.push_back(std::move(m).freeze());
  }
  std::vector<rt::ByteArray> kept(made.begin(), made.begin() + 50);  // shared with this thread
  std::thread([moved = std::move(made)]() mutable { moved.clear(); }).join();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].header()->refs.load(), 1u);
    EXPECT_EQ(kept[i].data()[kept[i].size() - 1], std::byte(i));
  }
}

TEST(ByteArray, ManyThreadsAllocateShareAndFree) {
  // Each thread hands half its arrays to the next one, so every block is
  // released concurrently from two threads and freed on either.
  constexpr int kThreads = 8, kRounds = 2000;
  std::vector<std::vector<rt::ByteArray>> shared(kThreads);
  std::atomic<int> bad{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    rt::MutableByteArray m = rt::allocateByteArray(16);
    std::memset(m.data(), t, 16);
    shared[t].assign(kRounds, std::move(m).freeze());
  }
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      std::vector<rt::ByteArray> mine = std::move(shared[t]);
      for (int r = 0; r < kRounds; ++r) {
        rt::MutableByteArray m = rt::allocateByteArray(std::size_t(8 + r % 120));
        std::memset(m.data(), t, m.size());
        rt::ByteArray a = std::move(m).freeze();
        if (a.data()[a.size() - 1] != std::byte(t) || mine[r].data()[15] != std::byte(t)) ++bad;
        mine[r] = a;  // drops one reference to the shared block
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
  // The threads' spare blocks went back to malloc as they ended; this thread
  // can go on allocating and freeing every size.
  for (std::size_t bytes = 0; bytes <= 300; ++bytes) rt::ByteArray a = rt::allocateByteArray(bytes).freeze();
}

TEST(ByteArray, EverySizeClassHoldsItsSizesWithLittleWaste) {
  for (std::size_t bytes = 0; bytes <= rt::detail::kLargestCached; ++bytes) {
    std::size_t c = rt::detail::sizeClass(bytes);
    ASSERT_LT(c, rt::detail::kClasses) << bytes;
    std::size_t cap = rt::detail::classCapacity(c);
    ASSERT_GE(cap, bytes) << bytes;
    ASSERT_LE(cap, bytes + bytes / 4 + 16) << bytes;
    ASSERT_EQ(rt::detail::sizeClass(cap), c) << bytes;
  }
  // Blocks of the larger classes are reused like the small ones.
  for (std::size_t bytes : {300u, 520u, 4104u, 16384u}) {
    const std::byte* first;
    {
      rt::MutableByteArray m = rt::allocateByteArray(bytes);
      first = m.data();
    }
    rt::MutableByteArray again = rt::allocateByteArray(bytes);
    std::memset(again.data(), 1, bytes);
#if RT_BYTE_ARRAY_CACHE
    EXPECT_EQ(again.data(), first) << bytes;
#else
    (void)first;
#endif
  }
}

#if RT_BYTE_ARRAY_CACHE
// The second of two arrays of one size comes off its class's list, past the
// spare slot: every list is stocked first, so that a list of the wrong class
// would hand out a block whose class and capacity give it away.
TEST(ByteArray, BlocksTakenFromTheListsAreOfTheirSizesClass) {
  constexpr std::size_t kTop = 600;
  for (std::size_t bytes = 0; bytes <= kTop; ++bytes) {
    rt::MutableByteArray a = rt::allocateByteArray(bytes), b = rt::allocateByteArray(bytes);
  }
  for (std::size_t bytes = 0; bytes <= kTop; ++bytes) {
    rt::MutableByteArray a = rt::allocateByteArray(bytes), b = rt::allocateByteArray(bytes);
    for (const rt::MutableByteArray* m : {&a, &b}) {
      const std::size_t c = rt::detail::sizeClass(bytes);
      ASSERT_EQ(m->header()->reserved, c) << bytes;
      ASSERT_EQ(m->header()->capacity, rt::detail::classCapacity(c)) << bytes;
    }
  }
}
#endif

TEST(ByteArray, TheBlockFreedLastServesOnlyItsOwnSizeClass) {
  const std::byte* small;
  {
    rt::MutableByteArray m = rt::allocateByteArray(16);
    small = m.data();
  }
  rt::MutableByteArray big = rt::allocateByteArray(200);
  EXPECT_NE(big.data(), small);
  EXPECT_GE(big.header()->capacity, 200u);
  std::memset(big.data(), 1, 200);
  rt::MutableByteArray again = rt::allocateByteArray(16);
#if RT_BYTE_ARRAY_CACHE
  EXPECT_EQ(again.data(), small);
#endif
}

#if RT_BYTE_ARRAY_CACHE
TEST(ByteArray, TheSlotKeepsTheBlockFreedLastWhateverItHeldBefore) {
  // A block of one class left in the slot, then a loop of another class:
  // each block the loop frees takes the slot, so that the loop's next
  // request is served from it, and the block that was there waits in its
  // class's list for a request of its own.
  std::vector<rt::MutableByteArray> keep;
  if (rt::ByteArrayHeader* s = rt::detail::freeLists.spare) keep.push_back(rt::allocateByteArray(s->capacity));
  ASSERT_EQ(rt::detail::freeLists.spare, nullptr);
  rt::ByteArrayHeader* stale;
  {
    rt::MutableByteArray m = rt::allocateByteArray(200);
    stale = m.header();
  }
  ASSERT_EQ(rt::detail::freeLists.spare, stale);
  for (int i = 0; i < 3; ++i) {
    rt::ByteArrayHeader* freed;
    {
      rt::MutableByteArray m = rt::allocateByteArray(24);
      freed = m.header();
    }
    EXPECT_EQ(rt::detail::freeLists.spare, freed) << "round " << i;
  }
  rt::MutableByteArray back = rt::allocateByteArray(200);
  EXPECT_EQ(back.header(), stale);
}

TEST(ByteArray, TheBlockFreedLastServesExactlyTheSizesOfItsClass) {
  // The spare block of each class against the sizes at the edges of the
  // class: the largest of the class below and the smallest of the class
  // above must not get it, both edges of its own class must.
  for (std::size_t c : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                        std::size_t{23}, rt::detail::kClasses - 1}) {
    const std::size_t cap = rt::detail::classCapacity(c);
    const std::size_t below = c == 0 ? 0 : rt::detail::classCapacity(c - 1);
    struct Case {
      std::size_t bytes;
      bool served;
    };
    for (Case k : {Case{below, false}, Case{below + 1, true}, Case{cap, true}, Case{cap + 1, false}}) {
      if (c == 0 && k.bytes == 0) continue;  // no class below the first
      // The slot emptied first (its block taken by a request of its own
      // capacity), so that the block of the class is the one freed into it.
      std::vector<rt::MutableByteArray> keep;
      if (rt::ByteArrayHeader* s = rt::detail::freeLists.spare) keep.push_back(rt::allocateByteArray(s->capacity));
      ASSERT_EQ(rt::detail::freeLists.spare, nullptr);
      const std::byte* spare;
      {
        rt::MutableByteArray m = rt::allocateByteArray(cap);
        spare = m.data();
      }
      ASSERT_NE(rt::detail::freeLists.spare, nullptr);
      rt::MutableByteArray m = rt::allocateByteArray(k.bytes);
      EXPECT_EQ(m.data() == spare, k.served) << "class " << c << ", " << k.bytes << " bytes";
      EXPECT_EQ(m.size(), k.bytes);
      EXPECT_GE(m.header()->capacity, k.bytes);
      EXPECT_EQ(m.header()->refs.load(), 1u);
      std::memset(m.data(), 1, k.bytes);
    }
  }
}
#endif

TEST(ByteArray, EveryArrayHandedOutIsCounted) {
  // Reused blocks count as much as fresh ones, and only this thread's count moves.
  std::uint64_t before = rt::byteArraysAllocatedOnThisThread();
  for (int i = 0; i < 10; ++i) rt::ByteArray a = rt::allocateByteArray(16).freeze();
  rt::ByteArray big = rt::allocatePinnedByteArray(5000).freeze();
  EXPECT_EQ(rt::byteArraysAllocatedOnThisThread() - before, 11u);
  std::thread([] { rt::ByteArray a = rt::allocateByteArray(16).freeze(); }).join();
  EXPECT_EQ(rt::byteArraysAllocatedOnThisThread() - before, 11u);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(ByteArrayDeathTest, UseAfterFreeIsStillCaught) {
  // A block freed into a cache would stay addressable; under the sanitizer
  // every free must reach it.
  EXPECT_DEATH(
      {
        rt::MutableByteArray m = rt::allocateByteArray(16);
        volatile std::byte* p = m.data();
        { rt::ByteArray a = std::move(m).freeze(); }
        p[0] = std::byte{1};
      },
      "use-after-free");
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
// Bytes the C library has handed out and not had back.
std::size_t heapInUse() { return mallinfo2().uordblks; }

TEST(ByteArray, AThreadKeepsOnlyAFewSpareBlocks) {
  // Ten thousand small arrays freed at once: all but a handful go back to
  // the C library, where a cache without a bound would keep them all.
  std::size_t before = heapInUse();
  {
    std::vector<rt::ByteArray> many;
    for (int i = 0; i < 10000; ++i) many.push_back(rt::allocateByteArray(16).freeze());
  }
  EXPECT_LT(heapInUse() - std::min(heapInUse(), before), 64u * 1024);
}

TEST(ByteArray, ArraysFreedAfterTheThreadsCacheIsGoneAreNotLost) {
  // A thread-local holder made before the thread's first allocation is
  // destroyed after the thread's cache has been drained; what it frees then
  // must go straight back to the C library.
  struct Holder {
    std::vector<rt::ByteArray> arrays;
  };
  std::size_t before = heapInUse();
  for (int t = 0; t < 20; ++t) {
    std::thread([] {
      thread_local Holder holder;
      holder.arrays.reserve(2000);
      for (int i = 0; i < 2000; ++i) holder.arrays.push_back(rt::allocateByteArray(8 * (i % 32 + 1)).freeze());
    }).join();
  }
  EXPECT_LT(heapInUse() - std::min(heapInUse(), before), 64u * 1024);
}

TEST(ByteArray, AThreadsLastFreedBlockGoesBackWhenItEnds) {
  // Each thread ends with a block of the largest cached size freed last, and
  // frees one more after its cache is gone: neither may stay behind.
  struct Holder {
    rt::ByteArray array;
  };
  std::size_t before = heapInUse();
  for (int t = 0; t < 20; ++t) {
    std::thread([] {
      thread_local Holder holder;
      holder.array = rt::allocateByteArray(rt::detail::kLargestCached).freeze();
      rt::ByteArray last = rt::allocateByteArray(rt::detail::kLargestCached).freeze();
    }).join();
  }
  EXPECT_LT(heapInUse() - std::min(heapInUse(), before), 64u * 1024);
}
#endif

}  // namespace
