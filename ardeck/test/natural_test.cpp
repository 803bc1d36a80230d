/*
 * Checks Natural arithmetic, conversions, bit operations and byte images against results worked
 * out by hand. ns(w) stands for a one-word value and nb({...}) for words listed least significant
 * first, so nb({0, 1}) is 2^64. Most cases sit at that edge, where a result grows from one word to
 * two or must shrink back to one. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "ardeck/natural.hpp"
#include "fixtures.hpp"
#include "lumo/exceptions.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;

TEST(Natural, AdditionAndMultiplicationWiden) {
  EXPECT_REP(naturalAdd(ns(kOnes), ns(1)), nb({0, 1}));
  EXPECT_REP(naturalMul(ns(Word{1} << 32), ns(Word{1} << 32)), nb({0, 1}));
  EXPECT_REP(naturalMul(ns(kTop), ns(2)), nb({0, 1}));
  EXPECT_REP(naturalMul(ns(0), nb({0, 1})), ns(0));
  EXPECT_REP(naturalMul(nb({0, 1}), ns(1)), nb({0, 1}));
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1, which is low word 1 and high word 2^64 - 2.
  EXPECT_REP(naturalSqr(ns(kOnes)), nb({1, kOnes - 1}));
  // 3 + (2^64 - 1) leaves 2 in the low word and carries 1 into the high word.
  EXPECT_REP(ns(3) + nb({kOnes, 1}), nb({2, 2}));
}

// The variants differ in how they report a negative result: naturalSub returns an empty optional,
// naturalSubThrow and operator- throw, and naturalSubUnsafe reports nothing. The last wraps for
// two small operands, 3 - 5 giving 2^64 - 2, and gives 0 for a small minus a big one.
TEST(Natural, TheThreeSubtractions) {
  EXPECT_FALSE(naturalSub(ns(3), ns(5)).has_value());
  EXPECT_THROW(naturalSubThrow(ns(3), ns(5)), lumo::Underflow);
  EXPECT_REP(naturalSubUnsafe(ns(3), ns(5)), ns(kOnes - 1));
  EXPECT_REP(naturalSubUnsafe(ns(3), nb({0, 1})), ns(0));
  EXPECT_REP(*naturalSub(nb({5, 1}), nb({5, 1})), ns(0));
  // The borrow empties the high word, so the result has to come back as a single word.
  EXPECT_REP(*naturalSub(nb({0, 1}), ns(1)), ns(kOnes));
  EXPECT_FALSE(naturalSub(ns(5), nb({0, 1})).has_value());
  EXPECT_THROW(ns(5) - nb({0, 1}), lumo::Underflow);
  EXPECT_THROW(nb({0, 1}) - nb({0, 2}), lumo::Underflow);
}

TEST(Natural, DivisionAndItsZeroDivisor) {
  EXPECT_THROW(naturalQuot(ns(7), ns(0)), lumo::DivideByZero);
  // A zero dividend does not excuse a zero divisor.
  EXPECT_THROW(naturalRem(ns(0), ns(0)), lumo::DivideByZero);
  EXPECT_THROW(naturalQuotRemHash(nb({0, 1}), ns(0)), lumo::DivideByZero);
  NaturalQuotRem qr = naturalQuotRemHash(ns(5), nb({0, 1}));
  EXPECT_REP(qr.quot, ns(0));
  EXPECT_REP(qr.rem, ns(5));
  // 2^64 + 1 = 2 * 2^63 + 1, so a two-word dividend yields a one-word quotient.
  auto [q, r] = naturalQuotRem(nb({1, 1}), ns(2));
  EXPECT_REP(q, ns(kTop));
  EXPECT_REP(r, ns(1));
  EXPECT_REP(nb({0, 0, 1}) / nb({0, 1}), nb({0, 1}));
  EXPECT_REP(nb({7, 0, 1}) % nb({0, 1}), ns(7));
}

TEST(Natural, Construction) {
  EXPECT_REP(naturalFromWord2(0, 0), ns(0));
  EXPECT_REP(naturalFromWord2(0, 5), ns(5));
  EXPECT_REP(naturalFromWord2(1, 0), nb({0, 1}));
  EXPECT_REP(naturalFromBigNat(wa({})), ns(0));
  EXPECT_REP(naturalFromBigNat(wa({9})), ns(9));
  WordArray two = wa({0, 1});
  // The top word is nonzero and there are two words, so the array is already normal and its buffer
  // must be kept.
  EXPECT_TRUE(naturalFromBigNat(two).bigNat().sameArray(two)) << "normalising must not copy";
  const Word ws[] = {0, 1, 2};
  // The word list runs most significant first, the reverse of nb: 0 * 2^128 + 1 * 2^64 + 2, with
  // the leading zero dropped.
  EXPECT_REP(naturalFromWordList(ws), nb({2, 1}));
  EXPECT_EQ(naturalToBigNat(ns(0)).size(), 0u);
  // For 2^64 + 5 the three conversions part ways: the clamp gives the largest word, naturalToWord
  // keeps the low word 5, and the Maybe form gives nothing.
  EXPECT_EQ(naturalToWordClamp(nb({5, 1})), kOnes);
  EXPECT_EQ(naturalToWord(nb({5, 1})), 5u);
  EXPECT_EQ(naturalToWordMaybe(nb({5, 1})), std::nullopt);
  EXPECT_EQ(naturalToWordMaybe(ns(5)), 5u);
  EXPECT_REP(naturalNegate(ns(0)), ns(0));
  EXPECT_THROW(naturalNegate(ns(1)), lumo::Underflow);
  EXPECT_REP(naturalSignum(nb({0, 1})), ns(1));
  EXPECT_REP(naturalSignum(ns(0)), ns(0));
  EXPECT_EQ(naturalIsPowerOf2(ns(8)), 3u);
  EXPECT_EQ(naturalIsPowerOf2(ns(0)), std::nullopt);
  EXPECT_EQ(naturalIsPowerOf2(nb({0, 2})), 65u);
}

// nb keeps its words as given, which lets this test build values that are not normal: one word
// that belongs in the small form, a zero top word, and no words at all.
TEST(Natural, CheckTellsTheNormalForm) {
  EXPECT_EQ(naturalCheckHash(nb({5})), 0);
  EXPECT_EQ(naturalCheckHash(nb({0, 0})), 0);
  EXPECT_EQ(naturalCheckHash(nb({})), 0);
  EXPECT_EQ(naturalCheckHash(nb({0, 1})), 1);
  EXPECT_EQ(naturalCheckHash(ns(0)), 1);
}

TEST(Natural, SingleBitsAndShifts) {
  EXPECT_REP(naturalShiftL(ns(1), 63), ns(kTop));
  EXPECT_REP(naturalShiftL(ns(1), 64), nb({0, 1}));
  EXPECT_REP(naturalShiftL(ns(0), 1000), ns(0));
  EXPECT_REP(naturalShiftR(ns(kOnes), 64), ns(0));
  EXPECT_REP(naturalShiftR(nb({0, 1}), 1), ns(kTop));
  // Bits above the top of a number read as 0, and clearing one leaves the number unchanged.
  EXPECT_EQ(naturalTestBitHash(ns(kOnes), 64), 0);
  EXPECT_REP(naturalClearBit(ns(7), 70), ns(7));
  EXPECT_REP(naturalSetBit(ns(0), 64), nb({0, 1}));
  EXPECT_REP(naturalComplementBit(ns(5), 64), nb({5, 1}));
  // Flipping bit 64 off zeroes the high word, so the value must return to the small form.
  EXPECT_REP(naturalComplementBit(nb({5, 1}), 64), ns(5));
  EXPECT_REP(naturalBit(63), ns(kTop));
  EXPECT_REP(naturalBit(64), nb({0, 1}));
  EXPECT_REP(naturalAndNot(nb({5, 1}), ns(4)), nb({1, 1}));
  EXPECT_REP(naturalAnd(nb({5, 1}), ns(4)), ns(4));
  EXPECT_REP(naturalXor(nb({5, 1}), nb({5, 1})), ns(0));
  EXPECT_REP(naturalOr(ns(1), nb({0, 1})), nb({1, 1}));
  EXPECT_EQ(naturalPopCount(nb({kOnes, 1})), 65u);
}

TEST(Natural, GcdLcmPowMod) {
  EXPECT_REP(naturalGcd(ns(0), ns(0)), ns(0));
  EXPECT_REP(naturalGcd(ns(0), nb({0, 1})), nb({0, 1}));
  EXPECT_REP(naturalGcd(nb({0, 2}), ns(12)), ns(4));
  EXPECT_REP(naturalLcm(nb({0, 1}), ns(0)), ns(0));
  EXPECT_REP(naturalLcm(ns(1), nb({0, 1})), nb({0, 1}));
  // 2^63 and 3 share no factor, so the result is 3 * 2^63 = 2^64 + 2^63.
  EXPECT_REP(naturalLcm(ns(kTop), ns(3)), nb({kTop, 1}));
  EXPECT_THROW(naturalPowMod(ns(2), ns(3), ns(0)), lumo::DivideByZero);
  // Everything is 0 modulo 1, while 0^0 counts as 1 under a larger modulus.
  EXPECT_REP(naturalPowMod(ns(2), ns(3), ns(1)), ns(0));
  EXPECT_REP(naturalPowMod(ns(0), ns(0), ns(7)), ns(1));
  EXPECT_REP(naturalPowMod(ns(2), ns(10), ns(1000)), ns(24));
  EXPECT_REP(naturalPowMod(nb({0, 1}), ns(2), ns(1000)), ns(456));  // 2^128 mod 1000
  // 2^128 is below the modulus 2^192 and comes back unreduced.
  EXPECT_REP(naturalPowMod(ns(2), ns(128), nb({0, 0, 0, 1})), nb({0, 0, 1}));
}

TEST(Natural, LogarithmsAndSizes) {
  // Zero has no logarithm, and the all-ones word marks that.
  EXPECT_EQ(naturalLog2(ns(0)), kOnes);
  EXPECT_EQ(naturalLog2(nb({0, 1})), 64u);
  EXPECT_EQ(naturalLogBase(nb({0, 1}), ns(1000)), 0u);
  EXPECT_EQ(naturalLogBase(ns(10), ns(1000)), 3u);
  EXPECT_EQ(naturalLogBase(nb({0, 1}), nb({0, 0, 1})), 2u);
  // Zero has no digits, so even base 1 is accepted for it, while a nonzero value in base 1 throws.
  EXPECT_EQ(naturalSizeInBase(1, ns(0)), 0u);
  EXPECT_THROW(naturalSizeInBase(1, ns(5)), lumo::Overflow);
  EXPECT_THROW(naturalLogBaseWord(0, nb({0, 1})), lumo::Overflow);
  // 16^16 is exactly 2^64, so the floor must not fall to 15.
  EXPECT_EQ(naturalLogBaseWord(16, nb({0, 1})), 16u);
}

TEST(Natural, Doubles) {
  EXPECT_EQ(naturalEncodeDouble(ns(3), -1), 1.5);
  // The value is 2^117 + 2^64 + 1, just past halfway to the next double, 2^117 + 2^65. A single
  // rounding to nearest would go up, so the lower result is what this pins.
  EXPECT_EQ(naturalEncodeDouble(nb({1, (Word{1} << 53) + 1}), 0), std::ldexp(1.0, 117));
  // One word rounds to nearest; two words truncate.
  EXPECT_EQ(naturalEncodeDouble(ns(kOnes), 0), std::ldexp(1.0, 64));
  EXPECT_EQ(naturalEncodeDouble(nb({0, 1}), 0), std::ldexp(1.0, 64));
  EXPECT_EQ(naturalEncodeDouble(nb({0, 1}), 2000), INFINITY);
  // An exponent beyond 32 bits saturates instead of wrapping.
  EXPECT_EQ(naturalEncodeDouble(nb({0, 1}), Int{1} << 32), INFINITY);
  // Cut to 32 bits this exponent would be 0 and the result 2^64.
  EXPECT_EQ(naturalEncodeDouble(nb({0, 1}), -(Int{1} << 32)), 0.0);
  EXPECT_EQ(naturalEncodeDouble(nb({0, 1}), INT64_MAX), INFINITY);
  EXPECT_EQ(naturalEncodeDouble(nb({0, 1}), INT64_MIN), 0.0);
  EXPECT_EQ(naturalEncodeFloat(ns(kOnes), 0), std::ldexp(1.0f, 64));
  // 2^264 would fit a double but is beyond the float range, which ends just below 2^128.
  EXPECT_EQ(naturalEncodeFloat(nb({0, 1}), 200), INFINITY);
}

TEST(Natural, ByteImages) {
  unsigned char buf[12];
  std::memset(buf, 0xAA, sizeof buf);
  // The last argument picks the byte order, 1 for most significant first and 0 for least. Leading
  // zero bytes are not written, so the 0xAA after the two bytes must survive.
  EXPECT_EQ(naturalToAddr(ns(0x0102), buf + 1, 1), 2u);
  EXPECT_EQ(buf[1], 1);
  EXPECT_EQ(buf[2], 2);
  EXPECT_EQ(buf[3], 0xAA);
  EXPECT_EQ(naturalToAddr(ns(0x0102), buf + 1, 0), 2u);
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(buf[2], 1);
  EXPECT_EQ(naturalToAddr(ns(0), buf, 1), 0u);
  const unsigned char ones[] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0};
  EXPECT_REP(naturalFromAddr(9, ones, 0), ns(kOnes));
  // Read most significant first, the final 0 is the low byte, making (2^64 - 1) * 256. In the
  // other order it is a leading zero and drops out.
  EXPECT_REP(naturalFromAddr(9, ones, 1), nb({0xffffffffffffff00ull, 0xff}));
  rt::MutableByteArray m = rt::allocateByteArray(24);
  std::memset(m.data(), 0, 24);
  EXPECT_EQ(naturalToMutableByteArray(nb({1, 1}), m, 4, 0), 9u);
  rt::ByteArray b = std::move(m).freeze();
  EXPECT_REP(naturalFromByteArray(9, b, 4, 0), nb({1, 1}));
  // Twenty bytes from offset 4 reach the end of the array. Those past the nine written are zero
  // from the memset and must not add high words.
  EXPECT_REP(naturalFromByteArray(20, b, 4, 0), nb({1, 1}));
}

TEST(Natural, ComparisonAndMinMaxOfEquals) {
  Natural x = nb({0, 1}), y = nb({0, 1});
  // Addresses are compared because equal values cannot show which operand came back: on a tie max
  // returns the second and min the first, both by reference.
  EXPECT_EQ(&naturalMax(x, y), &y);
  EXPECT_EQ(&naturalMin(x, y), &x);
  EXPECT_TRUE(ns(kOnes) < nb({0, 1}));
  EXPECT_TRUE(nb({0, 2}) > nb({kOnes, 1}));
  EXPECT_EQ(naturalEqHash(ns(1), nb({1, 1})), 0);
  EXPECT_EQ(naturalCompare(ns(2), ns(1)), Ordering::GT);
}

TEST(Natural, DecimalDisplay) {
  EXPECT_EQ(show(ns(kOnes)), "18446744073709551615");
  EXPECT_EQ(show(nb({0, 1})), "18446744073709551616");
  std::ostringstream os;
  os << ns(0);
  EXPECT_EQ(os.str(), "0");
}

}  // namespace
