/*
 * Checks how the profiling records and the enumerations behave as values: their display text,
 * equality, ordering, and conversion to and from a generic view. Small helpers build a plain
 * record, and most tests change one field of a copy so that this field alone decides the result.
 * Chains and stacks 100000 levels deep are compared, shown and destroyed, which needs loops in
 * place of recursion. The enumeration tests cover alternatives that carry a number for an unknown
 * value, including one whose number is computed only when read.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tolmer/enums.hpp"
#include "tolmer/prof_info.hpp"

namespace tolmer {
namespace {

// The baseline for comparisons: two calls give equal records, with neither a source location nor a
// link.
CostCentre mainCc() { return CostCentre{4, "main", "Main", std::nullopt, 0, 0, false, {}}; }

// Fields not set here keep their defaults, which display as Nothing or 0.
CostCentreStack stackOf(Int id, CostCentre cc) {
  CostCentreStack s;
  s.ccs_ccsID = id;
  s.ccs_cc = std::move(cc);
  return s;
}

TEST(ProfInfo, GoldenDisplay) {
  EXPECT_EQ(show(mainCc()),
            "CostCentre {cc_ccID = 4, cc_label = \"main\", cc_module = \"Main\", cc_srcloc = Nothing, "
            "cc_mem_alloc = 0, cc_time_ticks = 0, cc_is_caf = False, cc_link = Nothing}");
  EXPECT_EQ(show(StgTSOProfInfo{}), "StgTSOProfInfo {cccs = Nothing}");

  CostCentre linked = mainCc();
  // A negative number inside a record is shown without parentheses.
  linked.cc_ccID = -3;
  // Quotes in a text are escaped in the display, and a present optional is written as Just.
  linked.cc_srcloc = std::string("say \"hi\"");
  linked.cc_mem_alloc = std::numeric_limits<Word64>::max();
  linked.cc_link = mainCc();
  EXPECT_EQ(show(linked),
            "CostCentre {cc_ccID = -3, cc_label = \"main\", cc_module = \"Main\", "
            "cc_srcloc = Just \"say \\\"hi\\\"\", cc_mem_alloc = 18446744073709551615, cc_time_ticks = 0, "
            "cc_is_caf = False, cc_link = Just (" + show(mainCc()) + ")}");

  CostCentreStack s = stackOf(-1, mainCc());
  s.ccs_scc_count = Word64{1} << 63;
  std::string ccsText = "CostCentreStack {ccs_ccsID = -1, ccs_cc = " + show(mainCc()) +
                        ", ccs_prevStack = Nothing, ccs_indexTable = Nothing, ccs_root = Nothing, ccs_depth = 0, "
                        "ccs_scc_count = 9223372036854775808, ccs_selected = 0, ccs_time_ticks = 0, "
                        "ccs_mem_alloc = 0, ccs_inherited_alloc = 0, ccs_inherited_ticks = 0}";
  EXPECT_EQ(show(s), ccsText);
  EXPECT_EQ(show(StgTSOProfInfo{s}), "StgTSOProfInfo {cccs = Just (" + ccsText + ")}");

  // The outer entry has its back edge set and the nested one does not, so a display that mixed up
  // the two levels would be noticed.
  IndexTable it{mainCc(), {}, IndexTable{mainCc(), {}, {}, false}, true};
  EXPECT_EQ(show(it), "IndexTable {it_cc = " + show(mainCc()) + ", it_ccs = Nothing, it_next = Just (IndexTable {it_cc = " +
                          show(mainCc()) + ", it_ccs = Nothing, it_next = Nothing, it_back_edge = False}), "
                          "it_back_edge = True}");

  std::string p11;
  // Precedence 11 is that of a function argument, where a record needs parentheses; at 10, below,
  // it is shown bare.
  showsPrec(p11, 11, mainCc());
  EXPECT_EQ(p11, "(" + show(mainCc()) + ")");
  std::string p10;
  showsPrec(p10, 10, it);
  EXPECT_EQ(p10, show(it));
  // List elements are separated by a comma with no space after it.
  EXPECT_EQ(showList(std::vector<CostCentreStack>{s, s}), "[" + ccsText + "," + ccsText + "]");
  EXPECT_EQ(showList(std::vector<CostCentreStack>{}), "[]");
}

TEST(ProfInfo, EqualityAndOrdering) {
  CostCentre a = mainCc(), b = mainCc();
  EXPECT_EQ(a, b);
  b.cc_link = mainCc();
  EXPECT_LT(a, b);  // absent link first
  EXPECT_NE(a, b);
  CostCentre caf = mainCc();
  caf.cc_is_caf = true;
  EXPECT_LT(a, caf);
  CostCentre big = mainCc(), one = mainCc();
  big.cc_mem_alloc = std::numeric_limits<Word64>::max();
  one.cc_mem_alloc = 1;
  EXPECT_GT(big, one);  // unsigned
  CostCentre neg = mainCc();
  neg.cc_ccID = -1;
  EXPECT_LT(neg, a);  // signed
  CostCentre shortLabel = mainCc(), longLabel = mainCc();
  longLabel.cc_label = "mainx";
  EXPECT_LT(shortLabel, longLabel);
  // Compares addresses: max and min return a reference to one of their arguments, not a copy, so
  // the test can tell which one was picked.
  EXPECT_EQ(&max(a, b), &b);
  CostCentre a2 = mainCc();
  EXPECT_EQ(&max(a, a2), &a2);  // equal values: the second
  EXPECT_EQ(&min(a, a2), &a);

  IndexTable x{mainCc(), {}, IndexTable{mainCc(), {}, {}, false}, true};
  IndexTable y{mainCc(), {}, IndexTable{mainCc(), {}, {}, true}, false};
  EXPECT_LT(x, y);  // the nested entry decides before the outer back edge
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // several macro arguments.
  EXPECT_EQ(x, (IndexTable{mainCc(), {}, IndexTable{mainCc(), {}, {}, false}, true}));
  EXPECT_EQ(StgTSOProfInfo{}, StgTSOProfInfo{});
  EXPECT_LT(StgTSOProfInfo{}, StgTSOProfInfo{stackOf(1, mainCc())});
}

TEST(ProfInfo, LongChainsCompareShowAndFreeWithoutRecursion) {
  // Builds from the far end: id 0 is the innermost link and id 99999 the head. Moving next into
  // each new cell avoids copying the chain so far.
  auto chain = [] {
    Opt<CostCentre> next;
    for (int i = 0; i < 100000; ++i) {
      CostCentre c = mainCc();
      c.cc_ccID = i;
      c.cc_link = std::move(next);
      next = Opt<CostCentre>(std::move(c));
    }
    return next;
  };
  Opt<CostCentre> a = chain(), b = chain();
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a <=> *b, std::strong_ordering::equal);
  std::string s = show(*a);
  // Id 0 is the innermost cost centre, so finding it shows that the display went all the way down.
  EXPECT_NE(s.find("cc_ccID = 0, "), std::string::npos);
  // The innermost record ends in "}" and each enclosing level adds ")}", so the text closes with a
  // run of these pairs.
  EXPECT_EQ(s.substr(s.size() - 4), ")})}");
  // Two lists built apart, so that only a walk to the far end tells them
  // apart; the last entry built is the head, the first one the far end.
  auto list = [](bool farBackEdge) {
    Opt<IndexTable> l;
    for (int i = 0; i < 100000; ++i) {
      // The flag alternates along the list and depends on the argument only at i == 0, the far
      // end, so x and z differ in that one entry.
      const bool backEdge = i == 0 ? farBackEdge : i % 2 == 0;
      l = Opt<IndexTable>(IndexTable{mainCc(), {}, std::move(l), backEdge});
    }
    return l;
  };
  Opt<IndexTable> x = list(true), y = list(true), z = list(false);
  EXPECT_EQ(*x, *y);
  EXPECT_EQ(*x <=> *y, std::strong_ordering::equal);
  EXPECT_NE(*x, *z);
  EXPECT_GT(*x, *z);  // True after False, at the far end
  const std::string text = show(*x);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("IndexTable {it_cc = ", 0), 0u);
  EXPECT_NE(text.find("it_next = Nothing, it_back_edge = True}"), std::string::npos);
}

// Stacks nested 100k deep through each kind of link that a reader can
// produce; the bottom stack's id tells two chains apart.
enum class Nesting { Parent, Root, IndexTableChild };
// Wraps the bottom stack depth - 1 times, giving depth levels in all. The wrappers get ids 1 to
// depth - 1, so no wrapper shares the bottom's id when that is 0.
CostCentreStack nested(Nesting how, int depth, Int bottomId) {
  static const Shared<CostCentre> cc = mainCc();  // shared, as the reader shares it
  CostCentreStack s;
  s.ccs_ccsID = bottomId;
  s.ccs_cc = cc;
  for (int i = 1; i < depth; ++i) {
    CostCentreStack up;
    up.ccs_ccsID = i;
    up.ccs_cc = cc;
    switch (how) {
      case Nesting::Parent: up.ccs_prevStack = std::move(s); break;
      case Nesting::Root: up.ccs_root = std::move(s); break;
      case Nesting::IndexTableChild: up.ccs_indexTable = IndexTable{cc, std::move(s), {}, false}; break;
    }
    // The old s was moved into up before this assignment, so each round costs the same however
    // deep the nesting is.
    s = std::move(up);
  }
  return s;
}

TEST(ProfInfo, DeepStacksCompareShowAndFreeWithoutRecursion) {
  constexpr int kDepth = 100000;
  for (Nesting how : {Nesting::Parent, Nesting::Root, Nesting::IndexTableChild}) {
    SCOPED_TRACE(static_cast<int>(how));
    CostCentreStack a = nested(how, kDepth, 0), c = nested(how, kDepth, 1);
    if (how == Nesting::Parent) {
      EXPECT_EQ(a, nested(how, kDepth, 0));
    }
    EXPECT_NE(a, c);
    EXPECT_LT(a, c);  // decided at the bottom
    std::string text = show(a);
    // Id 0 occurs only at the bottom, so this text has one place to match.
    std::string bottom = show(stackOf(0, mainCc()));
    std::size_t at = text.find(bottom);
    ASSERT_NE(at, std::string::npos);
    // Every level above the bottom closes its "Just (" after it.
    std::size_t closes = 0;
    for (std::size_t i = at + bottom.size(); i < text.size(); ++i) closes += text[i] == ')';
    // Through an index table, each level opens two parentheses, one around the entry and one
    // around the child stack: 2 * 99999 = 199998. The other two links open one for each level,
    // 99999.
    EXPECT_EQ(closes, static_cast<std::size_t>(how == Nesting::IndexTableChild ? 2 * (kDepth - 1) : kDepth - 1));
  }
}

TEST(ProfInfo, NestedStacksDisplayAndOrderFieldByField) {
  CostCentreStack parent = stackOf(1, mainCc());
  CostCentreStack child = stackOf(2, mainCc());
  IndexTable entry{mainCc(), child, {}, true};
  CostCentreStack s = stackOf(3, mainCc());
  s.ccs_prevStack = parent;
  s.ccs_indexTable = entry;
  s.ccs_depth = 5;
  EXPECT_EQ(show(s), "CostCentreStack {ccs_ccsID = 3, ccs_cc = " + show(mainCc()) + ", ccs_prevStack = Just (" +
                         show(parent) + "), ccs_indexTable = Just (IndexTable {it_cc = " + show(mainCc()) +
                         ", it_ccs = Just (" + show(child) + "), it_next = Nothing, it_back_edge = True}), "
                         "ccs_root = Nothing, ccs_depth = 5, ccs_scc_count = 0, ccs_selected = 0, "
                         "ccs_time_ticks = 0, ccs_mem_alloc = 0, ccs_inherited_alloc = 0, ccs_inherited_ticks = 0}");

  // The parent (third field) decides before the depth (sixth).
  CostCentreStack x = s, y = s;
  x.ccs_depth = 9;
  // x's parent has id 1 and y's has id 2, so x is the lesser even though its depth is 9 against 5.
  y.ccs_prevStack = stackOf(2, mainCc());
  EXPECT_LT(x, y);
  EXPECT_GT(y, x);
  // Equal nested parts hand the decision on to the later fields.
  CostCentreStack z = s;
  z.ccs_prevStack = stackOf(1, mainCc());  // equal, not the same cell
  // The ticks are the last field, so they decide only after all the others have compared equal.
  z.ccs_inherited_ticks = 1;
  EXPECT_LT(s, z);
  EXPECT_NE(s, z);
}

TEST(ProfInfo, GenericViewRoundTrips) {
  CostCentre c = mainCc();
  c.cc_srcloc = std::string("x.lumo:1:1");
  // The view is a tuple in field order, so index 1 is the label; converting it back must give an
  // equal record.
  auto rep = record::from(c);
  EXPECT_EQ(std::get<1>(rep), "main");
  EXPECT_EQ(record::to<CostCentre>(rep), c);
  EXPECT_EQ(record::fieldNames<IndexTable>(),
            (std::vector<std::string_view>{"it_cc", "it_ccs", "it_next", "it_back_edge"}));
  EXPECT_EQ(CostCentreStack::kModule, "OLVEX.Exts.Heap.ProfInfo.Types");
}

TEST(Enumerations, DisplayEqualityOrdering) {
  std::string s;
  // An alternative that carries a number gets parentheses in argument position; a plain name such
  // as NotBlocked does not.
  showsPrec(s, 11, WhyBlockedUnknownValue(8));
  EXPECT_EQ(s, "(WhyBlockedUnknownValue 8)");
  EXPECT_EQ(show(WhyBlockedUnknownValue(8)), "WhyBlockedUnknownValue 8");
  s.clear();
  showsPrec(s, 11, NotBlocked);
  EXPECT_EQ(s, "NotBlocked");
  EXPECT_EQ(show(std::vector<TsoFlags>{TsoLocked, TsoMarked, TsoFlagsUnknownValue(513)}),
            "[TsoLocked,TsoMarked,TsoFlagsUnknownValue 513]");
  EXPECT_EQ(show(TsoFlagsUnknownValue(4294967295u)), "TsoFlagsUnknownValue 4294967295");
  EXPECT_GT(TsoFlagsUnknownValue(4294967295u), TsoFlagsUnknownValue(1));
  // The position of the alternative is compared before any carried number, so an unknown value of
  // 0 still sorts after ThreadComplete.
  EXPECT_GT(WhatNextUnknownValue(0), ThreadComplete);
  EXPECT_LT(BlockedOnMVarRead, BlockedOnBlackHole);
  // A carried number is never turned into a known alternative, whatever its value.
  EXPECT_NE(WhatNextUnknownValue(3), ThreadComplete);
  EXPECT_EQ(tolmer::max(ThreadKilled, ThreadComplete), ThreadComplete);
  EXPECT_EQ(tolmer::min(BlockedOnSTM, NotBlocked), NotBlocked);
  EXPECT_EQ(WhatNextUnknownValue(3), WhatNextUnknownValue(3));
  EXPECT_EQ(show(ThreadRunOLVEX), "ThreadRunOLVEX");
  EXPECT_EQ(show(PrimType::PDouble), "PDouble");
  EXPECT_LT(PInt, PDouble);
  // The view pairs the alternative's position with the number it carries, if it has one.
  auto rep = from(TsoFlagsUnknownValue(7));
  EXPECT_EQ(rep.first, 7u);
  EXPECT_EQ(toHeldEnum<TsoFlags>(rep), TsoFlagsUnknownValue(7));
  EXPECT_EQ(toHeldEnum<WhyBlocked>(from(BlockedOnSTM)), BlockedOnSTM);
}

TEST(Enumerations, GenericViewNamesItsTypeAndRoundTrips) {
  EXPECT_EQ(EnumDatatype<PrimType>::kName, "PrimType");
  EXPECT_EQ(EnumDatatype<WhatNext>::kName, "WhatNext");
  EXPECT_EQ(EnumDatatype<WhyBlocked>::kName, "WhyBlocked");
  EXPECT_EQ(EnumDatatype<TsoFlags>::kName, "TsoFlags");
  EXPECT_EQ(EnumDatatype<PrimType>::kModule, "OLVEX.Exts.Heap.Closures");
  EXPECT_EQ(EnumDatatype<TsoFlags>::kModule, "OLVEX.Exts.Heap.Closures");
  EXPECT_EQ(EnumDatatype<WhatNext>::kNames[4], "WhatNextUnknownValue");
  for (PrimType t : {PInt, PWord, PInt64, PWord64, PAddr, PFloat, PDouble}) {
    EXPECT_EQ(to<PrimType>(from(t)), t);
    EXPECT_EQ(EnumDatatype<PrimType>::kNames[from(t)], show(t));
  }
  EXPECT_EQ(from(PDouble), 6u);
  EXPECT_EQ(to<WhatNext>(from(WhatNextUnknownValue(3))), WhatNextUnknownValue(3));
  EXPECT_EQ(to<WhyBlocked>(from(ThreadMigrating)), ThreadMigrating);

  // A view that names no alternative, or gives one the wrong fields.
  EXPECT_THROW(to<PrimType>(7), EnumRangeError);
  EXPECT_THROW(to<WhatNext>({5, std::nullopt}), EnumRangeError);
  EXPECT_THROW(WhyBlocked(14), EnumRangeError);
  // Position 4 exists but needs a number; the line below gives one to position 0, which takes
  // none. Both are a different error from a position out of range.
  EXPECT_THROW(to<WhatNext>({4, std::nullopt}), lumo::ErrorCall);
  EXPECT_THROW(to<TsoFlags>({0, Word32{1}}), lumo::ErrorCall);
}

TEST(Enumerations, DeferredHeldValueFailsOnlyWhenRead) {
  // The function throws when it is run, so each check that passes before show() proves that the
  // number was not computed.
  WhatNext w = WhatNextUnknownValue(Deferred<Word16>::lazy([]() -> Word16 { throw std::runtime_error("held"); }));
  EXPECT_TRUE(w.isUnknownValue());
  EXPECT_LT(ThreadComplete, w);  // positions decide, nothing is computed
  EXPECT_THROW((void)show(w), std::runtime_error);
}

}  // namespace
}  // namespace tolmer
