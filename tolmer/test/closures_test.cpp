/*
 * Pins down how heap closures and stack frames behave over a payload type: which fields count as
 * elements and in what order, how mapping, folds and traversal walk them, how accessors fail on a
 * missing field, and the exact text they display as. The closure tests share samples(), which
 * lists the closure kinds in variant order, so a kind is picked by its number, such as all[20] for
 * IntClosure. Payload addresses are made-up numbers that are compared or printed, and addr turns
 * them into integers. The stack tests build their frames by hand from itbl and chunk.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tolmer/closures.hpp"

namespace tolmer {
namespace {

using Addrs = std::vector<std::uint64_t>;

// Fields other than tipe keep their defaults, which display as zero counts and Nothing.
StgInfoTable itbl(ClosureType k) {
  StgInfoTable t;
  t.tipe = k;
  return t;
}
// Display text of a default-constructed table. Expected strings splice it in wherever a closure or
// frame was built with an untouched table.
const std::string kItbl0 = "StgInfoTable {entry = Nothing, ptrs = 0, nptrs = 0, tipe = INVALID_OBJECT, srtlen = 0, code = Nothing}";

Box bx(std::uintptr_t r) { return Box{r}; }
// Besides unpacking a box for comparison, this is the function the tests hand to fmap to get a
// structure of integers, on which sum, minimum and the like can work.
std::uint64_t addr(const Box& b) { return prim::aToWord(b.ref); }

// The boxes rise in steps of 0x10 in element order, so the expected list reads straight off these
// assignments. With a label the closure has seven elements, without one six.
TSOClosure<Box> tso(bool label) {
  TSOClosure<Box> t;
  t.info = StgInfoTable{};
  t.link = bx(0x10); t.global_link = bx(0x20); t.tsoStack = bx(0x30); t.trec = bx(0x40);
  t.blocked_exceptions = bx(0x50); t.bq = bx(0x60);
  if (label) t.thread_label = bx(0x70);
  // One known flag and one carrying a raw number, so the display test sees both forms in a single
  // list.
  t.flags = {TsoLocked, TsoFlagsUnknownValue(512)};
  // The largest unsigned id would print as -1 if it were treated as signed, while alloc_limit
  // below must print as -1.
  t.threadId = std::numeric_limits<Word64>::max();
  t.alloc_limit = -1;
  return t;
}

// One sample of every alternative with its element positions, in order.
struct Sample {
  GenClosure<Box> c;
  // What toList must yield, in this order. It is empty for closures that hold just raw words,
  // numbers or a bare table.
  Addrs positions;
};
// The order must match the alternatives of the closure variant. The first test checks each entry's
// place against its index, and other tests use fixed numbers such as all[17], so inserting an
// entry in the middle shifts those as well.
std::vector<Sample> samples() {
  StgInfoTable i;
  return {
      {ConstrClosure<Box>{i, {bx(0x10), bx(0x18)}, {5}, "p", "M", "C"}, {0x10, 0x18}},
      {FunClosure<Box>{i, {bx(0x10)}, {}}, {0x10}},
      {ThunkClosure<Box>{i, {}, {1, 2}}, {}},
      {SelectorClosure<Box>{i, bx(0x10)}, {0x10}},
      {PAPClosure<Box>{i, 2, 2, bx(0x10), {bx(0x20), bx(0x28)}}, {0x10, 0x20, 0x28}},
      {APClosure<Box>{i, 2, 3, bx(0x10), {}}, {0x10}},
      {APStackClosure<Box>{i, bx(0x10), {bx(0x20)}}, {0x10, 0x20}},
      {IndClosure<Box>{i, bx(0x10)}, {0x10}},
      {BCOClosure<Box>{i, bx(0x10), bx(0x20), bx(0x30), 1, 7, {5}}, {0x10, 0x20, 0x30}},
      {BlackholeClosure<Box>{i, bx(0x10)}, {0x10}},
      {ArrWordsClosure<Box>{i, 16, {1, 2}}, {}},
      {MutArrClosure<Box>{i, 2, 3, {bx(0x10), bx(0x20)}}, {0x10, 0x20}},
      {SmallMutArrClosure<Box>{i, 1, {bx(0x10)}}, {0x10}},
      {MVarClosure<Box>{i, bx(0x10), bx(0x20), bx(0x30)}, {0x10, 0x20, 0x30}},
      {IOPortClosure<Box>{i, bx(0x10), bx(0x20), bx(0x30)}, {0x10, 0x20, 0x30}},
      {MutVarClosure<Box>{i, bx(0x10)}, {0x10}},
      {BlockingQueueClosure<Box>{i, bx(0x10), bx(0x20), bx(0x30), bx(0x40)}, {0x10, 0x20, 0x30, 0x40}},
      {WeakClosure<Box>{i, bx(0x10), bx(0x20), bx(0x30), bx(0x40), bx(0x50)}, {0x10, 0x20, 0x30, 0x40, 0x50}},
      {tso(true), {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}},
      {StackClosure<Box>{i, 10, 1, 0}, {}},
      {IntClosure<Box>{PInt, -5}, {}},
      {WordClosure<Box>{PWord, 5}, {}},
      {Int64Closure<Box>{PInt64, -5}, {}},
      {Word64Closure<Box>{PWord64, 5}, {}},
      {AddrClosure<Box>{PAddr, Addr{0x1000}}, {}},
      {FloatClosure<Box>{PFloat, 1.5f}, {}},
      {DoubleClosure<Box>{PDouble, -2.5}, {}},
      {OtherClosure<Box>{i, {bx(0x10)}, {3}}, {0x10}},
      {UnsupportedClosure<Box>{i}, {}},
      {UnknownTypeWordSizedPrimitive<Box>{9}, {}},
  };
}

TEST(ClosureModel, PositionsOfEveryAlternativeBesideAllClosures) {
  auto all = samples();
  // An alternative added to the variant without a sample stops the test here, before the per-entry
  // checks could pass on an incomplete list.
  ASSERT_EQ(all.size(), GenClosure<Box>::kAlternatives);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const auto& s = all[k];
    EXPECT_EQ(s.c.index(), k);
    Addrs got;
    for (const Box& b : toList(s.c)) got.push_back(addr(b));
    EXPECT_EQ(got, s.positions) << s.c.alternativeName();
    EXPECT_EQ(length(s.c), s.positions.size());
    EXPECT_EQ(null(s.c), s.positions.empty());
    Addrs refs;
    for (const Box& b : allClosures(s.c)) refs.push_back(addr(b));
    // allClosures agrees with toList except for a thread: toList yields its seven boxes, but
    // allClosures yields none.
    EXPECT_EQ(refs, s.c.get_if<TSOClosure<Box>>() ? Addrs{} : s.positions) << s.c.alternativeName();
  }
  // An absent optional box is skipped rather than counted: a thread without its label has 6
  // elements, and a weak closure without weakLink refers to 4 closures instead of 5.
  EXPECT_EQ(length(GenClosure<Box>(tso(false))), 6u);
  EXPECT_EQ(allClosures(GenClosure<Box>(WeakClosure<Box>{{}, bx(1), bx(2), bx(3), bx(4), std::nullopt})).size(), 4u);
}

// Copies, moves and assignments between any two alternatives (the first
// one, whose destruction is in line, holding storage of its own) leave the
// target equal to the source and free what the target held.
TEST(ClosureModel, CopiesAndAssignmentsBetweenAlternatives) {
  std::vector<GenClosure<Box>> values;
  // The temporary vector lives until the loop ends, so its closures can be moved out instead of
  // copied.
  for (Sample& s : samples()) values.push_back(std::move(s.c));
  // Forty characters are more than common std::string implementations keep in place, so these
  // strings own heap blocks that a faulty copy would share and a skipped destructor would leak.
  values.push_back(ConstrClosure<Box>{StgInfoTable{}, {bx(0x10), bx(0x18), bx(0x20), bx(0x28)}, {1, 2, 3, 4, 5},
                                      std::string(40, 'p'), std::string(40, 'M'), std::string(40, 'C')});
  for (const GenClosure<Box>& from : values) {
    // The display text serves as the equality test, since it spells out the fields of whichever
    // alternative is held.
    const std::string expected = show(from);
    GenClosure<Box> copy(from);
    EXPECT_EQ(show(copy), expected);
    GenClosure<Box> moved(std::move(copy));
    EXPECT_EQ(show(moved), expected);
    // With 30 samples and the extra constructor there are 31 x 31 = 961 pairs, including a value
    // assigned over its own kind. Each pair goes through copy assignment and then move assignment.
    for (const GenClosure<Box>& to : values) {
      GenClosure<Box> target(to);
      target = from;
      EXPECT_EQ(show(target), expected) << show(to);
      // The move takes from a fresh copy because it may empty its source, and from is still needed
      // for the remaining targets.
      GenClosure<Box> other(to), source(from);
      other = std::move(source);
      EXPECT_EQ(show(other), expected) << show(to);
      EXPECT_EQ(other.index(), from.index());
    }
  }
}

TEST(ClosureModel, AccessorsOnPresentAndMissingFields) {
  auto all = samples();
  // True only when get throws a RecordFieldError that names the expected field. A normal return
  // gives false, and an exception of another type escapes and fails the test.
  auto failsNaming = [](auto&& get, const char* field) {
    try {
      get();
    } catch (const lumo::RecordFieldError& e) {
      return e.field() == field;
    }
    return false;
  };
  const auto& con = all[0].c;
  EXPECT_EQ(name(con), "C");
  EXPECT_EQ(dataArgs(con), std::vector<Word>{5});
  EXPECT_NO_THROW((void)info(all[27].c));   // OtherClosure
  EXPECT_NO_THROW((void)info(all[28].c));   // UnsupportedClosure
  // Primitive closures carry a ptipe in place of an info table, so info has no field to read here.
  EXPECT_TRUE(failsNaming([&] { (void)info(all[20].c); }, "info"));  // IntClosure
  EXPECT_EQ(wordVal(all[21].c), 5u);
  // wordVal belongs to two alternatives, WordClosure and the unknown word-sized primitive.
  // IntClosure also holds a number, but under another field name, so it must fail.
  EXPECT_EQ(wordVal(all[29].c), 9u);
  EXPECT_TRUE(failsNaming([&] { (void)wordVal(all[20].c); }, "wordVal"));
  // In all three kinds value is the third box, after two others, so returning a neighbour would
  // give 0x10, 0x20 or 0x40 instead.
  EXPECT_EQ(addr(value(all[13].c)), 0x30u);
  EXPECT_EQ(addr(value(all[14].c)), 0x30u);
  EXPECT_EQ(addr(value(all[17].c)), 0x30u);
  EXPECT_EQ(addr(link(all[16].c)), 0x10u);
  EXPECT_EQ(addr(link(all[18].c)), 0x10u);
  EXPECT_EQ(arity(all[4].c), 2u);
  // The AP sample has the counts 2 and 3 side by side, and the BCO sample has 1 and 7, so picking
  // up the neighbouring number would show.
  EXPECT_EQ(arity(all[5].c), 2u);
  EXPECT_EQ(arity(all[8].c), 1u);
  EXPECT_EQ(mccPtrs(all[11].c), 2u);
  EXPECT_EQ(mccPtrs(all[12].c), 1u);
  // The array sample has 2 pointers but size 3, which keeps the two accessors apart. The small
  // array has no size field at all.
  EXPECT_EQ(mccSize(all[11].c), 3u);
  EXPECT_TRUE(failsNaming([&] { (void)mccSize(all[12].c); }, "mccSize"));
  EXPECT_EQ(ptipe(all[26].c), PDouble);
  EXPECT_TRUE(failsNaming([&] { (void)ptipe(con); }, "ptipe"));

  GenStackFrame<Box> update = UpdateFrame<Box>{{}, bx(8)};
  GenStackFrame<Box> catchF = CatchFrame<Box>{{}, bx(16)};
  GenStackFrame<Box> stm = CatchStmFrame<Box>{{}, bx(8), bx(16)};
  GenStackFrame<Box> stop = StopFrame<Box>{itbl(ClosureType::STOP_FRAME)};
  EXPECT_EQ(addr(handler(catchF)), 16u);
  // This frame holds two boxes, 8 and 16, and the handler is the second one.
  EXPECT_EQ(addr(handler(stm)), 16u);
  EXPECT_TRUE(failsNaming([&] { (void)handler(update); }, "handler"));
  EXPECT_TRUE(failsNaming([&] { (void)stack_payload(update); }, "stack_payload"));
  EXPECT_TRUE(failsNaming([&] { (void)bcoArgs(stop); }, "bcoArgs"));
  EXPECT_TRUE(failsNaming([&] { (void)retFunSize(stop); }, "retFunSize"));
  EXPECT_EQ(info_tbl(stop).tipe.get(), ClosureType::STOP_FRAME);
}

TEST(ClosureModel, DeferredPrimitiveTypeFailsOnlyWhenRead) {
  // The type is a computation that throws when it is read, while the integer beside it is an
  // ordinary value.
  IntClosure<Box> broken{Deferred<PrimType>::lazy([]() -> PrimType { throw std::runtime_error("ptipe"); }), 7};
  // Building the variant must carry the computation over without running it, or the exception
  // would already escape here.
  GenClosure<Box> c = broken;
  EXPECT_EQ(intVal(c), 7);
  EXPECT_THROW((void)ptipe(c), std::runtime_error);
  // Display prints ptipe, so it has to run the computation. It throws again although the read
  // above has already failed once.
  EXPECT_THROW((void)show(c), std::runtime_error);
}

TEST(ClosureModel, MappingKeepsEveryOtherField) {
  // The table has a tipe other than the default, so a mapping that rebuilt the table instead of
  // carrying it over would be noticed.
  GenClosure<Box> c = ConstrClosure<Box>{itbl(ClosureType::CONSTR_1_1), {bx(0x10a2)}, {7, 8}, "p", "M", "C"};
  GenClosure<std::uint64_t> m = fmap(addr, c);
  const auto& mc = std::get<ConstrClosure<std::uint64_t>>(m.variant());
  EXPECT_EQ(mc.ptrArgs, (std::vector<std::uint64_t>{0x10a2}));
  EXPECT_EQ(mc.dataArgs, (std::vector<Word>{7, 8}));
  EXPECT_EQ(mc.info.tipe.get(), ClosureType::CONSTR_1_1);
  // The mapped element prints as the plain decimal 4258, which is 0x10a2. As a box it would have
  // printed as 0x10a0/2.
  EXPECT_EQ(show(m), "ConstrClosure {info = StgInfoTable {entry = Nothing, ptrs = 0, nptrs = 0, tipe = CONSTR_1_1, "
                     "srtlen = 0, code = Nothing}, ptrArgs = [4258], dataArgs = [7,8], pkg = \"p\", modl = \"M\", "
                     "name = \"C\"}");
  int calls = 0;
  GenClosure<Box> weak = WeakClosure<Box>{{}, bx(1), bx(2), bx(3), bx(4), std::nullopt};
  // The function runs once for each box that is present, so the missing weakLink costs no call and
  // stays missing in the result.
  auto mw = fmap([&](const Box& b) { ++calls; return addr(b) * 10; }, weak);
  EXPECT_EQ(calls, 4);
  EXPECT_FALSE(std::get<WeakClosure<std::uint64_t>>(mw.variant()).weakLink);
  EXPECT_EQ(toList(mw), (Addrs{10, 20, 30, 40}));
  // The words of a byte array are data and not elements, so they pass through the mapping
  // unchanged.
  auto arr = fmap(addr, samples()[10].c);
  EXPECT_EQ(std::get<ArrWordsClosure<std::uint64_t>>(arr.variant()).arrWords, (std::vector<Word>{1, 2}));
  // The function box counts as an element along with the two payload boxes, which makes three
  // nines.
  EXPECT_EQ(toList(fmapConst(std::uint64_t{9}, samples()[4].c)), (Addrs{9, 9, 9}));
}

TEST(ClosureModel, FoldsTraversalAndEmptyStructures) {
  // The elements are 16, 32 and 48 in that order, and the folds below are worked out from them.
  // Their sum is 96, or 0x60.
  auto bco = fmap(addr, samples()[8].c);
  EXPECT_EQ(sum(bco), 0x60u);
  EXPECT_EQ(product(fmap(addr, samples()[12].c)), 0x10u);
  EXPECT_TRUE(elem(std::uint64_t{0x20}, bco));
  EXPECT_FALSE(elem(std::uint64_t{0x21}, bco));
  // Grouping from the right prepends 48 to the seed first and 16 last, so the seed ends up at the
  // back. The left fold after it starts from the seed and leaves it in front.
  EXPECT_EQ(foldr([](std::uint64_t e, std::string acc) { return std::to_string(e) + ":" + acc; }, std::string("z"), bco),
            "16:32:48:z");
  EXPECT_EQ(foldl([](std::string acc, std::uint64_t e) { return acc + ":" + std::to_string(e); }, std::string("z"), bco),
            "z:16:32:48");
  // Subtraction tells the groupings apart. From the right, 32 - 48 wraps to 2^64 - 16, and 16
  // minus that wraps back to 32. From the left, 16 - 32 - 48 gives 2^64 - 64, so that expectation
  // has to be computed in unsigned arithmetic.
  EXPECT_EQ(foldr1([](std::uint64_t a, std::uint64_t b) { return a - b; }, bco), 16 - (32 - 48));
  EXPECT_EQ(foldl1([](std::uint64_t a, std::uint64_t b) { return a - b; }, bco), std::uint64_t{16} - 32 - 48);
  // Joining strings depends on order, so a fold that combined the pieces in another order would be
  // caught, which a sum would not show.
  EXPECT_EQ(foldMap([](std::uint64_t e) { return std::to_string(e); }, bco, std::string(), std::plus<>()),
            "163248");
  EXPECT_EQ(foldMapStrict([](std::uint64_t e) { return std::to_string(e); }, bco, std::string(), std::plus<>()),
            "163248");
  // f itself runs from the first position to the last, in both forms.
  for (bool strict : {false, true}) {
    std::vector<std::uint64_t> applied;
    auto f = [&](std::uint64_t e) {
      applied.push_back(e);
      return std::to_string(e);
    };
    auto r = strict ? foldMapStrict(f, bco, std::string(), std::plus<>()) : foldMap(f, bco, std::string(), std::plus<>());
    EXPECT_EQ(r, "163248");
    EXPECT_EQ(applied, (std::vector<std::uint64_t>{16, 32, 48})) << (strict ? "foldMap'" : "foldMap");
  }
  EXPECT_EQ(maximum(bco), 0x30u);
  EXPECT_EQ(minimum(bco), 0x10u);
  // Ties: the earliest of equal elements wins.
  struct Keyed {
    // Comparison looks at key alone, and id tells which of several equal elements was returned.
    // Having just <= and >= also means maximum and minimum can ask for no other comparison.
    int key, id;
    bool operator<=(const Keyed& o) const { return key <= o.key; }
    bool operator>=(const Keyed& o) const { return key >= o.key; }
  };
  // The keys are 1, 1, 0: the maximum is tied between ids 0 and 1 and must be 0, while the minimum
  // is id 2 alone. ties2 has the keys 0, 0, 1 to put the tie on the minimum.
  GenClosure<Keyed> ties = MVarClosure<Keyed>{{}, {1, 0}, {1, 1}, {0, 2}};
  EXPECT_EQ(maximum(ties).id, 0);
  EXPECT_EQ(minimum(ties).id, 2);
  GenClosure<Keyed> ties2 = MVarClosure<Keyed>{{}, {0, 0}, {0, 1}, {1, 2}};
  EXPECT_EQ(minimum(ties2).id, 0);

  std::vector<std::uint64_t> order;
  // The function is run for its side effect as well as its result, so order records the visiting
  // sequence while the rebuilt closure holds each address plus one.
  auto traversed = traverse([&](const Box& b) { order.push_back(addr(b)); return addr(b) + 1; }, samples()[8].c);
  EXPECT_EQ(order, (Addrs{0x10, 0x20, 0x30}));
  EXPECT_EQ(toList(traversed), (Addrs{0x11, 0x21, 0x31}));
  // Here the element is itself an action. sequenceA calls it and puts its result, 3, where the
  // function was.
  GenClosure<std::function<int()>> actions =
      SelectorClosure<std::function<int()>>{{}, [&] { order.push_back(1); return 3; }};
  EXPECT_EQ(toList(sequenceA(actions)), std::vector<int>{3});

  auto empty = fmap(addr, samples()[20].c);  // IntClosure
  // The message must match exactly and the error must carry no call site. No error at all counts
  // as a failure too.
  auto failsWith = [](auto&& f, const std::string& msg) {
    try {
      f();
    } catch (const lumo::ErrorCall& e) {
      return e.message() == msg && !e.callSite();
    }
    return false;
  };
  EXPECT_TRUE(failsWith([&] { (void)minimum(empty); }, "minimum: empty structure"));
  EXPECT_TRUE(failsWith([&] { (void)maximum(empty); }, "maximum: empty structure"));
  EXPECT_TRUE(failsWith([&] { (void)foldr1(std::plus<>(), empty); }, "foldr1: empty structure"));
  EXPECT_TRUE(failsWith([&] { (void)foldl1(std::plus<>(), empty); }, "foldl1: empty structure"));
  // Sum and product have a neutral value to return when there are no elements, unlike the four
  // operations above, which must throw.
  EXPECT_EQ(sum(empty), 0u);
  EXPECT_EQ(product(empty), 1u);
  // A single element is returned as it is, since there is nothing to combine it with.
  EXPECT_EQ(foldr1(std::plus<>(), fmap(addr, samples()[15].c)), 0x10u);  // MutVarClosure: its var
}

TEST(ClosureDisplay, BoxesAndGoldenAlternatives) {
  // The low three bits of a box are shown as a tag after a slash, and a zero tag is left out:
  // 0x10a2 is 0x10a0 with tag 2.
  EXPECT_EQ(show(bx(0x10a2)), "0x10a0/2");
  EXPECT_EQ(show(bx(0x10a0)), "0x10a0");
  EXPECT_EQ(show(bx(0)), "0x0");
  // Equality ignores the tag, so 0x10a1 matches 0x10a0. 0x10a8 differs in the bit just above the
  // tag and is another box.
  EXPECT_TRUE(areBoxesEqual(bx(0x10a1), bx(0x10a0)));
  EXPECT_FALSE(areBoxesEqual(bx(0x10a0), bx(0x10a8)));
  std::string s;
  // Precedence 11 puts parentheses around records and constructor applications, but a box is a
  // single token and gets none.
  showsPrec(s, 11, bx(0x10a2));
  EXPECT_EQ(s, "0x10a0/2");

  auto all = samples();
  EXPECT_EQ(show(all[0].c), "ConstrClosure {info = " + kItbl0 +
                                ", ptrArgs = [0x10,0x18], dataArgs = [5], pkg = \"p\", modl = \"M\", name = \"C\"}");
  EXPECT_EQ(show(GenClosure<Box>(ConstrClosure<Box>{{}, {}, {}, "", "", "Nil"})),
            "ConstrClosure {info = " + kItbl0 + ", ptrArgs = [], dataArgs = [], pkg = \"\", modl = \"\", name = \"Nil\"}");
  EXPECT_EQ(show(all[20].c), "IntClosure {ptipe = PInt, intVal = -5}");
  EXPECT_EQ(show(all[22].c), "Int64Closure {ptipe = PInt64, int64Val = -5}");
  EXPECT_EQ(show(GenClosure<Box>(Word64Closure<Box>{PWord64, std::numeric_limits<Word64>::max()})),
            "Word64Closure {ptipe = PWord64, word64Val = 18446744073709551615}");
  // A raw address is padded to sixteen hex digits, unlike a box, which prints without leading
  // zeros.
  EXPECT_EQ(show(all[24].c), "AddrClosure {ptipe = PAddr, addrVal = 0x0000000000001000}");
  EXPECT_EQ(show(all[25].c), "FloatClosure {ptipe = PFloat, floatVal = 1.5}");
  EXPECT_EQ(show(all[26].c), "DoubleClosure {ptipe = PDouble, doubleVal = -2.5}");
  EXPECT_EQ(show(all[29].c), "UnknownTypeWordSizedPrimitive {wordVal = 9}");
  EXPECT_EQ(show(all[17].c), "WeakClosure {info = " + kItbl0 +
                                 ", cfinalizers = 0x10, key = 0x20, value = 0x30, finalizer = 0x40, weakLink = Just 0x50}");
  TSOClosure<Box> t = tso(false);
  // Setting prof brings out the nested form: the record is an argument of Just, so it gets
  // parentheses, while the missing label prints as a bare Nothing.
  t.prof = StgTSOProfInfo{};
  EXPECT_EQ(show(GenClosure<Box>(t)),
            "TSOClosure {info = " + kItbl0 +
                ", link = 0x10, global_link = 0x20, tsoStack = 0x30, trec = 0x40, blocked_exceptions = 0x50, bq = 0x60, "
                "thread_label = Nothing, what_next = ThreadRunOLVEX, why_blocked = NotBlocked, "
                "flags = [TsoLocked,TsoFlagsUnknownValue 512], threadId = 18446744073709551615, saved_errno = 0, "
                "tso_dirty = 0, alloc_limit = -1, tot_stack_size = 0, prof = Just (StgTSOProfInfo {cccs = Nothing})}");
  TSOClosure<Box> odd = tso(true);
  // Unknown state numbers are kept and printed with their value instead of being rejected.
  odd.what_next = WhatNextUnknownValue(9);
  odd.why_blocked = WhyBlockedUnknownValue(8);
  std::string text = show(GenClosure<Box>(odd));
  EXPECT_NE(text.find("thread_label = Just 0x70, what_next = WhatNextUnknownValue 9, why_blocked = WhyBlockedUnknownValue 8,"),
            std::string::npos);

  for (const auto& sample : all) {
    std::string p0, p10, p11;
    showsPrec(p0, 0, sample.c);
    showsPrec(p10, 10, sample.c);
    showsPrec(p11, 11, sample.c);
    std::string opening = std::string(sample.c.alternativeName()) + " {";
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(p0.rfind(opening, 0), 0u) << p0;
    EXPECT_EQ(p0.back(), '}');
    // Record syntax gets parentheses only above precedence 10, so 0 and 10 give the same text and
    // 11 wraps it.
    EXPECT_EQ(p10, p0);
    EXPECT_EQ(p11, "(" + p0 + ")");
  }
  EXPECT_EQ(showList(std::vector<GenClosure<Box>>{all[29].c, all[29].c}),
            "[UnknownTypeWordSizedPrimitive {wordVal = 9},UnknownTypeWordSizedPrimitive {wordVal = 9}]");
}

TEST(ClosureModel, GenericViewRoundTrips) {
  for (const auto& s : samples()) {
    // from unpacks the whole variant into its generic form and to rebuilds it, so both the choice
    // of alternative and its fields must survive.
    GenClosure<Box> back = to<GenClosure<Box>>(from(s.c));
    EXPECT_EQ(show(back), show(s.c));
  }
  auto rep = record::from(ConstrClosure<Box>{{}, {}, {1}, "p", "M", "C"});
  // Fields are numbered in declaration order: info, ptrArgs, dataArgs, pkg, modl, name, which puts
  // name at 5.
  EXPECT_EQ(std::get<5>(rep), "C");
  EXPECT_EQ(record::fieldNames<PAPClosure<Box>>(),
            (std::vector<std::string_view>{"info", "arity", "n_args", "fun", "payload"}));
  EXPECT_EQ(GenClosure<Box>::kModule, "OLVEX.Exts.Heap.Closures");
}

// ---- Stack records -----------------------------------------------------------

GenStgStackClosure<Box> chunk(std::vector<GenStackFrame<Box>> frames) {
  // The stack size is a fixed 8 whatever the frames are, so tests can check that it is carried
  // through and not recomputed from them.
  return GenStgStackClosure<Box>{itbl(ClosureType::STACK), 8, std::move(frames)};
}

TEST(StackModel, PositionsFoldsAndMapping) {
  // The leading 1 is running_alt_code, a plain number that must not turn up among the elements.
  GenStackFrame<Box> retry = CatchRetryFrame<Box>{{}, 1, bx(0x10), bx(0x20)};
  EXPECT_EQ(toList(fmap(addr, retry)), (Addrs{0x10, 0x20}));
  // The function box comes first, then the boxes in the payload. The raw word between them is
  // skipped, so four stored values give three elements.
  GenStackFrame<Box> retFun = RetFun<Box>{{}, 3, bx(0x08), {stackWord(1), stackBox(bx(0x10)), stackBox(bx(0x18))}};
  EXPECT_EQ(toList(fmap(addr, retFun)), (Addrs{0x08, 0x10, 0x18}));
  EXPECT_EQ(length(retFun), 3u);
  GenStackFrame<Box> stop = StopFrame<Box>{itbl(ClosureType::STOP_FRAME)};
  GenStackFrame<Box> inner = UnderflowFrame<Box>{{}, chunk({UpdateFrame<Box>{{}, bx(0x40)}, stop})};
  // An underflow frame has no box of its own and contributes the elements of its next chunk. Here
  // outer yields 0x30 from its catch frame and then descends through inner to 0x40, and the stop
  // frame adds nothing.
  GenStackFrame<Box> outer = UnderflowFrame<Box>{{}, chunk({CatchFrame<Box>{{}, bx(0x30)}, inner})};
  EXPECT_EQ(toList(fmap(addr, outer)), (Addrs{0x30, 0x40}));
  EXPECT_TRUE(null(stop));
  EXPECT_TRUE(null(GenStackFrame<Box>(RetSmall<Box>{{}, {stackWord(1), stackWord(2)}})));
  EXPECT_TRUE(null(GenStackFrame<Box>(UnderflowFrame<Box>{{}, chunk({})})));
  // The bytecode box counts as an element even when there are no arguments, so this frame is not
  // empty.
  EXPECT_FALSE(null(GenStackFrame<Box>(RetBCO<Box>{{}, bx(1), {}})));
  EXPECT_TRUE(null(stackWord(5)));
  EXPECT_EQ(minimum(fmap(addr, stackBox(bx(0x10)))), 0x10u);
  auto failsWith = [](auto&& f, const std::string& msg) {
    try { f(); } catch (const lumo::ErrorCall& e) { return e.message() == msg; }
    return false;
  };
  EXPECT_TRUE(failsWith([&] { (void)maximum(fmap(addr, stop)); }, "maximum: empty structure"));
  EXPECT_TRUE(failsWith([&] { (void)foldr1(std::plus<>(), fmap(addr, stackWord(5))); }, "foldr1: empty structure"));

  auto mapped = fmap(addr, retry);
  EXPECT_EQ(std::get<CatchRetryFrame<std::uint64_t>>(mapped.variant()).running_alt_code, 1u);
  auto mf = std::get<RetFun<std::uint64_t>>(fmap(addr, retFun).variant());
  EXPECT_EQ(mf.retFunSize, 3u);
  // Mapping replaces the boxes in a payload, while the raw words keep both their value and their
  // place.
  EXPECT_EQ(word(mf.retFunPayload[0]), 1u);
  EXPECT_EQ(fmap(addr, chunk({})).ssc_stack_size, 8u);
}

TEST(StackModel, GoldenDisplay) {
  EXPECT_EQ(show(stackWord(7)), "StackWord 7");
  std::string s;
  // StackWord is a constructor applied to an argument, so it gets parentheses at precedence 11
  // where a bare box does not.
  showsPrec(s, 11, stackWord(7));
  EXPECT_EQ(s, "(StackWord 7)");
  EXPECT_EQ(show(std::vector<StackField>{stackWord(7), stackWord(8)}), "[StackWord 7,StackWord 8]");
  EXPECT_EQ(show(stackBox(bx(0x10a2))), "StackBox 0x10a0/2");
  const std::string stopItbl =
      "StgInfoTable {entry = Nothing, ptrs = 0, nptrs = 0, tipe = STOP_FRAME, srtlen = 0, code = Nothing}";
  GenStackFrame<Box> stop = StopFrame<Box>{itbl(ClosureType::STOP_FRAME)};
  EXPECT_EQ(show(stop), "StopFrame {info_tbl = " + stopItbl + "}");
  s.clear();
  showsPrec(s, 11, stop);
  EXPECT_EQ(s, "(StopFrame {info_tbl = " + stopItbl + "})");
  const std::string stackItbl =
      "StgInfoTable {entry = Nothing, ptrs = 0, nptrs = 0, tipe = STACK, srtlen = 0, code = Nothing}";
  // The nested chunk follows an equals sign, where a record needs no parentheses, so the text
  // simply ends in two closing braces.
  GenStackFrame<Box> under = UnderflowFrame<Box>{{}, chunk({})};
  EXPECT_EQ(show(under), "UnderflowFrame {info_tbl = " + kItbl0 + ", nextChunk = GenStgStackClosure {ssc_info = " +
                             stackItbl + ", ssc_stack_size = 8, ssc_stack = []}}");
  GenStackFrame<Box> retFun = RetFun<Box>{{}, 2, bx(0x08), {stackWord(1), stackBox(bx(0x10))}};
  EXPECT_EQ(show(retFun), "RetFun {info_tbl = " + kItbl0 +
                              ", retFunSize = 2, retFunFun = 0x8, retFunPayload = [StackWord 1,StackBox 0x10]}");
  // The alternative code number prints as a field although toList passes over it.
  GenStackFrame<Box> retry = CatchRetryFrame<Box>{{}, 1, bx(0x10), bx(0x20)};
  EXPECT_EQ(show(retry), "CatchRetryFrame {info_tbl = " + kItbl0 +
                             ", running_alt_code = 1, first_code = 0x10, alt_code = 0x20}");
  EXPECT_EQ(show(GenStackFrame<Box>(AtomicallyFrame<Box>{{}, bx(0x10), bx(0x20)})),
            "AtomicallyFrame {info_tbl = " + kItbl0 + ", atomicallyFrameCode = 0x10, result = 0x20}");
  EXPECT_EQ(show(GenStackFrame<Box>(RetBCO<Box>{{}, bx(0x10), {}})),
            "RetBCO {info_tbl = " + kItbl0 + ", bco = 0x10, bcoArgs = []}");
}

}  // namespace
}  // namespace tolmer
