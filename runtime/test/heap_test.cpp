/*
 * Checks the exact bytes of heap objects and their info tables, and that bad references are
 * refused. Tests build objects through a Heap, strip the tag from the reference with untag and
 * read fields at fixed byte offsets, so a moved field fails here. The same objects then go through
 * measureClosure and unpackClosure, which must agree with the raw bytes. The last tests cover
 * references whose heap is gone or whose address is out of range, and a heap destroyed at process
 * exit.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <stdexcept>

#include "runtime/heap.hpp"

namespace rt {
namespace {

// Offsets may be negative, since info tables lie just below the info pointer. Copying with memcpy
// avoids alignment and aliasing trouble.
Word w64(const void* base, std::ptrdiff_t off) {
  Word v;
  std::memcpy(&v, static_cast<const std::byte*>(base) + off, 8);
  return v;
}
std::uint32_t w32(const void* base, std::ptrdiff_t off) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::byte*>(base) + off, 4);
  return v;
}
std::int32_t i32(const void* base, std::ptrdiff_t off) { return static_cast<std::int32_t>(w32(base, off)); }

TEST(Heap, ConstructorTableAndObjectBytes) {
  Heap h;
  InfoPtr info = h.conInfo(2, 1, "pkg:M.Con", 3);
  EXPECT_EQ(w32(info, -16), 2u);  // ptrs
  EXPECT_EQ(w32(info, -12), 1u);  // nptrs
  EXPECT_EQ(w32(info, -8), kind::CONSTR);
  EXPECT_EQ(w32(info, -4), 3u);   // constructor index
  const std::byte* table = info - 16;
  // The word before the table holds the distance from the table's end, which is the info pointer
  // itself, to the name.
  std::int32_t d = i32(table, -8);
  EXPECT_STREQ(reinterpret_cast<const char*>(table + 16 + d), "pkg:M.Con");

  HeapRef a = h.constr(h.conInfo(0, 0, "p:M.A", 0), {}, {});
  HeapRef c = h.constr(info, {a, a}, {99});
  EXPECT_EQ(c & 7, 4u);  // index 3 + 1
  const std::byte* obj = untag(c);
  EXPECT_EQ(w64(obj, 0), reinterpret_cast<Word>(info));
  EXPECT_EQ(w64(obj, 8), a);
  EXPECT_EQ(w64(obj, 16), a);
  EXPECT_EQ(w64(obj, 24), 99u);
  // One header word, two pointers and one plain word.
  EXPECT_EQ(measureClosure(c), 4u);

  Unpacked u = unpackClosure(c);
  EXPECT_EQ(u.infoTable, table);
  ASSERT_EQ(u.heapRep.size(), 32u);
  EXPECT_EQ(std::memcmp(u.heapRep.data(), obj, 32), 0);
  EXPECT_EQ(u.ptrs, (std::vector<HeapRef>{a, a}));
  // The address of a local variable lies in no heap.
  EXPECT_THROW(unpackClosure(reinterpret_cast<HeapRef>(&d)), std::invalid_argument);
}

TEST(Heap, FunctionTablesHoldBitmapAndPattern) {
  Heap h;
  // The low six bits of the pattern hold the size, here 2, and the bitmap starts at bit 6.
  InfoPtr small = h.funInfo(1, 0, 2, 0, 2 | (1 << 6));
  EXPECT_EQ(w32(small, -8), kind::FUN);
  EXPECT_EQ(w64(small, -32), 2u | (1u << 6));
  EXPECT_EQ(w32(small, -24), 0u);
  EXPECT_EQ(w32(small, -20), 2u);
  InfoPtr large = h.funInfo(0, 0, 70, 1, 0, std::vector<bool>(70, true));
  EXPECT_EQ(w32(large, -24), 1u);
  // A bitmap too long for one word is stored apart, and the table keeps its offset from the info
  // pointer. The 70 set bits fill one word and the low 6 bits of a second.
  std::int32_t off = i32(large, -32);
  EXPECT_EQ(w64(large, off), 70u);               // size in bits
  EXPECT_EQ(w64(large, off + 8), ~Word{0});      // first word
  EXPECT_EQ(w64(large, off + 16), (Word{1} << 6) - 1);
  HeapRef f = h.fun(small, {0}, {});
  EXPECT_EQ(f & 7, 2u);  // arity
}

TEST(Heap, ThunkApplicationAndIndirectionLayouts) {
  Heap h;
  HeapRef x = h.constr(h.conInfo(0, 0, "p:M.A", 0), {}, {});
  HeapRef t = h.thunk(h.info(kind::THUNK, 1), {x}, {7});
  // This word sits between the header and the payload, so the payload starts at 16 and not at 8.
  EXPECT_EQ(w64(untag(t), 8), 0u);  // the extra thunk word
  EXPECT_EQ(w64(untag(t), 16), x);
  EXPECT_EQ(w64(untag(t), 24), 7u);
  EXPECT_EQ(unpackClosure(t).ptrs, (std::vector<HeapRef>{x}));

  HeapRef a = h.ap(x, {x, x, x}, 2);
  // The low half holds the arity 2 and the high half the argument count 3.
  EXPECT_EQ(w64(untag(a), 16), 2u | (3ull << 32));
  EXPECT_EQ(w64(untag(a), 24), x);
  HeapRef p = h.pap(x, {x}, 3);
  EXPECT_EQ(w64(untag(p), 8), 3u | (1ull << 32));
  // The function counts as a pointer along with its one argument.
  EXPECT_EQ(unpackClosure(p).ptrs.size(), 2u);

  h.update(t, x);
  Unpacked u = unpackClosure(t);
  // Offset 8 from the table's start is the same field as -8 from the info pointer. After the
  // update the thunk's former extra word holds the target.
  EXPECT_EQ(w32(u.infoTable, 8), kind::IND);
  EXPECT_EQ(u.ptrs, (std::vector<HeapRef>{x}));
  EXPECT_EQ(w64(untag(t), 8), x);
}

TEST(Heap, ByteCodeObjectLayout) {
  Heap h;
  HeapRef b = h.bco(8, 16, 24, 2, {true, false, true});
  const std::byte* o = untag(b);
  EXPECT_EQ(w64(o, 8), 8u);
  EXPECT_EQ(w64(o, 16), 16u);
  EXPECT_EQ(w64(o, 24), 24u);
  EXPECT_EQ(w32(o, 32), 2u);
  // Header, three words, the word shared by arity and size, the bitmap's bit count and one bitmap
  // word make 7.
  EXPECT_EQ(w32(o, 36), 7u);  // size in words
  EXPECT_EQ(w64(o, 40), 3u);  // bitmap size in bits
  // The first flag is bit 0, so true, false, true gives binary 101.
  EXPECT_EQ(w64(o, 48), 5u);
}

TEST(Heap, ThreadObjectOffsetsInBothLayouts) {
  // Each field gets a distinct value, so that two swapped fields show up in the offsets below.
  TsoInit s;
  s.link = 0x1000; s.globalLink = 0x1008; s.stack = 0x1010; s.trec = 0x1018;
  s.blockedExceptions = 0x1020; s.bq = 0x1028; s.label = 0x1030;
  s.whatNext = 3; s.flags = 0x243; s.whyBlocked = 14; s.threadId = ~Word{0};
  s.savedErrno = 5; s.dirty = 1; s.allocLimit = -7; s.totStackSize = 4096; s.cccs = 0x2000;
  Heap plain;
  HeapRef t = plain.tso(s);
  const std::byte* o = untag(t);
  EXPECT_EQ(w64(o, 8), 0x1000u);
  EXPECT_EQ(w64(o, 24), 0x1010u);
  EXPECT_EQ(w32(o, 32) & 0xFFFF, 3u);
  EXPECT_EQ(w32(o, 36), 0x243u);
  EXPECT_EQ(w32(o, 40), 14u);
  EXPECT_EQ(w64(o, 56), ~Word{0});
  EXPECT_EQ(w32(o, 64), 5u);
  EXPECT_EQ(w32(o, 68), 1u);
  EXPECT_EQ(w64(o, 88), 0x1018u);
  EXPECT_EQ(w64(o, 96), 0x1030u);
  EXPECT_EQ(w64(o, 104), 0x1020u);
  EXPECT_EQ(w64(o, 112), 0x1028u);
  EXPECT_EQ(static_cast<std::int64_t>(w64(o, 120)), -7);
  EXPECT_EQ(w32(o, 128), 4096u);
  EXPECT_EQ(measureClosure(t), 17u);
  // The list does not follow memory order: the label, at offset 96, comes last, after the fields
  // at 104 and 112.
  EXPECT_EQ(unpackClosure(t).ptrs,
            (std::vector<HeapRef>{0x1000, 0x1008, 0x1010, 0x1018, 0x1020, 0x1028, 0x1030}));

  Heap prof(HeapLayout::Profiling);
  const std::byte* p = untag(prof.tso(s));
  // In the profiling layout these fields sit 16 bytes further on: flags move from 36 to 52 and the
  // thread id from 56 to 72.
  EXPECT_EQ(w32(p, 52), 0x243u);
  EXPECT_EQ(w64(p, 72), ~Word{0});
  EXPECT_EQ(w32(p, 144), 4096u);
  EXPECT_EQ(w64(p, 152), 0x2000u);
  InfoPtr pi = prof.info(kind::FUN, 5);
  EXPECT_EQ(w64(pi, -16), 5u);  // the standard table still ends at the info pointer
}

TEST(Heap, StackChunksPushFramesFromTheBottom) {
  Heap h;
  HeapRef s = h.stack(5);
  const std::byte* o = untag(s);
  EXPECT_EQ(w32(o, 8), 5u);
  // The stack pointer starts at the end of the chunk: 24 bytes of fields plus 5 words of 8 bytes
  // is offset 64.
  EXPECT_EQ(w64(o, 16), reinterpret_cast<Word>(o + 24 + 40));
  EXPECT_THROW(h.snapshot(s), std::invalid_argument);  // no frames yet
  InfoPtr stop = h.standardFrameInfo(kind::STOP_FRAME);
  InfoPtr ret = h.frameInfo(kind::RET_SMALL, 2, 0b10);
  h.pushFrame(s, stop, {});
  h.pushFrame(s, ret, {11, 22});
  // The stop frame takes one word, moving the pointer from 64 to 56, and the second frame takes
  // three, moving it to 32.
  EXPECT_EQ(w64(o, 16), reinterpret_cast<Word>(o + 32));  // the stop frame ends the chunk at 64
  EXPECT_EQ(w64(o, 32), reinterpret_cast<Word>(ret));
  EXPECT_EQ(w64(o, 40), 11u);
  EXPECT_EQ(w64(o, 48), 22u);
  EXPECT_EQ(w64(o, 56), reinterpret_cast<Word>(stop));
  EXPECT_EQ(w64(ret, -16), 2u | (0b10u << 6));
  // Four of the five words are used, so a frame of three words no longer fits.
  EXPECT_THROW(h.pushFrame(s, ret, {1, 2}), std::length_error);
  EXPECT_EQ(h.snapshot(s).chunk, s);
  EXPECT_TRUE(unpackClosure(s).ptrs.empty());
}

TEST(Heap, StandardArgBitmapsHaveAFixedSize) {
  // The low six bits are the size, as in the frame and function bitmaps above. Indexes from the
  // count upwards give 0.
  EXPECT_EQ(standardArgBitmap(13) & 0x3f, 2u);
  EXPECT_EQ(standardArgBitmap(kStandardArgBitmapCount), 0u);
  EXPECT_EQ(standardArgBitmap(~Word{0}), 0u);
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

TEST(Heap, ReferencesOutsideLiveHeapsAreRefused) {
  HeapRef stale;
  {
    Heap h;
    stale = h.constr(h.conInfo(0, 0, "p:M.A", 0), {}, {});
    EXPECT_EQ(measureClosure(stale), 1u);
  }
  // The heap was destroyed at the end of the block above, so its reference must be refused and not
  // read.
  EXPECT_THROW(measureClosure(stale), std::invalid_argument);
  EXPECT_THROW(unpackClosure(0), std::invalid_argument);
  Heap other;
  std::byte* raw = other.allocate(64);
  EXPECT_THROW(unpackClosure(reinterpret_cast<HeapRef>(raw + 32)), std::invalid_argument);  // not an object
}

TEST(Heap, ReferencesNearTheEndsOfTheAddressSpaceAreRefused) {
  // With a heap alive, a check of [r - 16, r + 8) that wraps would pass.
  Heap h;
  HeapRef live = h.constr(h.conInfo(0, 0, "p:M.A", 0), {}, {});
  ASSERT_EQ(measureClosure(live), 1u);
  // Below 16, r - 16 wraps past zero; for ~HeapRef{7}, r + 8 wraps to 0.
  for (HeapRef r : {HeapRef{8}, HeapRef{9}, HeapRef{15}, HeapRef{16}, ~HeapRef{7}, ~HeapRef{0}, ~HeapRef{15}}) {
    EXPECT_THROW(measureClosure(r), std::invalid_argument) << r;
    EXPECT_THROW(unpackClosure(r), std::invalid_argument) << r;
    EXPECT_THROW(h.update(r, live), std::invalid_argument) << r;
  }
  // Rounding this size up to a multiple of 8 would wrap to 0.
  EXPECT_THROW(h.allocate(SIZE_MAX - 3), std::length_error);
}

// Run on its own in a child process: a heap with static storage duration
// whose blocks are registered only after it was built.
TEST(HeapAtExit, DISABLED_StaticHeap) {
  static Heap h;
  HeapRef r = h.constr(h.conInfo(0, 0, "p:M.A", 0), {}, {});
  EXPECT_EQ(measureClosure(r), 1u);
}

// Reruns this binary on the disabled test alone, because a static heap is destroyed only after
// main ends, too late for an assertion in the same process. A crash there shows as a signal or a
// nonzero exit status. The quotes keep a path with spaces in one piece.
TEST(HeapAtExit, AStaticHeapIsDestroyedSafely) {
  std::string cmd = "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                    "' --gtest_filter=HeapAtExit.DISABLED_StaticHeap --gtest_also_run_disabled_tests"
                    " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace rt
