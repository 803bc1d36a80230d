/*
 * Checks that word and byte offsets behave like wrapping 64-bit signed integers that can also be
 * enumerated. Addition, subtraction, multiplication and negation wrap around, while division, succ
 * and pred throw where no result exists. Ranges are described by their bounds and step, so they
 * may be huge or endless, and the tests list them through a helper that stops early.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tolmer/offset.hpp"

namespace tolmer::stack {
namespace {

constexpr Int kMin = std::numeric_limits<Int>::min();
constexpr Int kMax = std::numeric_limits<Int>::max();

// The limit keeps an endless or enormous range from running on: the constant range 1, 1, 1, ...
// comes back as ten ones.
template <class R>
std::vector<Int> values(const R& range, std::size_t limit = 10) {
  std::vector<Int> out;
  for (auto it = range.begin(); it != range.end() && out.size() < limit; ++it) out.push_back(fromEnum(*it));
  return out;
}

TEST(Offsets, ArithmeticAndDivisionAsInt) {
  struct Case {
    Int a, b, quot, rem, div, mod;
  };
  // quot rounds toward zero and div rounds down, with rem and mod to match: -7 by 2 gives -3 and
  // -1, but -4 and 1.
  for (const Case& c : {Case{7, 2, 3, 1, 3, 1}, Case{-7, 2, -3, -1, -4, 1}, Case{7, -2, -3, 1, -4, -1},
                        Case{-7, -2, 3, -1, 3, -1}, Case{kMin, -1, 0, 0, 0, 0}, Case{6, 3, 2, 0, 2, 0}}) {
    SCOPED_TRACE(c.a);
    WordOffset a = wordOffset(c.a), b = wordOffset(c.b);
    // The quotient of the smallest value by -1 does not fit and throws, as checked below the loop.
    // Its remainder is still 0, so rem and mod are tested for that case too.
    if (c.a != kMin) {
      EXPECT_EQ(quot(a, b), wordOffset(c.quot));
      EXPECT_EQ(div(a, b), wordOffset(c.div));
      EXPECT_EQ(quotRem(a, b), std::make_pair(wordOffset(c.quot), wordOffset(c.rem)));
      EXPECT_EQ(divMod(a, b), std::make_pair(wordOffset(c.div), wordOffset(c.mod)));
    }
    EXPECT_EQ(rem(a, b), wordOffset(c.rem));
    EXPECT_EQ(mod(a, b), wordOffset(c.mod));
  }
  EXPECT_THROW(quot(wordOffset(kMin), wordOffset(-1)), lumo::Overflow);
  EXPECT_THROW(div(byteOffset(kMin), byteOffset(-1)), lumo::Overflow);
  // The unary plus turns each lambda into a plain function pointer, which gives them one common
  // type for the list.
  for (auto op : {+[](WordOffset a, WordOffset b) { return quot(a, b); },
                  +[](WordOffset a, WordOffset b) { return rem(a, b); },
                  +[](WordOffset a, WordOffset b) { return div(a, b); },
                  +[](WordOffset a, WordOffset b) { return mod(a, b); }})
    EXPECT_THROW(op(wordOffset(1), wordOffset(0)), lumo::DivideByZero);

  // Int wraps around.
  EXPECT_EQ(wordOffset(kMax) + wordOffset(1), wordOffset(kMin));
  EXPECT_EQ(wordOffset(kMin) - wordOffset(1), wordOffset(kMax));
  // Twice the largest value is 2^64 - 2, which wraps to -2.
  EXPECT_EQ(wordOffset(kMax) * wordOffset(2), wordOffset(-2));
  EXPECT_EQ(-wordOffset(kMin), wordOffset(kMin));
  EXPECT_EQ(abs(byteOffset(-9)), byteOffset(9));
  EXPECT_EQ(signum(byteOffset(-9)), byteOffset(-1));
  EXPECT_EQ(negate(byteOffset(4)), byteOffset(-4));
  EXPECT_EQ(wordOffset(2) + wordOffset(3), wordOffset(5));
  EXPECT_EQ((wordOffset(2) + wordOffset(3)).offsetInWords(), 5);
  EXPECT_LT(wordOffset(-1), wordOffset(0));
  EXPECT_EQ(show(wordOffset(-3)), "-3");
}

TEST(Offsets, Enumeration) {
  EXPECT_EQ(succ(wordOffset(4)), wordOffset(5));
  EXPECT_EQ(pred(byteOffset(4)), byteOffset(3));
  // Stepping past either end throws, although adding 1 to the same value wraps.
  EXPECT_THROW(succ(wordOffset(kMax)), lumo::ErrorCall);
  EXPECT_THROW(pred(wordOffset(kMin)), lumo::ErrorCall);
  EXPECT_EQ(toEnum<ByteOffset>(12), byteOffset(12));
  EXPECT_EQ(fromEnum(byteOffset(12)), 12);

  struct Case {
    Enumeration<WordOffset> range;
    std::vector<Int> expected;
  };
  const WordOffset w0 = wordOffset(0);
  // From 1 by way of 3 up to 8 stops at 7, because 9 would pass the limit. A step of zero gives
  // nothing if the limit lies below the start and never ends otherwise. The last three cases come
  // to the edge of the integer range and must stop there instead of wrapping, even when the step
  // from kMin to kMax is itself too large for an Int.
  for (const Case& c : {
           Case{enumFromTo(wordOffset(1), wordOffset(4)), {1, 2, 3, 4}},
           Case{enumFromTo(wordOffset(4), wordOffset(1)), {}},
           Case{enumFromThenTo(wordOffset(1), wordOffset(3), wordOffset(8)), {1, 3, 5, 7}},
           Case{enumFromThenTo(wordOffset(8), wordOffset(5), wordOffset(0)), {8, 5, 2}},
           Case{enumFromThenTo(wordOffset(1), wordOffset(1), w0), {}},
           Case{enumFromThenTo(wordOffset(1), wordOffset(1), wordOffset(2)), {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
           Case{enumFrom(wordOffset(kMax - 1)), {kMax - 1, kMax}},
           Case{enumFromThen(wordOffset(kMin + 2), wordOffset(kMin + 1)), {kMin + 2, kMin + 1, kMin}},
           Case{enumFromThenTo(wordOffset(kMin), wordOffset(kMax), wordOffset(kMax)), {kMin, kMax}},
       }) {
    EXPECT_EQ(values(c.range), c.expected);
  }
  EXPECT_TRUE(enumFromThenTo(wordOffset(1), wordOffset(1), wordOffset(2)).endless());
  // The count from 0 to the largest value is 2^63, one more than an Int can hold.
  EXPECT_EQ(static_cast<std::uint64_t>(enumFrom(wordOffset(0)).size()), static_cast<std::uint64_t>(kMax) + 1);
  // The full range has 2^64 members, so the size needs a type wider than 64 bits.
  EXPECT_TRUE(enumFromTo(wordOffset(kMin), wordOffset(kMax)).size() > std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace tolmer::stack
