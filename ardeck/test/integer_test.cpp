/*
 * Pins the results of Integer arithmetic, division, number theory, bit operations, conversions and
 * floating-point encoding at the points where a value changes between a machine word and an array
 * of words. Most tests are tables of computed and expected values, with the expected side written
 * as explicit words so that the chosen form is spelled out along with the number. Word lists run
 * from the least significant word up, so {0, 1} stands for 2^64. The tests share constants and
 * helpers but no mutable state, and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ardeck/integer.hpp"
#include "engine_expect.hpp"
#include "fixtures.hpp"
#include "lumo/exceptions.hpp"
#include "runtime/byte_array.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;

// The range is lopsided: -2^63 fits in an Int but 2^63 does not, and many rows below sit on
// exactly that difference.
constexpr Int kMin = INT64_MIN;
constexpr Int kMax = INT64_MAX;

TEST(Integer, OverflowWidensToTheRightForm) {
  struct Case {
    Integer actual, expected;
  };
  // The rows cross the one-word limit in both directions. kMin + kMin is -2^64, so its magnitude
  // is {0, 1}; 2^63 - 1 comes back down to kMax. With mixed sizes, 5 - 2^64 is -(2^64 - 5), hence
  // kOnes - 4. For a carry, 3 * (2^65 - 1) is 5 * 2^64 + (2^64 - 3), hence {kOnes - 2, 5}.
  const Case cases[] = {
      {integerAdd(is(kMin), is(kMin)), in({0, 1})},
      {integerAdd(is(kMax), is(1)), ip({kTop})},
      {integerAdd(is(kMin), is(-1)), in({kTop + 1})},
      {integerAdd(ip({kTop}), is(-1)), is(kMax)},
      {integerSub(is(0), is(kMin)), ip({kTop})},
      {integerSub(is(kMin), is(1)), in({kTop + 1})},
      {integerSub(is(kMax), is(kMin)), ip({kOnes})},
      {integerSub(is(-1), ip({kTop})), in({kTop + 1})},
      {integerSub(is(0), ip({kTop})), is(kMin)},
      {integerSub(ip({5, 1}), ip({5, 1})), is(0)},
      {integerSub(in({5, 1}), in({5, 1})), is(0)},
      // Differences of large values of one size that come out in one word:
      // small ones become IS, and 2^63 stays IP where -2^63 is IS.
      {integerSub(ip({5, 1}), ip({3, 1})), is(2)},
      {integerSub(ip({3, 1}), ip({5, 1})), is(-2)},
      {integerSub(in({3, 1}), in({5, 1})), is(2)},
      {integerSub(ip({kTop, 1}), ip({0, 1})), ip({kTop})},
      {integerSub(ip({0, 1}), ip({kTop, 1})), is(kMin)},
      {integerSub(ip({0, 1}), ip({kTop + 1, 1})), in({kTop + 1})},
      {integerSub(in({0, 1}), in({kTop + 1, 1})), ip({kTop + 1})},
      {integerSub(ip({0, 2}), ip({kOnes, 1})), is(1)},
      // Equal top words drop out before a subtraction above the inline size.
      {integerSub(ip({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 9}), ip({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9})),
       ip({kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes})},
      {integerSub(in({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 9}), in({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9})),
       in({kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes})},
      {integerSub(ip({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9}), ip({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 9})), is(1)},
      // A large value and a word, of either sign and in either order.
      {integerAdd(in({kTop + 1}), is(1)), is(kMin)},
      {integerAdd(is(5), in({0, 1})), in({kOnes - 4})},
      {integerAdd(is(-1), in({kOnes, 1})), in({0, 2})},
      {integerAdd(ip({kOnes, 1}), is(1)), ip({0, 2})},
      {integerAdd(ip({5, 1}), is(0)), ip({5, 1})},
      {integerAdd(is(0), in({5, 1})), in({5, 1})},
      {integerSub(ip({kTop}), is(1)), is(kMax)},
      {integerSub(in({kTop + 1}), is(-1)), is(kMin)},
      {integerSub(ip({0, 1}), is(-1)), ip({1, 1})},
      {integerSub(in({kOnes, 1}), is(1)), in({0, 2})},
      {integerSub(ip({0, 1}), is(1)), ip({kOnes})},
      // Large values of opposite signs.
      {integerAdd(ip({5, 1}), in({5, 1})), is(0)},
      {integerAdd(in({5, 2}), ip({5, 1})), in({0, 1})},
      {integerAdd(in({5, 1}), ip({6, 1})), is(1)},
      // Sums whose carry runs past the shorter operand and out of the top.
      {integerAdd(ip({kOnes, kOnes}), ip({kTop})), ip({kTop - 1, 0, 1})},
      {integerAdd(in({kTop}), in({kOnes, kOnes})), in({kTop - 1, 0, 1})},
      {integerSub(in({kOnes, kOnes}), ip({kTop})), in({kTop - 1, 0, 1})},
      {integerSub(ip({kTop}), in({kOnes, 5})), ip({kTop - 1, 6})},
      {integerMul(is(Int{1} << 32), is(Int{1} << 32)), ip({0, 1})},
      {integerMul(is(kMin), is(-1)), ip({kTop})},
      {integerMul(is(kMin), is(2)), in({0, 1})},
      {integerMul(is(Int{1} << 62), is(2)), ip({kTop})},
      {integerMul(is(-(Int{1} << 62)), is(2)), is(kMin)},
      {integerMul(is(kMin), is(kMin)), ip({0, Word{1} << 62})},
      {integerMul(is(kMax), is(kMin)), in({kTop, (Word{1} << 62) - 1})},
      {integerNegate(is(kMin)), ip({kTop})},
      {integerNegate(ip({kTop})), is(kMin)},
      {integerAbs(is(kMin)), ip({kTop})},
      {integerAbs(in({0, 1})), ip({0, 1})},
      {integerMul(in({0, 1}), is(-1)), ip({0, 1})},
      // A large value times a small one: the small one's shortcuts first.
      {integerMul(ip({5, 1}), is(0)), is(0)},
      {integerMul(is(0), in({5, 1})), is(0)},
      {integerMul(is(1), in({5, 1})), in({5, 1})},
      {integerMul(ip({kTop}), is(-1)), is(kMin)},
      {integerMul(in({0, 1}), is(-3)), ip({0, 3})},
      {integerMul(is(3), in({kOnes, 1})), in({kOnes - 2, 5})},
      {integerMul(ip({kTop}), is(Int{1} << 62)), ip({0, Word{1} << 61})},
      {integerMul(is(kMin), ip({kTop})), in({0, Word{1} << 62})},
      {integerMul(in({0, 1}), in({0, 1})), ip({0, 0, 1})},
      {integerSqr(is(kMin)), ip({0, Word{1} << 62})},
  };
  for (const Case& c : cases) EXPECT_REP(c.actual, c.expected);
}

TEST(Integer, NormalisingConstructors) {
  // The same one-word magnitude 2^63 ends in different forms by sign: positive it is past kMax,
  // negative it is exactly kMin.
  EXPECT_REP(integerFromBigNat(wa({kTop})), ip({kTop}));
  EXPECT_REP(integerFromBigNatNeg(wa({kTop})), is(kMin));
  // An empty word array is zero, and negating it gives the same plain zero.
  EXPECT_REP(integerFromBigNat(wa({})), is(0));
  EXPECT_REP(integerFromBigNatNeg(wa({})), is(0));
  EXPECT_REP(integerFromWord(kTop), ip({kTop}));
  EXPECT_REP(integerFromWordNeg(kTop), is(kMin));
  // One past 2^63 is the first negative magnitude that no longer fits an Int.
  EXPECT_REP(integerFromWordNeg(kTop + 1), in({kTop + 1}));
  EXPECT_REP(integerFromWordNeg(0), is(0));
  // The sign argument is 1 for a negative result and 0 for a non-negative one.
  EXPECT_REP(integerFromWordSign(1, 5), is(-5));
  EXPECT_REP(integerFromBigNatSign(0, wa({5, 1})), ip({5, 1}));
  EXPECT_REP(integerFromNatural(ns(kOnes)), ip({kOnes}));
  EXPECT_REP(integerFromNatural(nb({0, 1})), ip({0, 1}));
  // The list carries a zero word beyond the significant ones, which must be dropped to leave two
  // words. It reads the same from either end, so this row does not depend on the word order.
  const Word ws[] = {0, 1, 0};
  EXPECT_REP(integerFromWordList(true, ws), in({0, 1}));
  // The array is kept in a variable so that its identity can be compared with the magnitude of the
  // result; equal contents alone would not satisfy sameArray.
  WordArray two = wa({0, 1});
  EXPECT_TRUE(integerFromBigNatNeg(two).magnitude().sameArray(two)) << "normalising must not copy";
}

TEST(Integer, Conversions) {
  // Narrowing keeps the low 64 bits of the two's complement value: -(2^64 + 5) modulo 2^64 is 2^64
  // - 5, which is kOnes - 4.
  EXPECT_EQ(integerToWord(in({5, 1})), kOnes - 4);
  // 2^63 has only the top bit set, and that pattern read as a signed Int is kMin.
  EXPECT_EQ(integerToInt(ip({kTop})), kMin);
  EXPECT_EQ(integerToInt(ip({1, 1})), 1);
  EXPECT_EQ(integerToWord64(is(-1)), kOnes);
  // Negative input has three outcomes here: the throwing conversion raises Underflow, the clamping
  // one gives 0, and plain integerToNatural returns the absolute value.
  EXPECT_THROW(integerToNaturalThrow(is(-1)), lumo::Underflow);
  EXPECT_REP(integerToNaturalClamp(in({0, 1})), ns(0));
  EXPECT_REP(integerToNaturalClamp(is(-3)), ns(0));
  // The absolute value of kMin is 2^63, which no Int can hold, so it must be computed as an
  // unsigned word.
  EXPECT_REP(integerToNatural(is(kMin)), ns(kTop));
  EXPECT_REP(integerToNatural(in({0, 1})), nb({0, 1}));
  // The sign is 1 for negative values and 0 for zero, and zero comes with an empty magnitude
  // rather than a single zero word.
  SignMagnitude s = integerToBigNatSign(is(kMin));
  EXPECT_EQ(s.sign, 1);
  EXPECT_EQ(ardeck::test::words(s.magnitude), std::vector<Word>{kTop});
  SignMagnitude z = integerToBigNatSign(is(0));
  EXPECT_EQ(z.sign, 0);
  EXPECT_EQ(z.magnitude.size(), 0u);
  EXPECT_EQ(integerToBigNatClamp(is(-5)).size(), 0u);
  EXPECT_EQ(integerToBigNatClamp(is(5)).size(), 1u);
}

TEST(Integer, CheckAndComparison) {
  // The check accepts only the canonical form of a value. A large form is rejected when the number
  // would fit an Int (5, or -2^63), when its top word is zero, or when it has no words; 2^63
  // positive and 2^63 + 1 negative are the first magnitudes that pass.
  EXPECT_EQ(integerCheckHash(ip({5})), 0);
  EXPECT_EQ(integerCheckHash(in({kTop})), 0);
  EXPECT_EQ(integerCheckHash(in({kTop + 1})), 1);
  EXPECT_EQ(integerCheckHash(ip({kTop})), 1);
  EXPECT_EQ(integerCheckHash(ip({0, 0})), 0);
  EXPECT_EQ(integerCheckHash(ip({})), 0);
  // Values of different forms are ordered by sign, since a large value lies outside the Int range
  // altogether; between two large negatives the greater magnitude is the lesser value.
  EXPECT_EQ(integerCompare(in({0, 1}), is(-5)), Ordering::LT);
  EXPECT_EQ(integerCompare(in({0, 1}), in({0, 2})), Ordering::GT);
  EXPECT_EQ(integerCompare(ip({0, 1}), is(kMax)), Ordering::GT);
  // Equal but distinct objects show which operand wins a tie: max returns a reference to the
  // second and min to the first. Comparing addresses works only because both return one of their
  // arguments and not a temporary.
  Integer x = ip({0, 1}), y = ip({0, 1});
  EXPECT_EQ(&integerMax(x, y), &y);
  EXPECT_EQ(&integerMin(x, y), &x);
  EXPECT_EQ(integerSignumHash(in({0, 1})), -1);
  EXPECT_REP(integerSignum(in({0, 1})), is(-1));
  EXPECT_EQ(integerSignumHash(is(0)), 0);
  EXPECT_TRUE(integerIsNegative(in({0, 1})));
  EXPECT_EQ(integerIsNegativeHash(is(0)), 0);
}

// The division sign table, with the divisors that have rules of their own.
TEST(Integer, DivisionSignTable) {
  struct Case {
    // For numerator n and divisor d, tq and tr are the quotient rounded toward zero with its
    // remainder, fq and fr the quotient rounded down with its modulus. So tr takes the sign of n,
    // and fr that of d, unless they are zero.
    Integer n, d, tq, tr, fq, fr;
  };
  // -7 by 2 truncates to -3 rest -1 and floors to -4 rest 1. In the last row the numerator is
  // -(2^128 + 3 * 2^64 + 7) and the divisor 2^65: truncation gives -(2^63 + 1) rest -(2^64 + 7),
  // and flooring moves the quotient down by one and adds 2^65 to the rest, leaving 2^64 - 7.
  const Case cases[] = {
      {is(-7), is(2), is(-3), is(-1), is(-4), is(1)},
      {is(7), is(-2), is(-3), is(1), is(-4), is(-1)},
      {is(-7), is(-2), is(3), is(-1), is(3), is(-1)},
      {is(7), is(2), is(3), is(1), is(3), is(1)},
      {is(-6), is(3), is(-2), is(0), is(-2), is(0)},
      {is(kMin), is(-1), ip({kTop}), is(0), ip({kTop}), is(0)},
      {is(kMin), ip({kTop}), is(-1), is(0), is(-1), is(0)},
      {is(kMax), ip({kTop}), is(0), is(kMax), is(0), is(kMax)},
      {is(-kMax), ip({kTop}), is(0), is(-kMax), is(-1), is(1)},
      {is(5), in({kTop + 1}), is(0), is(5), is(-1), is(-(kMax - 3))},
      {is(0), is(-3), is(0), is(0), is(0), is(0)},
      {ip({0, 1}), is(kMin), is(-2), is(0), is(-2), is(0)},
      {ip({1, 1}), is(kMin), is(-2), is(1), is(-3), is(-kMax)},
      {in({1, 1}), is(kMin), is(2), is(-1), is(2), is(-1)},
      {in({1, 1}), is(2), is(kMin), is(-1), in({kTop + 1}), is(1)},
      {ip({0, 2}), in({0, 1}), is(-2), is(0), is(-2), is(0)},
      {ip({1, 2}), in({0, 1}), is(-2), is(1), is(-3), in({kOnes})},
      {in({1, 2}), ip({0, 1}), is(-2), is(-1), is(-3), ip({kOnes})},
      // A dividend of more words than a divisor of two: results that lose
      // their top word, or words above a one-word remainder.
      {ip({5, 0, 1}), ip({0, 1}), ip({0, 1}), is(5), ip({0, 1}), is(5)},
      {ip({0, 0, 1}), ip({1, 1}), ip({kOnes}), is(1), ip({kOnes}), is(1)},
      {in({7, 3, 1}), ip({0, 2}), in({kTop + 1}), in({7, 1}), in({kTop + 2}), ip({kOnes - 6})},
  };
  for (const Case& c : cases) {
    // Each row makes eight checks, so the trace names the operands of the one that fails.
    SCOPED_TRACE(show(c.n) + " / " + show(c.d));
    IntegerQuotRem t = integerQuotRemHash(c.n, c.d);
    EXPECT_REP(t.quot, c.tq);
    EXPECT_REP(t.rem, c.tr);
    // The single-result functions are held to the same columns as the paired one, so a separate
    // path in either cannot drift from the other.
    EXPECT_REP(integerQuot(c.n, c.d), c.tq);
    EXPECT_REP(integerRem(c.n, c.d), c.tr);
    IntegerQuotRem f = integerDivModHash(c.n, c.d);
    EXPECT_REP(f.quot, c.fq);
    EXPECT_REP(f.rem, c.fr);
    EXPECT_REP(integerDiv(c.n, c.d), c.fq);
    EXPECT_REP(integerMod(c.n, c.d), c.fr);
  }
}

TEST(Integer, EveryDivisionRaisesOnAZeroDivisor) {
  // Zero is among the numerators because 0 / 0 must raise too, and the large values make sure no
  // path for them skips the check.
  for (const Integer& n : {is(0), is(5), is(-5), ip({0, 1}), in({0, 1})}) {
    Integer zero = is(0);
    EXPECT_THROW(integerQuotRemHash(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerQuotRem(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerQuot(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerRem(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerDivModHash(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerDivMod(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerDiv(n, zero), lumo::DivideByZero);
    EXPECT_THROW(integerMod(n, zero), lumo::DivideByZero);
  }
}

TEST(Integer, GcdLcmGcde) {
  // gcd(0, 0) is defined as 0, and the other results are non-negative whatever the operand signs.
  // That is why two rows with kMin give 2^63, which needs a large form.
  EXPECT_REP(integerGcd(is(0), is(0)), is(0));
  EXPECT_REP(integerGcd(is(kMin), is(0)), ip({kTop}));
  EXPECT_REP(integerGcd(is(kMin), is(kMin)), ip({kTop}));
  EXPECT_REP(integerGcd(is(-12), is(18)), is(6));
  EXPECT_REP(integerGcd(in({0, 1}), is(-12)), is(4));
  EXPECT_REP(integerLcm(is(-4), is(6)), is(12));
  EXPECT_REP(integerLcm(is(0), in({0, 1})), is(0));
  // Like the gcd, the least common multiple drops the signs, even when one operand is -1 and the
  // product would be negative.
  EXPECT_REP(integerLcm(is(-1), in({0, 1})), ip({0, 1}));
  struct Case {
    Integer a, b, g, x, y;
  };
  // Each row satisfies a * x + b * y = g, as in 240 * -9 + 46 * 47 = 2. The exact coefficients are
  // pinned, although others would satisfy the identity: when both operands have the same
  // magnitude, x is 0 and y carries the sign of b.
  const Case cases[] = {
      {is(0), is(0), is(0), is(0), is(0)},   {is(0), is(-5), is(5), is(0), is(-1)},
      {is(-7), is(0), is(7), is(-1), is(0)}, {is(6), is(-6), is(6), is(0), is(-1)},
      {is(-6), is(6), is(6), is(0), is(1)},  {is(0), in({0, 1}), ip({0, 1}), is(0), is(-1)},
      {is(240), is(46), is(2), is(-9), is(47)},
  };
  for (const Case& c : cases) {
    IntegerGcde r = integerGcdeHash(c.a, c.b);
    EXPECT_REP(r.g, c.g);
    EXPECT_REP(r.x, c.x);
    EXPECT_REP(r.y, c.y);
  }
  auto [g, x, y] = integerGcde(is(3), is(7));
  EXPECT_REP(g, is(1));
  // Many pairs solve 3x + 7y = 1, for example (-2, 1) and (5, -2), so this checks the identity
  // rather than one pair.
  EXPECT_REP(integerAdd(integerMul(is(3), x), integerMul(is(7), y)), is(1));
}

TEST(Integer, PowModAndRecipMod) {
  // A modulus of 0 has no result. A modulus of 1 always leaves 0, so even a negative exponent
  // succeeds there.
  EXPECT_FALSE(integerPowMod(is(2), is(3), ns(0)).has_value());
  EXPECT_REP(*integerPowMod(is(2), is(-3), ns(1)), ns(0));
  EXPECT_REP(*integerPowMod(is(0), is(0), ns(7)), ns(1));
  // Kept as the interface pins it: base 0 with a negative exponent gives 0.
  EXPECT_REP(*integerPowMod(is(0), is(-1), ns(7)), ns(0));
  // A negative exponent goes through the inverse: 3 * 5 = 15 leaves 1 modulo 7. 2 shares a factor
  // with 4, has no inverse, and so yields no value.
  EXPECT_REP(*integerPowMod(is(3), is(-1), ns(7)), ns(5));
  EXPECT_FALSE(integerPowMod(is(2), is(-1), ns(4)).has_value());
  EXPECT_REP(*integerPowMod(is(2), is(10), ns(1000)), ns(24));
  // The result is the non-negative residue: (-2)^3 = -8 becomes 992 modulo 1000.
  EXPECT_REP(*integerPowMod(is(-2), is(3), ns(1000)), ns(992));
  EXPECT_REP(*integerPowMod(ip({0, 1}), is(2), nb({0, 0, 1})), ns(0));  // a multi-word zero result
  // -(2^64 + 1) modulo 2^64 is 2^64 - 1, so a two-word modulus gives a result that must shrink to
  // one word.
  EXPECT_REP(*integerPowMod(in({1, 1}), is(1), nb({0, 1})), ns(kOnes));
  // Unlike integerPowMod, the reciprocal gives no value for modulus 1.
  EXPECT_FALSE(integerRecipMod(is(3), ns(1)).has_value());
  EXPECT_FALSE(integerRecipMod(is(0), ns(7)).has_value());
  EXPECT_FALSE(integerRecipMod(is(3), ns(0)).has_value());
  EXPECT_FALSE(integerRecipMod(is(3), ns(6)).has_value());
  EXPECT_REP(*integerRecipMod(is(3), ns(7)), ns(5));
  // -3 is 4 modulo 7, and 4 * 2 = 8 leaves 1.
  EXPECT_REP(*integerRecipMod(is(-3), ns(7)), ns(2));
}

TEST(Integer, BitExamples) {
  struct Case {
    Integer actual, expected;
  };
  // The word 64 in the second place is 2^6 * 2^64, hence the name p70.
  const Integer p70 = ip({0, 64}), p64 = ip({0, 1});
  // Negative operands act as two's complement with endless sign bits, so -2^70 or'ed with 2^70 - 1
  // is -1. Right shifts round down: -(2^66 + 1) shifted by 65 lies just below -2 and gives -3,
  // while -2^66 gives exactly -2. Counts beyond the width leave 0 or -1 by sign. On the left, 3 *
  // 2^127 is 2^128 + 2^127, hence {0, kTop, 1}.
  const Case cases[] = {
      {integerAnd(is(5), is(-2)), is(4)},
      {integerOr(is(5), is(-8)), is(-3)},
      {integerXor(is(-5), is(-3)), is(6)},
      {integerXor(is(-1), is(41)), is(-42)},
      {integerAnd(is(kMin), p64), p64},
      {integerAnd(ip({1, 64}), in({0, 64})), p70},
      {integerOr(in({0, 64}), ip({kOnes, 63})), is(-1)},
      {integerXor(in({0, 1}), is(-1)), ip({kOnes})},
      {integerComplement(is(kMax)), is(kMin)},
      {integerComplement(is(kMin)), is(kMax)},
      {integerComplement(ip({kTop})), in({kTop + 1})},
      {integerComplement(in({kTop + 1})), ip({kTop})},
      {integerShiftR(is(-5), 1), is(-3)},
      {integerShiftR(is(5), 64), is(0)},
      {integerShiftR(is(-5), 64), is(-1)},
      {integerShiftR(is(-5), kTop), is(-1)},
      {integerShiftR(in({0, 1}), 64), is(-1)},
      {integerShiftR(in({1, 1}), 64), is(-2)},
      {integerShiftR(in({0, 1}), 200), is(-1)},
      // A one-word floor, rounded down by a bit lost below its word, in its
      // word or in none; every bit shifted out of the top word.
      {integerShiftR(in({1, 4}), 65), is(-3)},
      {integerShiftR(in({0, 0, 6}), 129), is(-3)},
      {integerShiftR(in({0, 5}), 65), is(-3)},
      {integerShiftR(in({0, 4}), 65), is(-2)},
      {integerShiftR(in({0, 1}), 127), is(-1)},
      {integerShiftR(in({kOnes, kOnes}), 65), is(kMin)},
      {integerShiftL(is(-1), 64), in({0, 1})},
      {integerShiftL(is(1), 63), ip({kTop})},
      {integerShiftL(is(-1), 63), is(kMin)},
      {integerShiftL(is(0), 500), is(0)},
      // One word out into two or three: every word of the result written.
      {integerShiftL(is(kMin), 1), in({0, 1})},
      {integerShiftL(is(3), 64), ip({0, 3})},
      {integerShiftL(is(-3), 127), in({0, kTop, 1})},
      {integerShiftL(is(kMax), 70), ip({0, Word{kMax} << 6, Word{kMax} >> 58})},
      {integerShiftL(is(5), 128), ip({0, 0, 5})},
      // Large values of a few words: whole words only, bits out of the top
      // word or none, the sign kept.
      {integerShiftL(ip({1, 2}), 64), ip({0, 1, 2})},
      {integerShiftL(in({1, 2}), 128), in({0, 0, 1, 2})},
      {integerShiftL(in({kTop, 5}), 1), in({0, 11})},
      {integerShiftL(ip({1, kTop}), 129), ip({0, 0, 2, 0, 1})},
      {integerShiftL(ip({kOnes, kOnes, kOnes}), 63), ip({kTop, kOnes, kOnes, kOnes >> 1})},
      // The ceiling of a large magnitude: of two words or more, of one word
      // past 2^63, or small again.
      {integerShiftR(in({1, 0, 1}), 64), in({1, 1})},
      {integerShiftR(in({0, 0, 4}), 65), in({0, 2})},
      {integerShiftR(in({5, 3}), 64), is(-4)},
      {integerShiftR(in({0, kTop}), 64), is(kMin)},
      {integerShiftR(in({1, kTop}), 64), in({kTop + 1})},
      {integerBit(62), is(Int{1} << 62)},
      {integerBit(63), ip({kTop})},
      {integerAnd(is(7), in({kTop + 1})), is(7)},
      {integerOr(is(-2), ip({1, 1})), is(-1)},
      {integerXor(is(-2), in({0, 1})), ip({kOnes - 1})},
  };
  for (const Case& c : cases) EXPECT_REP(c.actual, c.expected);
  Integer x = ip({3, 3});
  // A shift by zero must hand back the same array, not an equal copy.
  EXPECT_TRUE(integerShiftR(x, 0).magnitude().sameArray(x.magnitude()));
}

// A word shifted out of its range is built in the block freed last when that
// block is of its size, and by the general path otherwise: each case runs
// once after each, and must come out the same, sized by its top word.
TEST(Integer, AWordShiftedOutOfItsRangeWhicheverBlockIsFree) {
  struct Case {
    Int v;
    Word n;
    Integer want;
  };
  // The limit is 2^63, or 4 * 2^61: -3 * 2^61 still fits an Int but 5 * 2^61 does not. 7 * 2^62
  // spills into a second word: the low word keeps 3 * 2^62, since the cast to Word drops the top
  // bit, and the high word is 1.
  const Case cases[] = {
      {1, 63, ip({kTop})},
      {-1, 63, is(kMin)},
      {-3, 61, is(-3 * (Int{1} << 61))},
      {5, 61, ip({Word{5} << 61})},
      {-3, 62, in({Word{3} << 62})},
      {kMax, 1, ip({kOnes - 1})},
      {7, 62, ip({Word{7} << 62, 1})},
      {kMin, 1, in({0, 1})},
      {-kMax, 40, in({Word{kMax} << 40, Word{kMax} >> 24})},
      {kMin, 63, in({0, Word{1} << 62})},
  };
  // Sixteen bytes are exactly two words, while sixty-four are more than any result in the table
  // needs.
  for (std::size_t freed : {16, 64})
    for (const Case& c : cases) {
      { rt::MutableByteArray block = rt::allocateByteArray(freed); }
      // This has to follow directly on the inner scope above, whose end releases the block;
      // another allocation in between could take it and the case would no longer test what it
      // names.
      Integer r = integerShiftL(is(c.v), c.n);
      EXPECT_REP(r, c.want) << c.v << " << " << c.n << " after a block of " << freed << " bytes";
    }
}

TEST(Integer, TestBitAndPopCount) {
  // A negative value has its sign bit repeated without end, so any index reads 1 for -1, even
  // 2^63.
  for (Word i : {Word{0}, Word{63}, Word{64}, Word{5000}, kTop}) EXPECT_EQ(integerTestBitHash(is(-1), i), 1);
  // -2^64 has 64 zero bits and ones from bit 64 upward. The same holds for -2^128 from bit 128, so
  // finding the lowest set bit means looking past zero words.
  EXPECT_EQ(integerTestBitHash(in({0, 1}), 63), 0);
  EXPECT_EQ(integerTestBitHash(in({0, 1}), 64), 1);
  EXPECT_EQ(integerTestBitHash(in({0, 0, 1}), 64), 0);
  EXPECT_EQ(integerTestBitHash(in({0, 0, 1}), 128), 1);
  EXPECT_EQ(integerTestBitHash(in({0, 0, 1}), 5000), 1);
  EXPECT_EQ(integerTestBitHash(is(5), kTop), 0);
  EXPECT_EQ(integerTestBitHash(is(-5), kTop), 1);
  // -5 ends in the bits 011, so bit 1 is set and bit 2 is clear.
  EXPECT_TRUE(integerTestBit(is(-5), 1));
  EXPECT_FALSE(integerTestBit(is(-5), 2));
  EXPECT_EQ(integerPopCount(is(0)), 0);
  EXPECT_EQ(integerPopCount(is(-1)), -1);
  // For a negative value the count is that of the magnitude, negated: 7 has three bits set, giving
  // -3.
  EXPECT_EQ(integerPopCount(is(-7)), -3);
  EXPECT_EQ(integerPopCount(is(kMin)), -1);
  EXPECT_EQ(integerPopCount(ip({kOnes})), 64);
  EXPECT_EQ(integerPopCount(in({kOnes, 1})), -65);
}

TEST(Integer, LogarithmsAndSizes) {
  // Zero and negative values have no logarithm, and integerLog2 answers 0 for them instead of
  // raising.
  EXPECT_EQ(integerLog2(is(0)), 0u);
  EXPECT_EQ(integerLog2(is(-5)), 0u);
  EXPECT_EQ(integerLog2(is(1)), 0u);
  EXPECT_EQ(integerLog2(is(1024)), 10u);
  EXPECT_EQ(integerLog2(ip({0, 1})), 64u);
  EXPECT_EQ(integerLog2(in({0, 1})), 0u);
  EXPECT_EQ(integerLogBaseWord(10, is(-1000)), 0u);
  EXPECT_EQ(integerLogBaseWord(10, is(999)), 2u);
  // Zero depends on the base: base 2 gives all ones where base 10 gives 0. Callers that pass zero
  // must not treat the two alike.
  EXPECT_EQ(integerLogBaseWord(2, is(0)), kOnes);
  EXPECT_EQ(integerLogBaseWord(10, is(0)), 0u);
  // A negative value gives 0 before the base is judged, so base 1 raises only with the positive
  // value.
  EXPECT_EQ(integerLogBaseWord(1, is(-3)), 0u);
  EXPECT_THROW(integerLogBaseWord(1, is(3)), lumo::Overflow);
  // A negative base counts by its magnitude: -10 behaves as 10, and -1 is refused just as 1 is.
  EXPECT_EQ(integerLogBase(is(-10), is(1000)), 3u);
  EXPECT_EQ(integerLogBase(is(10), is(-1000)), 0u);
  EXPECT_THROW(integerLogBase(is(-1), is(1000)), lumo::Overflow);
  EXPECT_EQ(integerIsPowerOf2(is(1)), 0u);
  EXPECT_EQ(integerIsPowerOf2(is(1024)), 10u);
  EXPECT_EQ(integerIsPowerOf2(ip({0, 1})), 64u);
  // An empty result means no power of two; it must stay distinct from 0, which is the answer for
  // 1.
  for (Int v : {0, -4, 6}) EXPECT_EQ(integerIsPowerOf2(is(v)), std::nullopt);
  EXPECT_EQ(integerSizeInBase(10, is(-999)), 3u);
  EXPECT_EQ(integerSizeInBase(16, is(255)), 2u);
  // The digits are those of the magnitude without a sign: 9223372036854775808 has 19.
  EXPECT_EQ(integerSizeInBase(10, is(kMin)), 19u);
  // Zero has no digits in this count and returns before the base is checked, so base 1 raises only
  // for a nonzero value.
  EXPECT_EQ(integerSizeInBase(1, is(0)), 0u);
  EXPECT_THROW(integerSizeInBase(1, is(5)), lumo::Overflow);
  EXPECT_EQ(integerSizeInBase(10, in({0, 1})), 20u);
}

TEST(Integer, Doubles) {
  EXPECT_EQ(integerEncodeDouble(is(3), -1), 1.5);
  EXPECT_EQ(integerEncodeDouble(is(-3), 0), -3.0);
  // The magnitude is 2^117 + 2^64 + 1, just past halfway to the next double at 2^117 + 2^65. The
  // expected 2^117 therefore records that large values are not rounded to nearest here.
  EXPECT_EQ(integerEncodeDouble(in({1, (Word{1} << 53) + 1}), 0), -std::ldexp(1.0, 117));
  EXPECT_EQ(integerEncodeDouble(ip({1, (Word{1} << 53) + 1}), 0), std::ldexp(1.0, 117));
  // IP of one word goes to the engine: the GMP engine truncates, the portable
  // engine rounds the word; IS rounds (the machine).
  EXPECT_EQ(integerEncodeDouble(ip({kOnes}), 0),
            ardeck::test::kNativeEngine ? 18446744073709551616.0 : 18446744073709549568.0);
  EXPECT_EQ(integerEncodeDouble(is(kMax), 0), 9223372036854775808.0);
  // An exponent of 2^32 becomes 0 if cut to 32 bits, which would give -2^64; it must overflow to
  // infinity instead.
  EXPECT_EQ(integerEncodeDouble(in({0, 1}), Int{1} << 32), -INFINITY);
  EXPECT_EQ(integerEncodeFloat(is(kMax), 0), 9223372036854775808.0f);
  EXPECT_EQ(integerEncodeFloat(in({0, 1}), 0), -std::ldexp(1.0f, 64));
  // The mantissa is scaled to a full 53 bits: 0.75 is 3 * 2^51 * 2^-53, not 3 * 2^-2.
  DecodedInteger d = integerDecodeDouble(0.75);
  EXPECT_REP(d.mantissa, is(Int{3} << 51));
  EXPECT_EQ(d.exponent, -53);
  // The sign of a negative zero is lost, because an Integer has a single zero.
  DecodedInteger z = integerDecodeDouble(-0.0);
  EXPECT_REP(z.mantissa, is(0));
  // 2^-1074 is the smallest subnormal double. Only the round trip is checked, so the split into
  // mantissa and exponent stays free.
  DecodedInteger sub = integerDecodeDouble(std::ldexp(1.0, -1074));
  EXPECT_EQ(integerEncodeDouble(sub.mantissa, sub.exponent), std::ldexp(1.0, -1074));
}

TEST(Integer, ByteImagesOfTheMagnitude) {
  unsigned char buf[10];
  // The filler byte makes a write past the reported count visible. 258 is 0x0102, so two bytes are
  // written, and the minus sign leaves no mark in them.
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(integerToAddr(is(-258), buf, 1), 2u);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(buf[2], 0xAA);
  // The last argument picks the byte order: 1 puts the most significant byte first, 0 the least.
  EXPECT_EQ(integerToAddr(is(-258), buf, 0), 2u);
  EXPECT_EQ(buf[0], 2);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(integerToAddr(is(0), buf, 0), 0u);
  // The filler is restored because the calls above have already overwritten the first bytes.
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(integerToAddr(is(kMin), buf, 0), 8u);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(buf[i], 0);
  EXPECT_EQ(buf[7], 0x80);
  EXPECT_EQ(buf[8], 0xAA);
  // The same eight bytes read in the two orders give 2^63 and 0x80.
  const unsigned char top[] = {0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_REP(integerFromAddr(8, top, 1), ip({kTop}));
  EXPECT_REP(integerFromAddr(0, top, 1), is(0));
  EXPECT_REP(integerFromAddr(8, top, 0), is(0x80));
  rt::MutableByteArray m = rt::allocateByteArray(16);
  // The magnitude 2^64 + 2 takes nine bytes, eight for the low word and one for the top. They
  // start at offset 2 in a block of 16, and freezing must wait until they are written. Reading
  // them back gives the positive value, since the sign is not stored.
  EXPECT_EQ(integerToMutableByteArray(in({2, 1}), m, 2, 1), 9u);
  rt::ByteArray b = std::move(m).freeze();
  EXPECT_REP(integerFromByteArray(9, b, 2, 1), ip({2, 1}));
}

TEST(Integer, OperatorsReadAsArithmetic) {
  Integer a = integerFromInt64(-7), b = integerFromInt64(2);
  // The operators / and % truncate toward zero, while div and mod round down; -7 and 2 tell the
  // two apart.
  EXPECT_REP(a / b, is(-3));
  EXPECT_REP(a % b, is(-1));
  EXPECT_REP(div(a, b), is(-4));
  EXPECT_REP(mod(a, b), is(1));
  EXPECT_REP(-a, is(7));
  EXPECT_REP(~a, is(6));
  Integer c = a;
  // Step by step: -7 + 2 = -5, times 2 is -10, minus 2 is -12.
  c += b;
  c *= b;
  c -= b;
  EXPECT_REP(c, is(-12));
  EXPECT_TRUE(a < b);
  EXPECT_REP(a << 1, is(-14));
  // The right shift rounds down, so -7 >> 1 is -4 and differs from -7 / 2, which is -3.
  EXPECT_REP(a >> 1, is(-4));
}

}  // namespace
