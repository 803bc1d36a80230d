/*
 * Pins the results of the BigNat functions on small hand-checked values, mostly at word boundaries
 * where a carry, a borrow or a zero top word matters. Operands are built as word arrays, least
 * significant word first, and results are turned back into vectors for comparison, so a zero word
 * left on top fails the test. Other checks compare array identity, to show that a shortcut hands
 * back its operand instead of a copy. The cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ardeck/bignat.hpp"
#include "fixtures.hpp"
#include "lumo/exceptions.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;
using W = std::vector<Word>;

// Builds arrays whose byte length need not be a multiple of eight, which a list of words cannot
// express. Each whole word in it reads 0x1111111111111111.
WordArray bytesArray(std::size_t n) {
  rt::MutableByteArray m = rt::allocateByteArray(n);
  std::memset(m.data(), 0x11, n);
  return WordArray(std::move(m).freeze());
}

TEST(BigNat, CheckAndForeignByteLengths) {
  // Four bytes hold no whole word and pass the check, while twelve bytes, a word and a half, fail
  // it.
  EXPECT_EQ(bigNatCheckHash(bytesArray(4)), 1);
  EXPECT_EQ(bigNatCheckHash(bytesArray(12)), 0);
  // A zero top word makes the array invalid, since 5 must be stored as {5} alone; a zero low word,
  // as in {0, 1}, is fine.
  EXPECT_EQ(bigNatCheckHash(wa({5, 0})), 0);
  EXPECT_EQ(bigNatCheckHash(wa({})), 1);
  EXPECT_TRUE(bigNatCheck(wa({0, 1})));
}

TEST(BigNat, ConstructionAndConversion) {
  EXPECT_EQ(words(bigNatFromWord(0)), W{});
  // The magnitude 2^63 does not fit a signed 64-bit integer but does fit a word.
  EXPECT_EQ(words(bigNatFromAbsInt(INT64_MIN)), W{kTop});
  EXPECT_EQ(words(bigNatFromWord2(0, 0)), W{});
  EXPECT_EQ(words(bigNatFromWord2(0, 5)), W{5});
  EXPECT_EQ(words(bigNatFromWord2(1, 5)), (W{5, 1}));
  // Word lists run from the most significant word down, the reverse of the array order. Leading
  // zeros are dropped, so {0, 0, 5} gives {5}, and {1, 2} gives the array {2, 1}.
  const Word list1[] = {0, 0, 5};
  const Word list2[] = {0, 0};
  const Word list3[] = {1, 2};
  EXPECT_EQ(words(bigNatFromWordList(list1)), W{5});
  EXPECT_EQ(words(bigNatFromWordList(list2)), W{});
  EXPECT_EQ(words(bigNatFromWordList(list3)), (W{2, 1}));
  EXPECT_EQ(bigNatToWordList(wa({2, 1})), (W{1, 2}));
  EXPECT_EQ(bigNatToWordMaybe(wa({})), 0u);
  EXPECT_EQ(bigNatToWordMaybe(wa({1, 1})), std::nullopt);
  EXPECT_EQ(bigNatToWord(wa({})), 0u);
  // The conversion keeps the bit pattern, so a word of all ones reads as -1.
  EXPECT_EQ(bigNatToInt(wa({kOnes})), -1);
  EXPECT_EQ(bigNatIndex(wa({3, 4}), 1), 4u);
  EXPECT_TRUE(bigNatIsZero(bigNatZero().unBigNat));
  EXPECT_TRUE(bigNatIsOne(bigNatOne().unBigNat));
  EXPECT_EQ(bigNatIsTwoHash(wa({2})), 1);
  EXPECT_THROW(raiseDivZero_BigNat(), lumo::DivideByZero);
}

TEST(BigNat, FromWordArrayUsesOnlyTheWordsPresent) {
  WordArray a = wa({1, 2, 0});
  // The count takes in the zero top word, which then has to be trimmed away.
  EXPECT_EQ(words(bigNatFromWordArrayHash(a, 3)), (W{1, 2}));
  EXPECT_EQ(words(bigNatFromWordArrayHash(a, 1)), W{1});
  EXPECT_EQ(words(bigNatFromWordArrayHash(a, 0)), W{});
  // A count above the array's length reads nothing beyond it.
  EXPECT_EQ(words(bigNatFromWordArrayHash(a, 1000)), (W{1, 2}));
  WordArray b = wa({1, 2});
  // When the count covers an array that needs no trimming, the same array comes back; a smaller
  // count has to make a new one.
  EXPECT_TRUE(bigNatFromWordArrayHash(b, 2).sameArray(b));
  EXPECT_TRUE(bigNatFromWordArrayHash(b, 99).sameArray(b));
  EXPECT_FALSE(bigNatFromWordArrayHash(b, 1).sameArray(b));
  // Twelve bytes hold one whole word, so a count of 2 yields just that word and the four spare
  // bytes are ignored.
  EXPECT_EQ(words(bigNatFromWordArray(bytesArray(12), 2).unBigNat), W{0x1111111111111111ull});
}

TEST(BigNat, Comparison) {
  // More words win over a larger low word: 2^64 is greater than 2^64 - 1.
  EXPECT_EQ(bigNatCompare(wa({0, 1}), wa({kOnes})), Ordering::GT);
  EXPECT_EQ(bigNatCompare(wa({}), wa({})), Ordering::EQ);
  // The top words tie at 2, so the low words 1 and 2 decide.
  EXPECT_EQ(bigNatCompare(wa({1, 2}), wa({2, 2})), Ordering::LT);
  EXPECT_EQ(bigNatCompareWord(wa({}), 0), Ordering::EQ);
  EXPECT_EQ(bigNatCompareWord(wa({}), 1), Ordering::LT);
  EXPECT_EQ(bigNatCompareWord(wa({0, 1}), kOnes), Ordering::GT);
  EXPECT_EQ(bigNatEqWord(wa({}), 0), 1);
  EXPECT_EQ(bigNatEqWord(wa({7}), 7), 1);
  EXPECT_EQ(bigNatGtWordHash(wa({}), 0), 0);
  EXPECT_EQ(bigNatGtWordHash(wa({0, 1}), kOnes), 1);
  EXPECT_TRUE(bigNatLeWord(wa({5}), 5));
  EXPECT_TRUE(BN(wa({0, 1})) > BN(wa({5})));
  EXPECT_TRUE(BN(wa({5})) == BN(wa({5})));
  EXPECT_EQ(bigNatNeHash(wa({5}), wa({6})), 1);
  EXPECT_TRUE(bigNatGe(wa({5}), wa({5})));
}

TEST(BigNat, MaxAndMinOfEqualValuesGiveTheSecondAndTheFirst) {
  // Equal values in two arrays, so that which one comes back can be seen.
  const BigNat x = BN(wa({5, 1})), y = BN(wa({5, 1})), small = BN(wa({9}));
  // On a tie max gives the second operand and min the first, so the two calls together return both
  // arrays, neither one twice.
  EXPECT_TRUE(max(x, y).unBigNat.sameArray(y.unBigNat));
  EXPECT_TRUE(min(x, y).unBigNat.sameArray(x.unBigNat));
  EXPECT_TRUE(max(x, small).unBigNat.sameArray(x.unBigNat));
  EXPECT_TRUE(max(small, x).unBigNat.sameArray(x.unBigNat));
  EXPECT_TRUE(min(x, small).unBigNat.sameArray(small.unBigNat));
  EXPECT_TRUE(min(small, x).unBigNat.sameArray(small.unBigNat));
}

TEST(BigNat, ArithmeticExamples) {
  // A difference below zero is reported as an empty optional, not as a wrapped value.
  EXPECT_EQ(bigNatSub(wa({1}), wa({0, 1})), std::nullopt);
  // 2^64 - 1: the borrow empties the top word, which must be trimmed.
  EXPECT_EQ(words(*bigNatSub(wa({0, 1}), wa({1}))), W{kOnes});
  EXPECT_EQ(bigNatSubWord(wa({}), 1), std::nullopt);
  EXPECT_EQ(words(*bigNatSubWord(wa({}), 0)), W{});
  EXPECT_EQ(words(bigNatAdd(wa({kOnes}), wa({1}))), (W{0, 1}));
  // (2^64 - 1)^2 = 2^128 - 2^65 + 1, which is 1 in the low word and 2^64 - 2 in the high one.
  EXPECT_EQ(words(bigNatMulWord(wa({kOnes}), kOnes)), (W{1, kOnes - 1}));
  // The borrow crosses two zero words and clears the third: 2^128 - 1.
  EXPECT_EQ(words(bigNatSubWordUnsafe(wa({0, 0, 1}), 1)), (W{kOnes, kOnes}));
  // The two throws cover different cases: equal lengths with a smaller value, then a minuend with
  // fewer words.
  EXPECT_THROW(bigNatSubUnsafe(wa({1}), wa({2})), lumo::Underflow);
  EXPECT_THROW(bigNatSubUnsafe(wa({1}), wa({0, 1})), lumo::Underflow);
}

// Returning the operand itself saves an allocation and a copy, so these checks look at array
// identity and would fail on an equal copy.
TEST(BigNat, ShortcutsReturnTheOperand) {
  WordArray a = wa({3, 4});
  WordArray one = wa({1});
  EXPECT_TRUE(bigNatAdd(a, wa({})).sameArray(a));
  EXPECT_TRUE(bigNatAdd(wa({}), a).sameArray(a));
  EXPECT_TRUE(bigNatAddWord(a, 0).sameArray(a));
  EXPECT_TRUE(bigNatMul(a, one).sameArray(a));
  EXPECT_TRUE(bigNatMul(one, a).sameArray(a));
  EXPECT_TRUE(bigNatMulWord(a, 1).sameArray(a));
  EXPECT_TRUE(bigNatQuot(a, one).sameArray(a));
  EXPECT_TRUE(bigNatQuotWord(a, 1).sameArray(a));
  EXPECT_TRUE(bigNatRem(wa({5}), a).size() == 1);
  EXPECT_TRUE(bigNatGcd(a, a).sameArray(a));
  EXPECT_TRUE(bigNatOr(a, wa({})).sameArray(a));
  EXPECT_TRUE(bigNatShiftL(a, 0).sameArray(a));
  // The low word is 3, binary 11: bit 0 is already set and bit 2 already clear, so neither call
  // changes anything.
  EXPECT_TRUE(bigNatSetBit(a, 0).sameArray(a));
  EXPECT_TRUE(bigNatClearBit(a, 2).sameArray(a));
  // Equal operands give the shared array for one.
  EXPECT_TRUE(bigNatQuot(a, a).sameArray(bigNatOne().unBigNat));
}

TEST(BigNat, DivisionExamples) {
  BigNatQuotRem a = bigNatQuotRem(wa({5}), wa({7}));
  EXPECT_EQ(words(a.quot), W{});
  EXPECT_EQ(words(a.rem), W{5});
  BigNatQuotRem b = bigNatQuotRem(wa({7}), wa({7}));
  EXPECT_EQ(words(b.quot), W{1});
  EXPECT_EQ(words(b.rem), W{});
  // 2^64 = 3 * 6148914691236517205 + 1.
  BigNatQuotRem c = bigNatQuotRem(wa({0, 1}), wa({3}));
  EXPECT_EQ(words(c.quot), W{6148914691236517205ull});
  EXPECT_EQ(words(c.rem), W{1});
  // The operands are equal here too, but a zero divisor must throw before any equal-operand
  // shortcut can answer 1, as it does for 7 / 7.
  EXPECT_THROW(bigNatQuotRem(wa({}), wa({})), lumo::DivideByZero);
  EXPECT_THROW(bigNatQuotRemWord(wa({5}), 0), lumo::DivideByZero);
  BigNatQuotRemWord d = bigNatQuotRemWord(wa({5}), 7);
  EXPECT_EQ(words(d.quot), W{});
  EXPECT_EQ(d.rem, 5u);
  EXPECT_EQ(words(bigNatQuotRemWord(wa({14}), 7).quot), W{2});
}

TEST(BigNat, NumberTheoryExamples) {
  // Kept as the interface pins them: a zero operand gives 0 here.
  EXPECT_EQ(bigNatGcdWord(wa({}), 7), 0u);
  EXPECT_EQ(bigNatGcdWord(wa({12}), 0), 0u);
  // Unlike the word variant above, a zero operand here gives the other one.
  EXPECT_EQ(words(bigNatGcd(wa({}), wa({7}))), W{7});
  EXPECT_EQ(bigNatGcdWord(wa({12}), 18), 6u);
  EXPECT_EQ(gcdWord(0, 7), 7u);
  // The true gcd, 2^63, has no signed 64-bit form, so the result is INT64_MIN; other signs are
  // dropped, as with -12 and 18.
  EXPECT_EQ(gcdInt(INT64_MIN, 0), INT64_MIN);
  EXPECT_EQ(gcdInt(-12, 18), 6);
  // 3 * 2^63 = 2^64 + 2^63, so the product spills into a second word.
  EXPECT_EQ(words(bigNatLcmWordWord(kTop, 3)), (W{kTop, 1}));
  EXPECT_EQ(words(bigNatLcmWordWord(0, 3)), W{});
  // A zero modulus throws even though the exponent is zero and nothing needs multiplying.
  EXPECT_THROW(bigNatPowMod(wa({3}), wa({}), wa({})), lumo::DivideByZero);
  EXPECT_EQ(words(bigNatPowMod(wa({3}), wa({}), wa({0, 1}))), W{1});
  // 2^10 = 1024, which leaves 24 modulo 1000.
  EXPECT_EQ(bigNatPowModWord(wa({2}), wa({10}), 1000), 24u);
  EXPECT_EQ(bigNatPowModWord(wa({2}), wa({10}), 1), 0u);
  EXPECT_EQ(powModWord(2, 10, 1000), 24u);
  EXPECT_EQ(powModWord(0, 0, 7), 1u);
  EXPECT_EQ(powModWord(0, 0, 1), 0u);  // every value is 0 modulo 1
  EXPECT_EQ(powModWord(9, 0, 1), 0u);
  EXPECT_THROW(powModWord(2, 3, 0), lumo::DivideByZero);
}

TEST(BigNat, BitExamples) {
  EXPECT_EQ(words(bigNatXorWord(wa({5}), 5)), W{});
  EXPECT_EQ(words(bigNatAndNotWord(wa({5}), 5)), W{});
  // -5 has every bit set except bit 2, so 4 is wiped out. Its sign extends over the higher words,
  // which is why the 1 in {4, 1} survives below.
  EXPECT_EQ(words(bigNatAndInt(wa({4}), -5)), W{});
  EXPECT_EQ(words(bigNatAndInt(wa({4, 1}), -5)), (W{0, 1}));
  EXPECT_EQ(words(bigNatClearBit(wa({0, 1}), 64)), W{});
  EXPECT_EQ(words(bigNatClearBit(wa({7, 1}), 64)), W{7});
  EXPECT_EQ(words(bigNatClearBit(wa({1, 1}), 0)), (W{0, 1}));
  // Clearing bit 128 uncovers a second zero word, so trimming must go on past the first.
  EXPECT_EQ(words(bigNatClearBit(wa({5, 0, 1}), 128)), W{5});
  // Bit 70 is bit 6 of word 1, value 64; the word below is filled with zero.
  EXPECT_EQ(words(bigNatSetBit(wa({}), 70)), (W{0, 64}));
  EXPECT_EQ(words(bigNatBit(64)), (W{0, 1}));
  EXPECT_EQ(words(bigNatBit(0)), W{1});
  EXPECT_EQ(words(bigNatComplementBit(wa({0, 1}), 64)), W{});
  EXPECT_EQ(words(bigNatComplementBit(wa({1}), 65)), (W{1, 2}));
  // A power of two gives its exponent: 4 in word 1 is 64 + 2. Any second set bit, as in {1, 4},
  // gives an empty optional.
  EXPECT_EQ(bigNatIsPowerOf2(wa({0, 4})), 66u);
  EXPECT_EQ(bigNatIsPowerOf2(wa({1, 4})), std::nullopt);
  EXPECT_EQ(bigNatIsPowerOf2(wa({})), std::nullopt);
  EXPECT_EQ(bigNatCtz(wa({0, 8})), 67u);
  // This one counts whole zero words, not bits.
  EXPECT_EQ(bigNatCtzWord(wa({0, 0, 8})), 2u);
  EXPECT_EQ(bigNatCtz(wa({})), 0u);
  EXPECT_EQ(bigNatPopCount(wa({kOnes, 1})), 65u);
  EXPECT_TRUE(bigNatTestBit(wa({0, 1}), 64));
  EXPECT_FALSE(bigNatTestBit(wa({0, 1}), 1000));
}

TEST(BigNat, ShiftExamples) {
  EXPECT_EQ(words(bigNatShiftR(wa({1, 1}), 64)), W{1});
  EXPECT_EQ(words(bigNatShiftR(wa({1, 1}), 128)), W{});
  // 2^64 + 1 shifted by 64 is 1, and the lost low bit rounds it up to 2.
  EXPECT_EQ(words(bigNatShiftRNeg(wa({1, 1}), 64)), W{2});
  EXPECT_EQ(words(bigNatShiftRNeg(wa({1}), 1)), W{1});
  EXPECT_EQ(words(bigNatShiftRNeg(wa({1}), 64)), W{});
  // No set bit is lost here, so nothing is added; the next case loses bit 0 and gains 1.
  EXPECT_EQ(words(bigNatShiftRNeg(wa({0, 1}), 1)), W{kTop});
  EXPECT_EQ(words(bigNatShiftRNeg(wa({1, 1}), 1)), W{kTop + 1});
  // 2^127 - 1 plus the rounding 1 carries through the low word and gives 2^127.
  EXPECT_EQ(words(bigNatShiftRNeg(wa({kOnes, kOnes}), 1)), (W{0, kTop}));
  // Whole words shifted out of all ones: the carry fills the spare top word.
  EXPECT_EQ(words(bigNatShiftRNeg(wa({1, kOnes, kOnes}), 64)), (W{0, 0, 1}));
  EXPECT_EQ(words(bigNatShiftL(wa({1}), 64)), (W{0, 1}));
  EXPECT_EQ(words(bigNatShiftL(wa({kTop}), 1)), (W{0, 1}));
}

TEST(BigNat, LogarithmsAndDoubles) {
  EXPECT_EQ(bigNatLog2(wa({0, 1})), 64u);
  EXPECT_EQ(bigNatLog2(wa({})), 0u);
  // 10^20 = 5 * 2^64 + 0x6BC75E2D63100000
  WordArray e20 = wa({0x6BC75E2D63100000ull, 5});
  EXPECT_EQ(bigNatLogBaseWord(10, e20), 20u);
  // One less than 10^20 has a floor logarithm of 19, so an estimate that is off by one shows up at
  // this boundary.
  EXPECT_EQ(bigNatLogBaseWord(10, bigNatSubWordUnsafe(e20, 1)), 19u);
  EXPECT_EQ(bigNatSizeInBase(10, e20), 21u);
  // The base is rejected even for the value zero.
  EXPECT_THROW(bigNatSizeInBase(1, wa({})), lumo::Overflow);
  EXPECT_THROW(bigNatLogBase(wa({1}), e20), lumo::Overflow);
  EXPECT_THROW(bigNatLogBase(wa({}), e20), lumo::Overflow);
  // 10^20 lies between 5 * 2^64 and 6 * 2^64, so its top bit is bit 64 + 2.
  EXPECT_EQ(bigNatLogBase(wa({2}), e20), 66u);
  EXPECT_EQ(bigNatLogBase(e20, e20), 1u);
  // A base of 2^128 exceeds the value, which gives 0.
  EXPECT_EQ(bigNatLogBase(wa({0, 0, 1}), e20), 0u);
  EXPECT_EQ(bigNatEncodeDouble(wa({}), 5), 0.0);
  // 2^117 + 2^64 + 1 truncates to 2^117 (the nearest double is 2^117 + 2^65).
  EXPECT_EQ(bigNatEncodeDouble(wa({1, (Word{1} << 53) + 1}), 0), std::ldexp(1.0, 117));
}

TEST(BigNat, ByteImageExamples) {
  // The image takes nine bytes from buf + 1; the 0xAA on either side shows up a write outside it.
  unsigned char buf[11];
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(bigNatToAddrBE(wa({0x0102, 1}), buf + 1), 9u);
  const unsigned char be[] = {0xAA, 1, 0, 0, 0, 0, 0, 0, 1, 2, 0xAA};
  EXPECT_EQ(std::memcmp(buf, be, sizeof buf), 0);
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(bigNatToAddrLE(wa({0x0102, 1}), buf + 1), 9u);
  const unsigned char le[] = {0xAA, 2, 1, 0, 0, 0, 0, 0, 0, 1, 0xAA};
  EXPECT_EQ(std::memcmp(buf, le, sizeof buf), 0);
  EXPECT_EQ(bigNatToAddr(wa({}), buf, 1), 0u);
  const unsigned char five[] = {0, 0, 0, 0, 0, 0, 0, 0, 5};
  EXPECT_EQ(words(bigNatFromAddrBE(9, five)), W{5});
  // Read from the low end, the ninth byte is worth 2^64 times its value, so the same bytes give
  // {0, 5}.
  EXPECT_EQ(words(bigNatFromAddrLE(9, five)), (W{0, 5}));
  EXPECT_EQ(words(bigNatFromAddrBE(0, five)), W{});
  rt::MutableByteArray m = rt::allocateByteArray(20);
  std::memset(m.data(), 0, 20);
  EXPECT_EQ(bigNatToMutableByteArray(wa({0x0102, 1}), m, 3, 1), 9u);
  rt::ByteArray b = std::move(m).freeze();
  EXPECT_EQ(words(bigNatFromByteArray(9, b, 3, 1)), (W{0x0102, 1}));
  // Bytes 3 and 4 of the big-endian image are 1 and 0, which read low byte first is 1.
  EXPECT_EQ(words(bigNatFromByteArrayLE(2, b, 3)), W{1});
}

}  // namespace
