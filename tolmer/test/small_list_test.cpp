#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/heap.hpp"
#include "tolmer/closure_decoder.hpp"
#include "tolmer/closure_folding.hpp"
#include "tolmer/small_list.hpp"

namespace tolmer {
namespace {

// At every size up to the inline capacity (three words) and past it, and
// for elements held only in a shared block: the same elements, order and
// comparisons as the vector they were made from.
TEST(SmallList, HoldsWhatItWasMadeFrom) {
  static_assert(SmallList<Word>::kInline == 3 && SmallList<Box>::kInline == 3 && SmallList<std::string>::kInline == 0);
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 9u}) {
    std::vector<Word> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(100 + i);
    const SmallList<Word> l(v);
    ASSERT_EQ(l.size(), n);
    EXPECT_EQ(l.empty(), n == 0);
    EXPECT_EQ(l.toVector(), v);
    EXPECT_EQ(l, v);
    EXPECT_EQ(show(l), show(v));
    SmallList<Word> copy = l, moved = SmallList<Word>(v);
    EXPECT_EQ(copy, l);
    EXPECT_EQ(moved, l);
    if (n > 0) {
      EXPECT_EQ(l.front(), 100u);
      EXPECT_EQ(l.back(), 100 + n - 1);
      EXPECT_EQ(l[n - 1], 100 + n - 1);
    }
  }
  const std::vector<std::string> words{"a", "bc", "def", "ghij"};
  const SmallList<std::string> s(words);
  EXPECT_EQ(s.toVector(), words);
  EXPECT_EQ(show(s), "[\"a\",\"bc\",\"def\",\"ghij\"]");
}

TEST(SmallList, ComparesAsAVector) {
  const SmallList<Word> a{1, 2, 3}, b{1, 2, 3, 0}, c{1, 3};
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(a, b);
  EXPECT_EQ((a <=> SmallList<Word>{1, 2, 3}), std::strong_ordering::equal);
  EXPECT_LT(SmallList<Word>{}, a);
}

// A spilled list is one block that copies share: a copy reads the same
// elements where they are, and the block outlives the list it came from.
TEST(SmallList, CopiesShareOneBlock) {
  auto l = std::make_unique<SmallList<std::string>>(std::vector<std::string>{"x", "y"});
  SmallList<std::string> copy = *l;
  EXPECT_EQ(copy.data(), l->data());
  SmallList<Word> longWords{1, 2, 3, 4, 5};
  SmallList<Word> shared = longWords;
  EXPECT_EQ(shared.data(), longWords.data());
  SmallList<Word> shortWords{1, 2};
  SmallList<Word> own = shortWords;
  EXPECT_NE(own.data(), shortWords.data());  // inline: its own copy
  l.reset();
  EXPECT_EQ(copy.toVector(), (std::vector<std::string>{"x", "y"}));
  // Assignment over a spilled list, to itself and from another, keeps every
  // holder's elements.
  shared = shared;
  shared = shortWords;
  EXPECT_EQ(shared, (std::vector<Word>{1, 2}));
  EXPECT_EQ(longWords, (std::vector<Word>{1, 2, 3, 4, 5}));
  SmallList<Word> taken = std::move(longWords);
  EXPECT_EQ(taken.size(), 5u);
  EXPECT_TRUE(longWords.empty());  // NOLINT: a moved-from list is empty
}

// Objects with more fields than fit inline decode to the same record on
// both roads, and map and fold over every reference.
TEST(SmallList, LargeObjectsDecodeWhole) {
  rt::Heap h;
  rt::HeapRef unit = h.constr(h.conInfo(0, 0, "base:OLVEX.Tuple.()", 0), {}, {});
  const std::vector<rt::HeapRef> fields(6, unit);
  const std::vector<Word> words{1, 2, 3, 4, 5};
  rt::HeapRef big = h.constr(h.conInfo(6, 5, "main:Main.Big", 0), fields, words);
  rt::Unpacked u = rt::unpackClosure(big);
  std::vector<Box> boxes;
  for (rt::HeapRef p : u.ptrs) boxes.push_back(Box{p});
  for (const Closure& c : {getBoxedClosureData(asBox(big)), getClosureDataFromHeapRep(u.heapRep, u.infoTable, boxes)}) {
    ASSERT_EQ(ptrArgs(c).size(), 6u);
    for (const Box& b : ptrArgs(c)) EXPECT_TRUE(areBoxesEqual(b, asBox(unit)));
    EXPECT_EQ(dataArgs(c), words);
    EXPECT_EQ(name(c), "Big");
    auto addresses = fmap([](const Box& b) { return std::to_string(b.ref); }, c);
    EXPECT_EQ(ptrArgs(addresses), std::vector<std::string>(6, std::to_string(unit)));
    EXPECT_EQ(length(c), 6u);
  }
}

}  // namespace
}  // namespace tolmer
