/*
 * Lays out cost centres, cost-centre stacks and index-table entries byte by byte on a test heap,
 * then has the reader turn their raw addresses into records and checks what comes back. The
 * fixture's builders fill in a sound structure, and a test overwrites single words afterwards to
 * add links, loops or damage. Two pieces of state steer most reads: a cache that holds each cost
 * centre already read, and a set of the stack addresses on the current path, which cuts loops. The
 * later tests cover very deep input, label decoding under a locale, and the variant of the reader
 * that reports nothing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lumo/exceptions.hpp"
#include "runtime/heap.hpp"
#include "tolmer/peek_prof_info.hpp"

namespace tolmer {
namespace {

namespace pp = prof_info_enabled;

// Counts the reads of each structure's first word.
class CountingMemory : public ProfMemory {
 public:
  // Counts under the exact address read, so looking up a structure's base address tells how often
  // its first word, and with it the structure, was read.
  std::uint64_t word(std::uintptr_t a) const override {
    ++reads[a];
    return ProfMemory::word(a);
  }
  // Mutable because word() is const and still has to count.
  mutable std::map<std::uintptr_t, int> reads;
};

// Structures are written as raw words at fixed offsets. The tests rely on a word that no builder
// writes reading as null, for instance the parent, index table and root of a fresh stack.
struct ProfStructures : ::testing::Test {
  rt::Heap h;
  void put(std::byte* base, std::size_t off, std::uint64_t v) { std::memcpy(base + off, &v, 8); }
  // Writes four bytes only, so two 32-bit fields can share one 8-byte slot without overwriting
  // each other.
  void put32(std::byte* base, std::size_t off, std::uint32_t v) { std::memcpy(base + off, &v, 4); }
  std::uintptr_t addr(std::byte* p) { return reinterpret_cast<std::uintptr_t>(p); }

  // Offsets: id 0, label 8, module 16, source location 24, allocation 32, CAF mark 48 (32 bits),
  // link 56. The link is a plain address, so a loop is made by patching offset 56 once both ends
  // exist.
  std::byte* cc(std::int64_t id, const char* label, const char* srcloc = nullptr, std::byte* link = nullptr) {
    std::byte* c = h.allocate(64);
    put(c, 0, static_cast<std::uint64_t>(id));
    put(c, 8, reinterpret_cast<std::uintptr_t>(h.cString(label)));
    put(c, 16, reinterpret_cast<std::uintptr_t>(h.cString("Main")));
    // A null argument stores a zero word, which reads as an absent location; an empty string
    // stores a pointer to an empty text, which must stay distinct from it.
    put(c, 24, srcloc ? reinterpret_cast<std::uintptr_t>(h.cString(srcloc)) : 0);
    put(c, 32, ~std::uint64_t{0});
    put(c, 40, 3);
    put32(c, 48, 0);
    put32(c, 52, 0xFFFFFFFF);  // after the CAF mark: never read
    put(c, 56, addr(link));
    return c;
  }
  // Leaves the parent (16), index table (24) and root (32) for the test to fill in, since these
  // often point at stacks that are built later.
  std::byte* ccs(std::int64_t id, std::byte* cc) {
    std::byte* s = h.allocate(96);
    put(s, 0, static_cast<std::uint64_t>(id));
    put(s, 8, addr(cc));
    put(s, 40, 1);
    // Only the top bit is set, so a count treated as signed anywhere on the way would come out
    // negative.
    put(s, 48, std::uint64_t{1} << 63);
    return s;
  }
  // Offsets: cost centre 0, child stack 8, next entry 16, back-edge flag 24. Passing null for the
  // child or the next entry means there is none, whereas a null cost centre is damage.
  std::byte* entry(std::byte* cc, std::byte* child, std::byte* next, std::uint32_t backEdge) {
    std::byte* e = h.allocate(32);
    put(e, 0, addr(cc));
    put(e, 8, addr(child));
    put(e, 16, addr(next));
    put32(e, 24, backEdge);
    // Fills the half-word after the flag with ones: a reader that took eight bytes at offset 24
    // would see a zero flag as set.
    put32(e, 28, 0xFFFFFFFF);
    return e;
  }
};

TEST_F(ProfStructures, ReadsAStackWithItsCostCentre) {
  std::byte* c = cc(7, "main", "Main.lumo:1:1-9");
  std::byte* s = ccs(-1, c);
  Opt<CostCentreStack> r = pp::peekTopCCS(Addr{addr(s)});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ccs_ccsID, -1);
  EXPECT_EQ(r->ccs_cc->cc_label, "main");
  EXPECT_EQ(r->ccs_cc->cc_module, "Main");
  EXPECT_EQ(r->ccs_cc->cc_srcloc, std::optional<std::string>("Main.lumo:1:1-9"));
  EXPECT_EQ(r->ccs_cc->cc_mem_alloc, ~std::uint64_t{0});
  EXPECT_FALSE(r->ccs_cc->cc_is_caf);
  EXPECT_EQ(r->ccs_scc_count, std::uint64_t{1} << 63);
  EXPECT_FALSE(r->ccs_prevStack);
  // A null stack address is no error at the top level; it reads as an absent stack.
  EXPECT_FALSE(pp::peekTopCCS(Addr{0}));

  std::byte* empty = cc(8, "x", "");
  // Sets just the highest bit of the mark. Any nonzero mark means a CAF, so testing bit 0 alone
  // would answer false here.
  put32(empty, 48, 0x80000000u);
  // The cache is destroyed when the lambda returns, so the record must stay valid without it.
  Shared<CostCentre> e = [&] { pp::CostCentreCache cache; return pp::peekCostCentre(cache, Addr{addr(empty)}); }();
  EXPECT_EQ(e->cc_srcloc, std::optional<std::string>(""));  // an empty text, not an absent one
  EXPECT_TRUE(e->cc_is_caf);
}

// A null where the runtime always leaves a pointer is damaged input: the
// reader says which field, never follows it.
TEST_F(ProfStructures, NullRequiredFieldsAreBadInput) {
  // Each builder damages one required pointer. The fourth case puts the damage in a linked cost
  // centre and the fifth in an index-table entry, so the check has to hold at every place a cost
  // centre is reached.
  struct Case {
    const char* field;
    std::function<std::byte*()> build;  // a stack that reaches the damage
  } cases[] = {
      {"ccs_cc", [&] { return ccs(1, nullptr); }},
      {"cc_label", [&] { std::byte* c = cc(1, "a"); put(c, 8, 0); return ccs(1, c); }},
      {"cc_module", [&] { std::byte* c = cc(1, "a"); put(c, 16, 0); return ccs(1, c); }},
      {"cc_label", [&] { std::byte* bad = cc(2, "b"); put(bad, 8, 0); return ccs(1, cc(1, "a", nullptr, bad)); }},
      {"it_cc", [&] { std::byte* s = ccs(1, cc(1, "a")); put(s, 24, addr(entry(nullptr, nullptr, nullptr, 0))); return s; }},
  };
  for (const Case& c : cases) {
    std::byte* s = c.build();
    try {
      (void)pp::peekTopCCS(Addr{addr(s)});
      // Reached only when the read did not throw.
      ADD_FAILURE() << c.field << ": read without error";
    } catch (const lumo::UserError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("Expected a non-null ") + c.field), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(ProfStructures, CyclesThroughStacksAreCut) {
  std::byte* c = cc(1, "a");
  std::byte* root = ccs(1, c);
  put(root, 16, addr(root));  // its own parent
  put(root, 32, addr(root));  // and its own root
  std::byte* child = ccs(2, c);
  put(child, 16, addr(root));  // points back to the stack being read
  std::byte* grandchild = ccs(3, c);
  put(child, 24, addr(entry(c, grandchild, nullptr, 0)));
  // The root's list holds the child first and then an entry leading back to the root itself, so
  // one list shows both a stack that is followed and one that is cut.
  put(root, 24, addr(entry(c, child, entry(c, root, nullptr, 1), 0)));
  Opt<CostCentreStack> r = pp::peekTopCCS(Addr{addr(root)});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->ccs_prevStack);
  EXPECT_FALSE(r->ccs_root);
  const IndexTable& first = *r->ccs_indexTable;
  ASSERT_TRUE(first.it_ccs);
  EXPECT_EQ(first.it_ccs->ccs_ccsID, 2);
  EXPECT_FALSE(first.it_ccs->ccs_prevStack);               // the parent is on the path
  ASSERT_TRUE(first.it_ccs->ccs_indexTable);               // the child's own table in full
  EXPECT_EQ(first.it_ccs->ccs_indexTable->it_ccs->ccs_ccsID, 3);
  const IndexTable& backEdge = *first.it_next;
  EXPECT_FALSE(backEdge.it_ccs);                           // an ancestor: absent
  // The cut drops only the stack: the entry keeps its flag and its cost centre.
  EXPECT_TRUE(backEdge.it_back_edge);
  EXPECT_EQ(backEdge.it_cc->cc_ccID, 1);
}

TEST_F(ProfStructures, SharedCostCentresAreReadOnce) {
  std::byte* tail = cc(3, "tail");
  std::byte* shared = cc(2, "shared", nullptr, tail);
  std::byte* top = ccs(1, shared);
  std::byte* other = ccs(4, shared);
  // Reaches "shared" from two stacks, and "tail" both through a link and as an entry's own cost
  // centre.
  put(top, 24, addr(entry(shared, other, entry(tail, nullptr, nullptr, 0), 0)));
  CountingMemory m;
  Opt<CostCentreStack> r = pp::peekTopCCS(Addr{addr(top)}, m);
  ASSERT_TRUE(r);
  EXPECT_EQ(m.reads[addr(shared)], 1);
  EXPECT_EQ(m.reads[addr(tail)], 1);  // read through the link, then served from the cache
  EXPECT_EQ(r->ccs_cc, r->ccs_indexTable->it_ccs->ccs_cc);
  EXPECT_EQ(r->ccs_cc->cc_link->cc_label, "tail");
  EXPECT_EQ(r->ccs_indexTable->it_next->it_cc->cc_label, "tail");
}

TEST_F(ProfStructures, LongAndLoopingChainsEnd) {
  constexpr int kLength = 100000;
  std::byte* next = nullptr;
  // Each new cost centre links to the one before, so the last one built, with id 99999, is the
  // head.
  for (int i = 0; i < kLength; ++i) next = cc(i, "c", nullptr, next);
  pp::CostCentreCache cache;
  Shared<CostCentre> head = pp::peekCostCentre(cache, Addr{addr(next)});
  EXPECT_EQ(cache.size(), static_cast<std::size_t>(kLength));
  // Starts at one for the head; the loop then adds one for each link followed.
  int n = 1;
  for (const CostCentre* c = &*head; c->cc_link; c = &*c->cc_link) ++n;
  EXPECT_EQ(n, kLength);

  std::byte* a = cc(1, "a");
  std::byte* b = cc(2, "b", nullptr, a);
  put(a, 56, addr(b));  // a -> b -> a
  pp::CostCentreCache loopCache;
  Shared<CostCentre> la = pp::peekCostCentre(loopCache, Addr{addr(a)});
  EXPECT_EQ(la->cc_link->cc_label, "b");
  // The chain reads as a, b, then absent: the link that would return to a is cut.
  EXPECT_FALSE(la->cc_link->cc_link);

  std::byte* c = cc(5, "c");
  std::byte* e1 = entry(c, nullptr, nullptr, 0);
  std::byte* e2 = entry(c, nullptr, e1, 1);
  put(e1, 16, addr(e2));  // e1 -> e2 -> e1
  pp::CostCentreCache ic;
  // The empty set says that no stack is on the path yet; loops among entries are cut without its
  // help.
  Opt<IndexTable> list = pp::peekIndexTable({}, ic, Addr{addr(e1)});
  ASSERT_TRUE(list && list->it_next);
  EXPECT_FALSE(list->it_next->it_next);

  std::byte* prev = nullptr;
  for (int i = 0; i < kLength; ++i) prev = entry(c, nullptr, prev, 0);
  pp::CostCentreCache lc;
  Opt<IndexTable> longList = pp::peekIndexTable({}, lc, Addr{addr(prev)});
  int entries = 0;
  for (const IndexTable* t = &*longList; t; t = t->it_next ? &*t->it_next : nullptr) ++entries;
  EXPECT_EQ(entries, kLength);
}

TEST_F(ProfStructures, PathSetIsThePathOnly) {
  std::byte* c = cc(1, "a");
  std::byte* top = ccs(1, c);
  std::byte* first = ccs(2, c);
  std::byte* second = ccs(3, c);
  std::byte* shared = ccs(4, c);
  // "first" is reached twice, directly from the top and again below "second". A set of everything
  // visited so far would wrongly drop the second occurrence.
  put(top, 24, addr(entry(c, first, entry(c, second, nullptr, 0), 0)));
  put(second, 24, addr(entry(c, first, nullptr, 0)));  // a sibling's child, not an ancestor
  put(first, 16, addr(shared));                        // reached as parent and as root
  put(first, 32, addr(shared));
  Opt<CostCentreStack> r = pp::peekTopCCS(Addr{addr(top)});
  ASSERT_TRUE(r);
  const CostCentreStack& f = *r->ccs_indexTable->it_ccs;
  ASSERT_TRUE(f.ccs_prevStack && f.ccs_root);
  EXPECT_EQ(f.ccs_prevStack->ccs_ccsID, 4);
  EXPECT_EQ(f.ccs_root->ccs_ccsID, 4);
  const CostCentreStack& s = *r->ccs_indexTable->it_next->it_ccs;
  ASSERT_TRUE(s.ccs_indexTable && s.ccs_indexTable->it_ccs);
  EXPECT_EQ(s.ccs_indexTable->it_ccs->ccs_ccsID, 2);
  // Both visits to "first" give equal records, so neither was cut short by the other.
  EXPECT_EQ(*s.ccs_indexTable->it_ccs, f);

  // The caller's set names stacks already on its path.
  pp::CostCentreCache cache;
  pp::LoopBreakers outer{addr(shared)};
  Opt<CostCentreStack> g = pp::peekCostCentreStack(outer, cache, Addr{addr(first)});
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->ccs_prevStack);
  EXPECT_FALSE(g->ccs_root);
  // The reader leaves the caller's set as it was, without the addresses met during the read.
  EXPECT_EQ(outer, pp::LoopBreakers{addr(shared)});
}

// At 100000 levels, a reader that used a call-stack frame for each level would risk exhausting the
// stack.
TEST_F(ProfStructures, DeepChainsAreReadToTheirEnd) {
  constexpr int kDepth = 100000;
  std::byte* c = cc(1, "f");
  // Parents: each stack's parent is the one before it, its root the first.
  std::vector<std::byte*> up;
  for (int i = 0; i < kDepth; ++i) {
    up.push_back(ccs(i, c));
    if (i > 0) {
      put(up[i], 16, addr(up[i - 1]));
      put(up[i], 32, addr(up[0]));
    }
  }
  Opt<CostCentreStack> top = pp::peekTopCCS(Addr{addr(up.back())});
  ASSERT_TRUE(top);
  int depth = 0;
  for (const CostCentreStack* s = &*top; s; s = s->ccs_prevStack ? &*s->ccs_prevStack : nullptr) {
    EXPECT_EQ(s->ccs_ccsID, kDepth - 1 - depth);
    // Only stack 0 was given no root; all later ones point to it.
    EXPECT_EQ(static_cast<bool>(s->ccs_root), s->ccs_ccsID != 0);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);

  // Children: each stack's only index-table entry leads to the next, whose
  // parent points back.
  std::vector<std::byte*> down;
  for (int i = 0; i < kDepth; ++i) {
    down.push_back(ccs(i, c));
    if (i > 0) {
      put(down[i], 16, addr(down[i - 1]));
      put(down[i - 1], 24, addr(entry(c, down[i], nullptr, 0)));
    }
  }
  Opt<CostCentreStack> root = pp::peekTopCCS(Addr{addr(down[0])});
  ASSERT_TRUE(root);
  int children = 1;
  // Stops at the last stack, which has no index table; the count starts at one for the root.
  for (const CostCentreStack* s = &*root; s->ccs_indexTable; s = &*s->ccs_indexTable->it_ccs) {
    ASSERT_TRUE(s->ccs_indexTable->it_ccs);
    EXPECT_FALSE(s->ccs_indexTable->it_ccs->ccs_prevStack);  // its parent is on the path
    ++children;
  }
  EXPECT_EQ(children, kDepth);
}

TEST_F(ProfStructures, LabelsUseTheEnvironmentsLocale) {
  // This program never calls setlocale: the environment alone decides.
  struct Restore {
    // Empty when the variable was unset, which differs from set to an empty text, so the
    // destructor can restore either state.
    std::optional<std::string> saved;
    Restore() {
      if (const char* v = std::getenv("LC_ALL")) saved = v;
    }
    ~Restore() {
      if (saved) setenv("LC_ALL", saved->c_str(), 1);
      else unsetenv("LC_ALL");
    }
  } restore;
  std::byte* c = cc(1, "caf\xc3\xa9");
  struct Case {
    const char* locale;
    std::string label;
  };
  // The two bytes c3 a9 form one character in UTF-8. In the C locale neither can be decoded, and
  // each becomes the replacement character ef bf bd, giving two of them.
  for (const Case& k : {Case{"C.UTF-8", "caf\xc3\xa9"}, Case{"C", "caf\xef\xbf\xbd\xef\xbf\xbd"}}) {
    SCOPED_TRACE(k.locale);
    setenv("LC_ALL", k.locale, 1);
    // A new cache for each locale: a reused one would return the label decoded under the previous
    // locale.
    pp::CostCentreCache cache;
    EXPECT_EQ(pp::peekCostCentre(cache, Addr{addr(c)})->cc_label, k.label);
  }
}

TEST_F(ProfStructures, ThreadProfilingPartInBothVariants) {
  rt::Heap prof(rt::HeapLayout::Profiling);
  std::byte* s = ccs(9, cc(1, "main"));
  rt::TsoInit init;
  init.cccs = addr(s);
  rt::HeapRef with = prof.tso(init);
  // A thread without a cost-centre stack still yields a record; only its cccs is absent.
  rt::HeapRef without = prof.tso(rt::TsoInit{});
  auto top = [](Addr a) { return pp::peekTopCCS(a); };
  auto p = pp::peekStgTSOProfInfo(top, Addr{reinterpret_cast<std::uintptr_t>(rt::untag(with))});
  ASSERT_TRUE(p && p->cccs);
  EXPECT_EQ(p->cccs->ccs_ccsID, 9);
  auto q = pp::peekStgTSOProfInfo(top, Addr{reinterpret_cast<std::uintptr_t>(rt::untag(without))});
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->cccs);
  EXPECT_EQ(show(*q), "StgTSOProfInfo {cccs = Nothing}");

  bool called = false;
  CcsReader spy = [&](Addr) { called = true; return Opt<CostCentreStack>{}; };
  // The disabled variant must neither call the reader nor touch the address, which is why an
  // unreadable address such as 1 will do.
  EXPECT_FALSE(prof_info_disabled::peekStgTSOProfInfo(spy, Addr{1}));
  EXPECT_FALSE(called);
  EXPECT_FALSE(prof_info_disabled::peekTopCCS(Addr{addr(s)}));
  EXPECT_FALSE(peek_prof_info::peekTopCCS(Addr{addr(s)}));
}

}  // namespace
}  // namespace tolmer
