/*
 * Checks how the raw contents of thread and stack objects become typed values. Flag words are
 * split into known flags and a remainder, state numbers are turned into named values, and whole
 * objects are read from a test heap in both the plain and the profiling layout. threadInit and
 * expectFields belong together: one sets the raw numbers, the other states what they must decode
 * to in either layout, so a change to one needs the same change in the other.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "runtime/heap.hpp"
#include "tolmer/ffi_closures.hpp"

namespace tolmer {
namespace {

TEST(TsoFlagsParser, Table) {
  struct Case { Word32 w; std::string shown; };
  // Known flags come out in rising bit order, and whatever bits are left over are gathered in one
  // unknown value at the end. For 0x243 the known bits are 0x2 and 0x40, and the rest is 0x201, or
  // 513.
  for (const auto& c : std::array<Case, 6>{{
           {0, "[]"},
           {0x1, "[TsoFlagsUnknownValue 1]"},
           {0x20, "[TsoFlagsUnknownValue 32]"},
           {0x243, "[TsoLocked,TsoMarked,TsoFlagsUnknownValue 513]"},
           {0x1FE, "[TsoLocked,TsoBlockx,TsoInterruptible,TsoStoppedOnBreakpoint,TsoMarked,TsoSqueezed,"
                   "TsoAllocLimit,TsoFlagsUnknownValue 32]"},
           {0x4, "[TsoBlockx]"}}})
    EXPECT_EQ(show(parseTsoFlags(c.w)), c.shown) << c.w;
  EXPECT_TRUE(isSet(0x2, 0x3));
  EXPECT_FALSE(isSet(0x4, 0x3));
  // The mask comes first and the word second. Removing 0x2 from 0x3 leaves 0x1, but a bit that was
  // not set gets switched on, so unset clears a flag only after isSet has confirmed it.
  EXPECT_EQ(unset(0x2, 0x3), 0x1u);
  EXPECT_EQ(unset(0x4, 0x3), 0x7u);  // exclusive or
}

TEST(ThreadEnumerationParsers, EveryValueAndUnknownOnes) {
  // The array index is the raw number. 0 and 5 lie just outside the known states on either side.
  const char* whatNext[] = {"WhatNextUnknownValue 0", "ThreadRunOLVEX", "ThreadInterpret", "ThreadKilled",
                            "ThreadComplete", "WhatNextUnknownValue 5"};
  for (Word16 v = 0; v < 6; ++v) EXPECT_EQ(show(parseWhatNext(v)), whatNext[v]);
  // The known numbers have a gap at 8 and 9, so a plain upper-bound check would not be enough to
  // tell valid from unknown.
  const char* whyBlocked[] = {"NotBlocked", "BlockedOnMVar", "BlockedOnBlackHole", "BlockedOnRead",
                              "BlockedOnWrite", "BlockedOnDelay", "BlockedOnSTM", "BlockedOnDoProc",
                              "WhyBlockedUnknownValue 8", "WhyBlockedUnknownValue 9", "BlockedOnCCall",
                              "BlockedOnCCall_Interruptible", "BlockedOnMsgThrowTo", "ThreadMigrating",
                              "BlockedOnMVarRead", "WhyBlockedUnknownValue 15"};
  for (Word16 v = 0; v < 16; ++v) EXPECT_EQ(show(parseWhyBlocked(v)), whyBlocked[v]) << v;
  EXPECT_EQ(show(parseWhyBlocked(65535)), "WhyBlockedUnknownValue 65535");
}

rt::TsoInit threadInit() {
  // The values differ from one another, so a reader that used a neighbouring field's offset would
  // be caught.
  rt::TsoInit s;
  s.whatNext = 4;
  s.flags = 0x243;
  s.whyBlocked = 14;
  s.threadId = ~Word64{0};
  s.savedErrno = 11;
  s.dirty = 1;
  s.allocLimit = -100;
  s.totStackSize = 1024;
  return s;
}

void expectFields(const TSOFields& f) {
  EXPECT_EQ(f.tso_what_next, ThreadComplete);
  EXPECT_EQ(f.tso_why_blocked, BlockedOnMVarRead);
  EXPECT_EQ(show(f.tso_flags), "[TsoLocked,TsoMarked,TsoFlagsUnknownValue 513]");
  EXPECT_EQ(f.tso_threadId, ~Word64{0});
  EXPECT_EQ(f.tso_saved_errno, 11u);
  EXPECT_EQ(f.tso_dirty, 1u);
  EXPECT_EQ(f.tso_alloc_limit, -100);
  EXPECT_EQ(f.tso_tot_stack_size, 1024u);
  EXPECT_FALSE(f.tso_prof);
}

TEST(FieldReaders, ThreadAndStackInBothLayouts) {
  bool called = false;
  // Records whether the profiling reader was consulted. It must not be for these threads, even in
  // the profiling layout, and tso_prof must come back empty.
  ProfReader reader = [&](Addr) { called = true; return Opt<CostCentreStack>{}; };
  rt::Heap plain;
  expectFields(ffi_closures_profiling_disabled::peekTSOFields(reader, rt::untag(plain.tso(threadInit()))));
  rt::Heap prof(rt::HeapLayout::Profiling);
  expectFields(ffi_closures_profiling_enabled::peekTSOFields(reader, rt::untag(prof.tso(threadInit()))));
  EXPECT_FALSE(called);

  rt::HeapRef s = plain.stack(10);
  std::byte* o = rt::untag(s);
  // The two marker bytes are written directly at offsets 12 and 13, so dirty and marking can be
  // told apart.
  o[12] = std::byte{1};
  o[13] = std::byte{2};
  StackFields f = ffi_closures_profiling_disabled::peekStackFields(o);
  EXPECT_EQ(f.stack_size, 10u);
  EXPECT_EQ(f.stack_dirty, 1u);
  EXPECT_EQ(f.stack_marking, 2u);
  // The stack pointer of a fresh stack is one past its last word: the words start at offset 24 and
  // ten of them take 80 bytes. In the profiling layout below they start at 40, and three words
  // take 24.
  EXPECT_EQ(f.stack_sp.value, reinterpret_cast<std::uintptr_t>(o + 24 + 80));

  rt::HeapRef ps = prof.stack(3);
  StackFields pf = ffi_closures_profiling_enabled::peekStackFields(rt::untag(ps));
  EXPECT_EQ(pf.stack_size, 3u);
  EXPECT_EQ(pf.stack_sp.value, reinterpret_cast<std::uintptr_t>(rt::untag(ps) + 40 + 24));
}

}  // namespace
}  // namespace tolmer
