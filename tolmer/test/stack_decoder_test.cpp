/*
 * Checks the stack decoder on stacks built by hand: frames are pushed one by one, the heap takes a
 * snapshot, and decodeStack turns it into a list of typed frames. The last frame pushed is the
 * first one decoded, so expectations run opposite to the pushes. Two builders, chain and
 * deepStack, link chunks through underflow frames, and the list of one chunk goes on with the
 * frames of the next. The closing test exercises SegmentList, a list with shared tails, on its
 * own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/heap.hpp"
#include "tolmer/stack_decoder.hpp"

namespace tolmer::stack {
namespace {

using namespace rt::kind;

// GoogleTest makes a new fixture for each test, so each starts with its own heap. x and y are
// different closures, which lets an assertion tell which field of a frame was read.
struct StackDecoding : ::testing::Test {
  // Declared first because x, y and stop are made through it, and members are initialized in
  // declaration order.
  rt::Heap h;
  rt::HeapRef x = h.constr(h.conInfo(0, 0, "p:M.X", 0), {}, {});
  rt::HeapRef y = h.constr(h.conInfo(0, 0, "p:M.Y", 1), {}, {});
  rt::InfoPtr stop = h.standardFrameInfo(STOP_FRAME);
  std::uint64_t ref(const Box& b) { return prim::aToWord(b.ref); }
  template <class Alt>
  const Alt& as(const StackFrame& f) {
    const Alt* a = f.get_if<Alt>();
    EXPECT_NE(a, nullptr) << show(f);
    return *a;
  }
  // Returns the message of the ErrorCall that f throws, or "(no error)", which matches none of the
  // expected messages. Other exceptions pass through to GoogleTest. *site is written only when the
  // error carries a call site and otherwise keeps its former value.
  template <class F>
  std::string errorCallOf(F&& f, lumo::CallSite* site = nullptr) {
    try {
      f();
    } catch (const lumo::ErrorCall& e) {
      if (site && e.callSite()) *site = *e.callSite();
      return e.message();
    }
    return "(no error)";
  }
};

TEST_F(StackDecoding, EveryFrameKindInOneChunk) {
  rt::HeapRef bco = h.bco(x, x, x, 1, {false, true});
  // The bitmap packs its size into the low six bits and the slot flags above them: 2 | (0b10 << 6)
  // is 130, two slots, the first a reference and the second a raw word. Hence x, 9 in the RET_FUN
  // frame decodes as StackBox, StackWord.
  rt::HeapRef fun = h.fun(h.funInfo(0, 0, 2, 0, 2 | (0b10 << 6)), {}, {});
  rt::HeapRef s = h.stack(40);
  h.pushFrame(s, stop, {});
  h.pushFrame(s, h.standardFrameInfo(UPDATE_FRAME), {x});
  h.pushFrame(s, h.standardFrameInfo(CATCH_FRAME), {y});
  h.pushFrame(s, h.standardFrameInfo(CATCH_STM_FRAME), {x, y});
  h.pushFrame(s, h.standardFrameInfo(CATCH_RETRY_FRAME), {1, x, y});
  h.pushFrame(s, h.standardFrameInfo(ATOMICALLY_FRAME), {x, y});
  // Bit i describes payload word i, and a set bit means a raw word: 0b010 makes 77 a word and
  // leaves x and y references.
  h.pushFrame(s, h.frameInfo(RET_SMALL, 3, 0b010), {x, 77, y});
  h.pushFrame(s, h.largeFrameInfo(RET_BIG, {true, false}), {5, x});
  // The size and the function come before the arguments, whose layout is taken from the function's
  // bitmap, as this frame's info table is given none.
  h.pushFrame(s, h.info(RET_FUN), {2, fun, x, 9});
  h.pushFrame(s, h.info(RET_BCO), {bco, x, 8});
  StgStackClosure d = decodeStack(h.snapshot(s));
  // The size is the 40 words the stack was created with, not the 31 that the frames fill.
  EXPECT_EQ(d.ssc_stack_size, 40u);
  EXPECT_EQ(d.ssc_info.tipe.get(), ClosureType::STACK);
  ASSERT_EQ(d.ssc_stack.size(), 10u);
  const auto& rbco = as<RetBCO<Box>>(d.ssc_stack[0]);
  EXPECT_EQ(ref(rbco.bco), bco);
  EXPECT_EQ(show(rbco.bcoArgs), "[StackBox " + show(asBox(x)) + ",StackWord 8]");
  const auto& rfun = as<RetFun<Box>>(d.ssc_stack[1]);
  EXPECT_EQ(rfun.retFunSize, 2u);
  EXPECT_EQ(ref(rfun.retFunFun), fun);
  EXPECT_EQ(show(rfun.retFunPayload), "[StackBox " + show(asBox(x)) + ",StackWord 9]");
  EXPECT_EQ(show(as<RetBig<Box>>(d.ssc_stack[2]).stack_payload), "[StackWord 5,StackBox " + show(asBox(x)) + "]");
  EXPECT_EQ(show(as<RetSmall<Box>>(d.ssc_stack[3]).stack_payload),
            "[StackBox " + show(asBox(x)) + ",StackWord 77,StackBox " + show(asBox(y)) + "]");
  EXPECT_EQ(ref(as<AtomicallyFrame<Box>>(d.ssc_stack[4]).result), y);
  const auto& retry = as<CatchRetryFrame<Box>>(d.ssc_stack[5]);
  EXPECT_EQ(retry.running_alt_code, 1u);
  EXPECT_EQ(ref(retry.alt_code), y);
  EXPECT_EQ(ref(as<CatchStmFrame<Box>>(d.ssc_stack[6]).handler), y);
  EXPECT_EQ(ref(as<CatchFrame<Box>>(d.ssc_stack[7]).handler), y);
  EXPECT_EQ(ref(as<UpdateFrame<Box>>(d.ssc_stack[8]).updatee), x);
  as<StopFrame<Box>>(d.ssc_stack[9]);
  std::vector<Int> sizes;
  // Sizes include the info word: info, size, function and two arguments make 5 for the RET_FUN
  // frame. The loop leaves out index 9 because stackFrameSize throws for a stop frame.
  for (std::size_t i = 0; i < 9; ++i) sizes.push_back(stackFrameSize(d.ssc_stack[i]));
  EXPECT_EQ(sizes, (std::vector<Int>{4, 5, 3, 4, 3, 4, 3, 2, 2}));
  lumo::CallSite site;
  EXPECT_EQ(errorCallOf([&] { (void)stackFrameSize(d.ssc_stack[9]); }, &site), "Unexpected stack frame type");
  EXPECT_EQ(site, (lumo::CallSite{"error", "tolmer-1.0.0-zi45", "OLVEX.Exts.Stack", "OLVEX/Exts/Stack", 33, 20, 33, 25}));
}

TEST_F(StackDecoding, LargeBitmapsAcrossWordBoundaries) {
  // 64 flags fill one bitmap word exactly, 65 put one flag into a second, and 130 put two into a
  // third.
  for (std::size_t bits : {64u, 65u, 130u}) {
    std::vector<bool> nonPtr(bits);
    std::vector<rt::Word> payload(bits);
    for (std::size_t i = 0; i < bits; ++i) {
      // Three does not divide 64, so the pattern shifts between bitmap words: slot 0 is a raw
      // word, but slot 64 (64 % 3 = 1) is a reference. Reading the first bitmap word again would
      // show up as a mismatch.
      nonPtr[i] = i % 3 == 0;
      payload[i] = nonPtr[i] ? i : x;
    }
    // The two extra words are the frame's info pointer and the stop frame.
    rt::HeapRef s = h.stack(static_cast<std::uint32_t>(bits + 2));
    h.pushFrame(s, stop, {});
    h.pushFrame(s, h.largeFrameInfo(RET_BIG, nonPtr), payload);
    auto frames = decodeStack(h.snapshot(s)).ssc_stack;
    const auto& slots = as<RetBig<Box>>(frames[0]).stack_payload;
    ASSERT_EQ(slots.size(), bits);
    // Alternative 0 of a decoded slot is the raw word, alternative 1 the box.
    for (std::size_t i = 0; i < bits; ++i)
      EXPECT_EQ(slots[i].index(), nonPtr[i] ? 0u : 1u) << bits << " " << i;
  }
  // A function with a large bitmap: its payload also starts at word 3.
  rt::HeapRef fun = h.fun(h.funInfo(0, 0, 3, 1, 0, {false, true, false}), {}, {});
  rt::HeapRef s = h.stack(8);
  h.pushFrame(s, stop, {});
  h.pushFrame(s, h.info(RET_FUN), {3, fun, x, 4, y});
  EXPECT_EQ(show(as<RetFun<Box>>(decodeStack(h.snapshot(s)).ssc_stack[0]).retFunPayload),
            "[StackBox " + show(asBox(x)) + ",StackWord 4,StackBox " + show(asBox(y)) + "]");
}

TEST_F(StackDecoding, FailuresWithTheirCallSites) {
  lumo::CallSite site;
  rt::HeapRef emptyBig = h.stack(3);
  h.pushFrame(emptyBig, stop, {});
  // An empty flag list gives a bitmap of size 0, which is an error and not a frame without
  // payload.
  h.pushFrame(emptyBig, h.largeFrameInfo(RET_BIG, {}), {});
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(h.snapshot(emptyBig)); }, &site), "Invalid large bitmap size 0.");
  EXPECT_EQ(site.module, "OLVEX.Exts.Stack.Decode");
  EXPECT_EQ(site.startLine, 239);

  rt::HeapRef weird = h.stack(3);
  h.pushFrame(weird, stop, {});
  h.pushFrame(weird, h.info(CONSTR), {});
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(h.snapshot(weird)); }, &site), "Unexpected closure type on stack: CONSTR");
  EXPECT_EQ(site.startLine, 380);
  EXPECT_EQ(site.startColumn, 14);

  // The snapshot is made directly from x, a constructor, so the decoder itself has to notice the
  // wrong kind. The message displays the info table of x.
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(rt::StackSnapshot{x}); }, &site),
            "Expected STACK closure, got StgInfoTable {entry = Nothing, ptrs = 0, nptrs = 0, tipe = CONSTR, "
            "srtlen = 0, code = Nothing}");
  EXPECT_EQ(site, (lumo::CallSite{"error", "tolmer-1.0.0-zi45", "OLVEX.Exts.Stack.Decode", "OLVEX/Exts/Stack/Decode",
                                  418, 10, 418, 15}));

  // Words have 8 bytes, so 24 becomes 3 and -8 keeps its sign as -1. 12 is one and a half words
  // and raises an error instead of being rounded.
  EXPECT_EQ(bytesToWords(byteOffset(24)).offsetInWords(), 3);
  EXPECT_EQ(bytesToWords(byteOffset(-8)).offsetInWords(), -1);
  EXPECT_EQ(errorCallOf([&] { (void)bytesToWords(byteOffset(12)); }, &site), "Unexpected struct alignment!");
  EXPECT_EQ(site.file, "OLVEX/Exts/Stack/Constants");
  EXPECT_EQ(show(offsetStgRetFunFramePayload), "3");
  EXPECT_EQ(show(std::vector<Pointerness>{Pointerness::Pointer, Pointerness::NonPointer}), "[Pointer,NonPointer]");
}

// n chunks, each an update frame over an underflow frame, the last ending in a stop frame.
rt::HeapRef chain(rt::Heap& h, rt::HeapRef x, int n) {
  // Built from the bottom up, since an underflow frame needs the reference of the chunk below it.
  // The bottom chunk takes 3 words (stop 1, update 2), the others 4 (underflow 2, update 2).
  rt::HeapRef next = h.stack(3);
  h.pushFrame(next, h.standardFrameInfo(STOP_FRAME), {});
  h.pushFrame(next, h.standardFrameInfo(UPDATE_FRAME), {x});
  for (int i = 1; i < n; ++i) {
    rt::HeapRef c = h.stack(4);
    // The reference carries a 2 in its low bits, which the decoder must clear before following it.
    h.pushFrame(c, h.standardFrameInfo(UNDERFLOW_FRAME), {next | 2});
    h.pushFrame(c, h.standardFrameInfo(UPDATE_FRAME), {x});
    next = c;
  }
  return next;
}

TEST_F(StackDecoding, SeveralChunks) {
  StgStackClosure two = decodeStack(h.snapshot(chain(h, x, 2)));
  EXPECT_EQ(two.ssc_stack_size, 4u);
  ASSERT_EQ(two.ssc_stack.size(), 4u);  // update, underflow, then the second chunk's update, stop
  const auto& under = as<UnderflowFrame<Box>>(two.ssc_stack[1]);
  EXPECT_EQ(under.nextChunk->ssc_stack_size, 3u);
  EXPECT_EQ(under.nextChunk->ssc_stack.size(), 2u);
  as<UpdateFrame<Box>>(two.ssc_stack[2]);
  as<StopFrame<Box>>(two.ssc_stack[3]);
  // length counts boxes, not frames: one in the top update frame, one in the chunk nested in the
  // underflow frame, one in the second chunk's update frame further down the list.
  EXPECT_EQ(length(two), 3u);  // the nested chunk's positions count once more through the underflow frame

  StgStackClosure twenty = decodeStack(h.snapshot(chain(h, x, 20)));
  EXPECT_EQ(twenty.ssc_stack.size(), 2u * 20u);
  const GenStgStackClosure<Box>* c = &twenty;
  int depth = 1;
  // Index 1 is the lowest frame of the chunk itself. In the last chunk that is the stop frame, for
  // which get_if gives null and ends the walk.
  while (const auto* u = c->ssc_stack[1].get_if<UnderflowFrame<Box>>()) {
    c = &*u->nextChunk;
    ++depth;
  }
  EXPECT_EQ(depth, 20);
}


// `chunks` chunks of `frames` frames each (update frames, then the underflow
// frame or, in the last chunk, the stop frame), the first chunk on top.
rt::HeapRef deepStack(rt::Heap& h, rt::HeapRef x, std::uint32_t chunks, std::uint32_t frames) {
  rt::InfoPtr update = h.standardFrameInfo(UPDATE_FRAME), under = h.standardFrameInfo(UNDERFLOW_FRAME);
  // Zero means that no chunk lies below yet, so the first pass builds the last chunk and gives it
  // the stop frame.
  rt::HeapRef next = 0;
  for (std::uint32_t i = 0; i < chunks; ++i) {
    rt::HeapRef c = h.stack(2 * frames);
    if (next)
      h.pushFrame(c, under, {next});
    else
      h.pushFrame(c, h.standardFrameInfo(STOP_FRAME), {});
    // The frame pushed straight onto the chunk's bottom frame gets x + 8; with 100 frames the top
    // one gets x + 792. With one frame per chunk nothing is pushed here.
    for (std::uint32_t f = 1; f < frames; ++f) h.pushFrame(c, update, {x + 8 * f});
    next = c;
  }
  return next;
}

TEST_F(StackDecoding, ManyChunksHoldEachFrameOnce) {
  // A thousand chunks of a hundred frames: each chunk's list is its own
  // frames followed by the next chunk's list, shared rather than copied.
  constexpr std::uint32_t kChunks = 1000, kFrames = 100;
  // Copied lists would hold 100 * (1000 + 999 + ... + 1) = 50,050,000 frames; shared ones hold
  // 100,000.
  StgStackClosure s = decodeStack(h.snapshot(deepStack(h, x, kChunks, kFrames)));
  ASSERT_EQ(s.ssc_stack.size(), std::size_t{kChunks} * kFrames);
  const GenStgStackClosure<Box>* c = &s;
  for (std::uint32_t k = 0; k < kChunks; ++k) {
    ASSERT_EQ(c->ssc_stack.size(), std::size_t{kChunks - k} * kFrames);
    const StackFrame& last = c->ssc_stack[kFrames - 1];
    if (k + 1 == kChunks) {
      as<StopFrame<Box>>(last);
      break;
    }
    const auto& under = as<UnderflowFrame<Box>>(last);
    // The next chunk's decoding and the rest of this list are the same cells.
    EXPECT_EQ(&under.nextChunk->ssc_stack[0], &c->ssc_stack[kFrames]);
    c = &*under.nextChunk;
  }
  // Iteration and indexing agree across all the segments.
  std::size_t i = 0;
  for (const StackFrame& f : s.ssc_stack) {
    // Addresses are compared because frames at the same height in different chunks hold equal
    // updatees.
    ASSERT_EQ(&f, &s.ssc_stack[i]) << i;
    ++i;
  }
  EXPECT_EQ(i, s.ssc_stack.size());
  EXPECT_EQ(ref(as<UpdateFrame<Box>>(s.ssc_stack[s.ssc_stack.size() - 2]).updatee), x + 8);
}

TEST_F(StackDecoding, LongChainsOfChunksDecodeAndGoAway) {
  // A hundred thousand chunks of one frame each, decoded and freed without
  // recursion along the chain.
  constexpr std::uint32_t kChunks = 100'000;
  {
    // The inner scope runs the destructor before the test ends; one nested call per chunk would go
    // 100,000 levels deep there.
    StgStackClosure s = decodeStack(h.snapshot(deepStack(h, x, kChunks, 1)));
    EXPECT_EQ(s.ssc_stack.size(), kChunks);
    as<StopFrame<Box>>(s.ssc_stack.back());
  }
  SUCCEED();
}

TEST_F(StackDecoding, SharedListsDisplayAsFlatOnes) {
  // Three chunks: the decoded value prints exactly as one built from flat lists.
  StgStackClosure s = decodeStack(h.snapshot(chain(h, x, 3)));
  StgInfoTable update = info_tbl(s.ssc_stack[0]), under = info_tbl(s.ssc_stack[1]), stopT = info_tbl(s.ssc_stack[5]);
  auto upd = [&] { return StackFrame(UpdateFrame<Box>{update, asBox(x)}); };
  // Built from the last chunk up, because each underflow frame embeds the closure below it. The
  // sizes 3, 4 and 4 are those that chain allocates.
  GenStgStackClosure<Box> third{s.ssc_info, 3, std::vector<StackFrame>{upd(), StopFrame<Box>{stopT}}};
  GenStgStackClosure<Box> second{s.ssc_info, 4,
                                 std::vector<StackFrame>{upd(), UnderflowFrame<Box>{under, third}, upd(),
                                                         StopFrame<Box>{stopT}}};
  GenStgStackClosure<Box> first{s.ssc_info, 4,
                                std::vector<StackFrame>{upd(), UnderflowFrame<Box>{under, second}, upd(),
                                                        UnderflowFrame<Box>{under, third}, upd(),
                                                        StopFrame<Box>{stopT}}};
  EXPECT_EQ(show(s), show(first));
  // Three chunks give 7 boxes: 1 in the top update frame, 3 in the nested second chunk, and 3
  // again where its frames continue the list.
  EXPECT_EQ(length(s), length(first));
  EXPECT_EQ(s.ssc_stack.size(), 6u);
}

TEST_F(StackDecoding, TheFirstFailureInFrameOrderIsReported) {
  // Chunk 1 holds a frame of a heap kind; chunk 2, later, a large bitmap of size 0.
  rt::HeapRef second = h.stack(3);
  h.pushFrame(second, stop, {});
  h.pushFrame(second, h.largeFrameInfo(RET_BIG, {}), {});
  rt::HeapRef first = h.stack(6);
  h.pushFrame(first, h.standardFrameInfo(UNDERFLOW_FRAME), {second});
  // Pushed last, this frame is met first. Decoding the second chunk ahead of it would report the
  // bitmap error instead.
  h.pushFrame(first, h.info(CONSTR), {});
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(h.snapshot(first)); }), "Unexpected closure type on stack: CONSTR");

  // A later chunk that is not a stack fails when its underflow frame is reached, after the frames above it.
  rt::HeapRef notStack = h.stack(6);
  h.pushFrame(notStack, h.standardFrameInfo(UNDERFLOW_FRAME), {x});
  EXPECT_THAT(errorCallOf([&] { (void)decodeStack(h.snapshot(notStack)); }),
              ::testing::StartsWith("Expected STACK closure, got "));
  // Puts a second bad frame above the underflow frame of the same stack; the new snapshot now
  // fails on the upper one.
  h.pushFrame(notStack, h.info(CONSTR), {});
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(h.snapshot(notStack)); }), "Unexpected closure type on stack: CONSTR");
}

TEST_F(StackDecoding, DamagedChunkChainsFailClearly) {
  // An underflow frame leading to a chunk without frames.
  rt::HeapRef empty = h.stack(4);
  rt::HeapRef top = h.stack(4);
  h.pushFrame(top, h.standardFrameInfo(UNDERFLOW_FRAME), {empty});
  h.pushFrame(top, h.standardFrameInfo(UPDATE_FRAME), {x});
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(h.snapshot(top)); }), "Stack chunk without frames");

  // Chunks whose underflow frames lead back to the first.
  rt::HeapRef a = h.stack(2), b = h.stack(2);
  h.pushFrame(a, h.standardFrameInfo(UNDERFLOW_FRAME), {b});
  // The way back to a carries a tag, so its raw value differs from the reference that decoding
  // began with, though the chunk is the same.
  h.pushFrame(b, h.standardFrameInfo(UNDERFLOW_FRAME), {a | 1});
  EXPECT_EQ(errorCallOf([&] { (void)decodeStack(h.snapshot(a)); }), "Stack chunks form a cycle");
}

TEST(SegmentList, IndexingAndIterationMatchAFlatList) {
  // Segments of 1 to 7 cells, each list sharing the one before it as its tail.
  SegmentList<int> list;
  std::vector<int> flat;
  int next = 0;
  for (int seg = 0; seg < 300; ++seg) {
    std::vector<int> items(static_cast<std::size_t>(1 + seg % 7));
    for (int& v : items) v = next++;
    flat.insert(flat.begin(), items.begin(), items.end());
    // The old list becomes the tail of the new one. The items had to be copied into flat before
    // this line moves them away.
    list = SegmentList<int>(std::move(items), list);
  }
  // 300 segments hold 1197 cells: 42 rounds of 1 + 2 + ... + 7 = 28, then 1 to 6 once more.
  ASSERT_EQ(list.size(), flat.size());
  for (std::size_t i = 0; i < list.size(); ++i) ASSERT_EQ(list[i], flat[i]) << i;
  EXPECT_TRUE(std::equal(list.begin(), list.end(), flat.begin(), flat.end()));
  EXPECT_EQ(list.front(), flat.front());
  // The first segment had one cell, holding 0, and later segments all went in front of it.
  EXPECT_EQ(list.back(), 0);
  EXPECT_THROW((void)list.at(list.size()), std::out_of_range);
  EXPECT_TRUE(SegmentList<int>(std::vector<int>{}, SegmentList<int>()).empty());
  EXPECT_EQ(show(SegmentList<int>({1, 2}, SegmentList<int>{3})), "[1,2,3]");
}

}  // namespace
}  // namespace tolmer::stack
