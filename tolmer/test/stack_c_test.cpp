/*
 * Builds stack chunks on a test heap and checks the primitives that walk them: frame sizes,
 * pointer bitmaps, payload access and the step to the next frame. Frames are pushed from the
 * bottom up, so the last one pushed sits at offset 0, and offsets count words from there. A walk
 * ends when the returned flag is 0, and an underflow frame leads it on into another chunk.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/heap.hpp"
#include "tolmer/stack_c.hpp"

namespace tolmer {
namespace {

using rt::kind::RET_SMALL;

// The frame at a chunk's saved stack pointer.
const void* topFrame(rt::HeapRef s) {
  std::uint64_t sp;
  // The saved stack pointer is an absolute address stored at byte 16 of the untagged chunk.
  std::memcpy(&sp, rt::untag(s) + 16, 8);
  return reinterpret_cast<const void*>(sp);
}

struct Stacks : ::testing::Test {
  // Must be declared before x and stop, whose initialisers use it.
  rt::Heap h;
  rt::HeapRef x = h.constr(h.conInfo(0, 0, "p:M.X", 0), {}, {});
  rt::InfoPtr stop = h.standardFrameInfo(rt::kind::STOP_FRAME);
};

TEST_F(Stacks, SmallBitmapFrame) {
  rt::HeapRef s = h.stack(7);
  h.pushFrame(s, stop, {});
  // 0x85 splits into size 5 in the low six bits and bitmap 2 above them. Bit 1 marks the second
  // payload word, the plain number 1, as a non-pointer. With the info pointer the frame takes six
  // words, and the stop frame fills the seventh.
  h.pushFrame(s, h.info(RET_SMALL, 0x85), {x, 1, x, x, x});
  EXPECT_EQ(stackFrameSize(rt::untag(s), 0), 6u);
  auto b = prim::getSmallBitmap(s, 0);
  EXPECT_EQ(b.bitmap, 2u);
  EXPECT_EQ(b.size, 5u);
  EXPECT_EQ(prim::getStackClosure(s, 1), x);
  EXPECT_EQ(prim::getWord(s, 2), 1u);
  auto next = prim::advanceStackFrameLocation(s, 0);
  EXPECT_EQ(next.flag, 1u);
  EXPECT_EQ(next.offset, 6u);
  EXPECT_EQ(prim::advanceStackFrameLocation(s, 6).flag, 0u);  // the stop frame ends the last chunk
  EXPECT_EQ(getItbl(rt::untag(x)), rt::unpackClosure(x).infoTable);
  EXPECT_EQ(prim::getStackFields(s), 7u);
  EXPECT_EQ(prim::getStackInfoTableAddr(s | 3), prim::getStackInfoTableAddr(s));  // tag cleared
}

TEST_F(Stacks, LargeBitmapsOf64And65Bits) {
  // 64 bits fill one bitmap word exactly; 65 put the last bit in a second word, at bit 0.
  for (std::size_t bits : {64u, 65u}) {
    std::vector<bool> nonPtr(bits, false);
    nonPtr[bits - 1] = true;
    rt::HeapRef s = h.stack(static_cast<std::uint32_t>(bits + 2));
    h.pushFrame(s, stop, {});
    h.pushFrame(s, h.largeFrameInfo(rt::kind::RET_BIG, nonPtr), std::vector<rt::Word>(bits, x));
    EXPECT_EQ(stackFrameSize(rt::untag(s), 0), bits + 1);
    auto lb = prim::getLargeBitmap(s, 0);
    EXPECT_EQ(lb.size, bits);
    EXPECT_EQ(lb.words[(bits - 1) / 64], std::uint64_t{1} << ((bits - 1) % 64));
    EXPECT_EQ(prim::advanceStackFrameLocation(s, 0).offset, bits + 1);
  }
}

TEST_F(Stacks, ReturnFunctionFramesByArgumentPattern) {
  rt::InfoPtr retFun = h.frameInfo(rt::kind::RET_FUN, 0);
  struct Case { std::uint32_t funType; rt::Word bitmapWord; std::vector<bool> large; std::uint64_t size; };
  // Type 0 packs size 3 and bitmap 101 into one word, type 1 uses a separate bitmap of 70 bits,
  // and type 13 takes its size of 2 from the standard table.
  for (const auto& c : std::vector<Case>{{0, 3 | (0b101 << 6), {}, 3},
                                          {1, 0, std::vector<bool>(70, true), 70},
                                          {13, 0, {}, 2},
                                          {40, 0, {}, 0}}) {  // outside the standard table
    rt::HeapRef f = h.fun(h.funInfo(0, 0, 3, c.funType, c.bitmapWord, c.large), {}, {});
    rt::HeapRef s = h.stack(8);
    h.pushFrame(s, stop, {});
    // The payload is the argument size 4, the tagged function and four argument words; with the
    // info pointer that makes seven.
    h.pushFrame(s, retFun, {4, f | 3, 1, 2, 3, 4});
    const void* frame = topFrame(s);
    EXPECT_EQ(stackFrameSize(rt::untag(s), 0), 7u);  // 3 + word 1, whatever the bitmap
    EXPECT_EQ(getRetFunBitmapSize(frame), c.size);
    EXPECT_EQ(getRetFunSize(frame), c.size);
    EXPECT_EQ(isArgGenBigRetFunType(frame), c.funType == 1 ? 1u : 0u);
    if (c.funType == 0) {
      EXPECT_EQ(prim::getRetFunSmallBitmap(s, 0).bitmap, 0b101u);
    }
    if (c.funType == 13) {
      EXPECT_EQ(prim::getRetFunSmallBitmap(s, 0).bitmap, 0u);
    }
    if (c.funType == 1) {
      auto lb = prim::getRetFunLargeBitmap(s, 0);
      EXPECT_EQ(lb.size, 70u);
      // 64 of the 70 bits fill the first word, leaving six set bits in the second: 63.
      EXPECT_EQ(lb.words[1], (std::uint64_t{1} << 6) - 1);
    }
  }
}

TEST_F(Stacks, ByteCodeFramesAndUnderflowAtTheChunkEnd) {
  rt::HeapRef bco = h.bco(x, x, x, 1, {false, true, false});
  rt::HeapRef last = h.stack(2);
  h.pushFrame(last, h.standardFrameInfo(rt::kind::UPDATE_FRAME), {x});
  rt::HeapRef first = h.stack(7);
  h.pushFrame(first, h.standardFrameInfo(rt::kind::UNDERFLOW_FRAME), {last | 1});
  // Five words: the info pointer, the tagged byte-code object and the three words its bitmap
  // describes. The underflow frame therefore starts at offset 5.
  h.pushFrame(first, h.info(rt::kind::RET_BCO), {bco | 2, x, 5, x});
  EXPECT_EQ(stackFrameSize(rt::untag(first), 0), 5u);
  auto lb = prim::getBCOLargeBitmap(first, 0);
  EXPECT_EQ(lb.size, 3u);
  EXPECT_EQ(lb.words[0], 0b010u);
  auto under = prim::advanceStackFrameLocation(first, 0);
  EXPECT_EQ(under.offset, 5u);
  auto next = prim::advanceStackFrameLocation(first, 5);
  EXPECT_EQ(next.flag, 1u);
  EXPECT_EQ(next.chunk, last);  // untagged
  EXPECT_EQ(next.offset, 0u);
  EXPECT_EQ(prim::getUnderflowFrameNextChunk(first, 5), last);
  // The frame at offset 0 is not an underflow frame, so there is no next chunk to report.
  EXPECT_EQ(getUnderflowFrameStack(rt::untag(first), 0), nullptr);
  EXPECT_EQ(prim::advanceStackFrameLocation(last, 0).flag, 0u);
}

TEST_F(Stacks, ReturnFunctionSmallBitmapOfALargePatternIsFatal) {
  rt::HeapRef f = h.fun(h.funInfo(0, 0, 1, 1, 0, {true}), {}, {});
  rt::HeapRef s = h.stack(5);
  h.pushFrame(s, stop, {});
  h.pushFrame(s, h.frameInfo(rt::kind::RET_FUN, 0), {1, f, 9});
  // The call ends the process, so it runs in a child process whose exit code and message are
  // checked; the pattern allows for any address.
  EXPECT_EXIT(prim::getRetFunSmallBitmap(s, 0), ::testing::ExitedWithCode(254),
              "Unexpected ARG_GEN_BIG StgRetFun closure 0x[0-9a-f]+");
}

TEST(HeapPrimitives, WordAndEqualityUpToTag) {
  EXPECT_EQ(prim::aToWord(0x10a2), 0x10a2u);
  // These differ only in the low three tag bits; the next pair is eight bytes apart, so it names
  // two objects.
  EXPECT_EQ(prim::reallyUnsafePtrEqualityUpToTag(0x10a1, 0x10a0), 1u);
  EXPECT_EQ(prim::reallyUnsafePtrEqualityUpToTag(0x10a0, 0x10a8), 0u);
}

}  // namespace
}  // namespace tolmer
