/*
 * Pins the edge behaviour of the single-word primitives and of the word-array operations built for
 * multi-word arithmetic. The array tests mostly follow one path: fill a mutable array, run an
 * operation on it, then move it into freeze and compare the words of the immutable result. Words
 * are listed least significant first. Sizes matter as much as contents, since some operations trim
 * high zero words and others leave them in place.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ardeck/primitives.hpp"
#include "ardeck/word_array.hpp"
#include "fixtures.hpp"
#include "lumo/exceptions.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;

TEST(Primitives, WordOperationsAtTheirEdges) {
  EXPECT_EQ(shiftRW(kOnes, 63), 1u);
  // In C++ a shift by 64 or more is undefined, so shiftRW has to handle such counts itself and
  // give 0.
  EXPECT_EQ(shiftRW(kOnes, 64), 0u);
  EXPECT_EQ(shiftRW(kOnes, 1000), 0u);
  EXPECT_EQ(shiftRW(5, 0), 5u);
  EXPECT_EQ(wordLog2(0), kOnes);
  EXPECT_EQ(wordLog2(1), 0u);
  EXPECT_EQ(wordLog2(kTop), 63u);
  // 2^63 does not fit an Int, so absI returns INT64_MIN unchanged. wordFromAbsInt gives the true
  // magnitude as a Word.
  EXPECT_EQ(absI(INT64_MIN), INT64_MIN);
  EXPECT_EQ(absI(-5), 5);
  EXPECT_EQ(wordFromAbsInt(INT64_MIN), kTop);
  EXPECT_EQ(sgnI(INT64_MIN), -1);
  EXPECT_EQ(cmpI(-1, 1), -1);
  EXPECT_EQ(cmpW(kOnes, 1), Ordering::GT);
  // Unlike shiftRW, the bit index is taken modulo 64: 64 means bit 0, and 127 below means bit 63.
  EXPECT_EQ(bitW(64), 1u);
  EXPECT_EQ(bitW(63), kTop);
  EXPECT_EQ(testBitW(kTop, 127), 1);
  EXPECT_EQ(testBitI(-1, 63), 1);
  EXPECT_EQ(popCntI(-1), 64);
  EXPECT_EQ(andNot(0b1100, 0b1010), 0b0100u);
  EXPECT_EQ(notB(1), 0);
  EXPECT_EQ(flagAnd(1, 0), 0);
  EXPECT_EQ(flagOr(1, 0), 1);
  EXPECT_EQ(wordIsPowerOf2(0), std::nullopt);
  EXPECT_EQ(wordIsPowerOf2(kTop), 63u);
  EXPECT_EQ(wordIsPowerOf2(6), std::nullopt);
  EXPECT_EQ(wordReverseBytes(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(wordReverseBits(1), kTop);
  // Each 32-bit half is reversed in its own place, so bit 0 goes to bit 31 and bit 32 to bit 63.
  EXPECT_EQ(wordReverseBits32(1), 0x80000000ull);
  EXPECT_EQ(wordReverseBits32(Word{1} << 32), kTop);
}

TEST(Primitives, CarriesAndTwoWordDivision) {
  // The arguments are low word, high word and addend, but the result pair has the high word first:
  // the low word wraps to 0 and carries 7 up to 8.
  EXPECT_EQ(plusWord12(kOnes, 7, 1), (WordPair{8, 0}));
  EXPECT_EQ(plusWord12(1, kOnes, 1), (WordPair{kOnes, 2}));
  // 3 * (2^64 - 1) = 2 * 2^64 + (2^64 - 3), the largest carry three words can produce.
  EXPECT_EQ(plusWord3(kOnes, kOnes, kOnes), (CarriesLow{2, kOnes - 2}));
  EXPECT_EQ(plusWord3(1, 2, 3), (CarriesLow{0, 6}));
  // (1 * 2^64 + 0) / 3
  EXPECT_EQ(quotRemWord3(1, 0, 3), (QuotRemWord3{0, 6148914691236517205ull, 1}));
  // The high word is not below the divisor, so the quotient takes two words: 7 / 2 is 3 remainder
  // 1, then (2^64 + 5) / 2 is 2^63 + 2 remainder 1.
  EXPECT_EQ(quotRemWord3(7, 5, 2), (QuotRemWord3{3, kTop + 2, 1}));
}

TEST(Primitives, LogarithmsInAnyBase) {
  struct Case {
    Word base, x, log;
  };
  // The square of 2^32 + 1 exceeds a word, so a search by repeated squaring would overflow there.
  // Zero gives 0 in base 3 but the all-ones marker in base 2. 10^19 is the largest power of ten in
  // a word.
  const Case cases[] = {
      {10, 999, 2}, {10, 1000, 3}, {(Word{1} << 32) + 1, kOnes, 1}, {3, 0, 0}, {2, 0, kOnes},
      {2, 1024, 10}, {10, kOnes, 19}, {kOnes, kOnes, 1}, {kOnes, kOnes - 1, 0}, {7, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(wordLogBase(c.base, c.x), c.log) << c.base << " " << c.x;
  EXPECT_THROW(wordLogBase(0, 5), lumo::Overflow);
  EXPECT_THROW(wordLogBase(1, 5), lumo::Overflow);
  // Zero has no digits, so bases 0 and 1 are accepted for it, though a nonzero value in base 1
  // throws.
  EXPECT_EQ(wordSizeInBase(0, 0), 0u);
  EXPECT_EQ(wordSizeInBase(1, 0), 0u);
  EXPECT_THROW(wordSizeInBase(1, 5), lumo::Overflow);
  EXPECT_EQ(wordSizeInBase(10, 999), 3u);
  EXPECT_EQ(wordSizeInBase(16, 255), 2u);
}

TEST(Primitives, ByteImagesOfAWord) {
  unsigned char buf[10];
  std::memset(buf, 0xAA, sizeof buf);
  EXPECT_EQ(wordToAddrBE(0x0102, buf), 2u);
  EXPECT_EQ(buf[0], 0x01);
  EXPECT_EQ(buf[1], 0x02);
  EXPECT_EQ(buf[2], 0xAA);
  EXPECT_EQ(wordToAddrLE(0x0102, buf), 2u);
  EXPECT_EQ(buf[0], 0x02);
  EXPECT_EQ(buf[1], 0x01);
  std::memset(buf, 0xAA, sizeof buf);
  // Zero has no significant bytes: nothing is written and the buffer keeps its fill.
  EXPECT_EQ(wordToAddr(0, buf, 1), 0u);
  EXPECT_EQ(wordToAddr(0, buf, 0), 0u);
  EXPECT_EQ(buf[0], 0xAA);
  EXPECT_EQ(wordToAddrBE(kOnes, buf), 8u);
  EXPECT_EQ(wordByteCount(kTop), 8u);
  EXPECT_EQ(wordByteCount(0x100), 2u);

  // The Write form stores all eight bytes, leading zeros included, where wordToAddrBE stores only
  // the significant ones.
  wordWriteAddrBE(0x0102030405060708ull, buf);
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[7], 8);
  EXPECT_EQ(wordFromAddrBE(8, buf), 0x0102030405060708ull);
  EXPECT_EQ(wordFromAddrLE(8, buf), 0x0807060504030201ull);
  // Only the first three bytes, 01 02 03, are read. The byte order decides which of them is the
  // highest.
  EXPECT_EQ(wordFromAddrBE(3, buf), 0x010203u);
  EXPECT_EQ(wordFromAddrLE(3, buf), 0x030201u);
  EXPECT_EQ(wordFromAddr(0, buf, 1), 0u);

  rt::MutableByteArray m = rt::allocateByteArray(16);
  std::memset(m.data(), 0, 16);
  EXPECT_EQ(wordToMutableByteArray(0x0102, m, 5, 1), 2u);
  wordWriteMutableByteArrayLE(0x0A0B, m, 8);
  rt::ByteArray b = std::move(m).freeze();
  EXPECT_EQ(wordFromByteArray(2, b, 5, 1), 0x0102u);
  EXPECT_EQ(wordFromByteArrayLE(8, b, 8), 0x0A0Bu);
}

TEST(Primitives, RaisersThrowTheirKinds) {
  EXPECT_THROW(raiseDivZero_Word(), lumo::DivideByZero);
  EXPECT_THROW(raiseUnderflow_Word(), lumo::Underflow);
  EXPECT_THROW(unexpectedValue_Word(), lumo::Overflow);
  EXPECT_THROW(unexpectedValue_Int(), lumo::Overflow);
  EXPECT_THROW(unexpectedValue(), lumo::Overflow);
  EXPECT_EQ(wordEncodeDouble(3, -1), 1.5);
  EXPECT_EQ(intEncodeDouble(-3, 1), -6.0);
}

// Compares from the top words downwards and stops when the shorter array runs out, so it is not a
// numeric comparison: {7, 5} equals {5} because the leftover 7 is ignored. An empty array sorts
// below a non-empty one.
TEST(WordArray, CompareMostSignificantWords) {
  EXPECT_EQ(wordArrayCompareMSWords(wa({1, 5}), wa({9})), Ordering::LT);
  EXPECT_EQ(wordArrayCompareMSWords(wa({7, 5}), wa({5})), Ordering::EQ);
  EXPECT_EQ(wordArrayCompareMSWords(wa({}), wa({})), Ordering::EQ);
  EXPECT_EQ(wordArrayCompareMSWords(wa({}), wa({1})), Ordering::LT);
  EXPECT_EQ(wordArrayCompareMSWords(wa({1}), wa({})), Ordering::GT);
  EXPECT_EQ(wordArrayCompareMSWords(wa({1, 5}), wa({2, 5})), Ordering::LT);
}

// Builds a mutable array of exactly the listed words, with no spare room for a carry.
MutableWordArray mwa(std::initializer_list<Word> ws) {
  MutableWordArray m = newWordArray(ws.size());
  std::size_t i = 0;
  for (Word w : ws) m[i++] = w;
  return m;
}

// The first argument is the number of low words to skip. With offset 1, {9, 4} compares as 4
// against 5 and the 9 has no say. High zero words are ignored, and an offset that leaves nothing
// compares as zero.
TEST(WordArray, TrimCompare) {
  EXPECT_EQ(mwaTrimCompare(0, mwa({5, 0, 0}), wa({5})), Ordering::EQ);
  EXPECT_EQ(mwaTrimCompare(0, mwa({5, 0, 1}), wa({5})), Ordering::GT);
  EXPECT_EQ(mwaTrimCompare(1, mwa({9, 4}), wa({5})), Ordering::LT);
  EXPECT_EQ(mwaTrimCompare(1, mwa({9, 6}), wa({5})), Ordering::GT);
  EXPECT_EQ(mwaTrimCompare(1, mwa({9}), wa({5})), Ordering::LT);
}

// The target has one word more than the source to take a carry. When none arrives, that word is
// trimmed off.
TEST(WordArray, PlusWordCarriesIntoANewWord) {
  MutableWordArray r = newWordArray(2);
  mwaInitArrayPlusWord(r, wa({kOnes}), 1);
  EXPECT_EQ(words(std::move(r).freeze()), (std::vector<Word>{0, 1}));
  MutableWordArray s = newWordArray(2);
  mwaInitArrayPlusWord(s, wa({5}), 0);
  EXPECT_EQ(words(std::move(s).freeze()), (std::vector<Word>{5}));
  MutableWordArray t = newWordArray(1);
  mwaInitArrayPlusWord(t, wa({}), 0);
  EXPECT_EQ(std::move(t).freeze().size(), 0u);
  MutableWordArray u = newWordArray(3);
  // 2^64 - 1 + 2 leaves 1 and carries, so 3 becomes 4 and the third word goes.
  mwaInitArrayPlusWord(u, wa({kOnes, 3}), 2);
  EXPECT_EQ(words(std::move(u).freeze()), (std::vector<Word>{1, 4}));
}

TEST(WordArray, InPlaceAdditionAndSubtraction) {
  MutableWordArray a = mwa({kOnes, kOnes, 0});
  mwaAddInplaceWord(a, 0, 1);
  EXPECT_EQ(words(std::move(a).freeze()), (std::vector<Word>{0, 0, 1}));
  MutableWordArray b = mwa({0});
  // The result flag is 1 on success and 0 when a borrow leaves the top word. After a 0 the
  // contents are not checked.
  EXPECT_EQ(mwaSubInplaceWord(b, 0, 1), 0);
  MutableWordArray c = mwa({0, 1});
  EXPECT_EQ(mwaSubInplaceWord(c, 0, 1), 1);
  EXPECT_EQ(words(std::move(c).freeze()), (std::vector<Word>{kOnes, 0}));
  MutableWordArray d = mwa({1, 2, 3});
  // Added from word 1 up: 2 + (2^64 - 1) leaves 1 and carries into the 3, while word 0 is
  // untouched.
  mwaAddInplaceArray(d, 1, wa({kOnes}));
  EXPECT_EQ(words(std::move(d).freeze()), (std::vector<Word>{1, 1, 4}));
  MutableWordArray e = mwa({0, 0, 1});
  EXPECT_EQ(mwaSubInplaceArray(e, 0, wa({1, 1})), 1);
  // The emptied top word stays, as this form does not trim. mwaSubInplaceArrayTrim below drops the
  // zero words it leaves.
  EXPECT_EQ(words(std::move(e).freeze()), (std::vector<Word>{kOnes, kOnes - 1, 0}));
  MutableWordArray f = mwa({0, 1});
  EXPECT_EQ(mwaSubInplaceArray(f, 0, wa({0, 2})), 0);
  MutableWordArray g = mwa({5, 0, 1});
  mwaSubInplaceArrayTrim(g, 2, wa({1}));
  EXPECT_EQ(words(std::move(g).freeze()), (std::vector<Word>{5}));
  MutableWordArray h = mwa({3, 3});
  MutableWordArray k = mwa({1, 1});
  EXPECT_EQ(mwaSubInplaceMutableArray(h, 0, k), 1);
  EXPECT_EQ(words(std::move(h).freeze()), (std::vector<Word>{2, 2}));
}

TEST(WordArray, ShrinkOnlyAndFreezeWithoutCopying) {
  MutableWordArray m = newWordArray(4);
  mwaFill(m, 0, 0, 4);
  m[1] = 7;
  // Kept to show that shrinking and freezing both leave the words in the same buffer.
  const Word* where = m.data();
  // The array is {0, 7, 0, 0} here. The count is of zero words from the top down, or from the
  // given index down in mwaClzAt.
  EXPECT_EQ(mwaClz(m), 2u);
  EXPECT_EQ(mwaClzAt(m, 0), 1u);
  EXPECT_EQ(mwaReadOrZero(m, -1), 0u);
  EXPECT_EQ(mwaReadOrZero(m, 4), 0u);
  EXPECT_EQ(mwaReadOrZero(m, 1), 7u);
  mwaWriteOrShrink(m, 0, 3);  // zero: the top word goes
  EXPECT_EQ(mwaSize(m), 3u);
  mwaWriteMostSignificant(m, 9);
  EXPECT_EQ(m[2], 9u);
  mwaShrink(m, 0);
  EXPECT_EQ(mwaSize(m), 3u);
  // The argument is how many words to drop, not the new size: 3 becomes 2.
  mwaShrink(m, 1);
  WordArray f = std::move(m).freeze();
  EXPECT_EQ(f.data(), where);
  EXPECT_EQ(words(f), (std::vector<Word>{0, 7}));
  EXPECT_EQ(wordArrayLast(f), 7u);
  EXPECT_EQ(waClzAt(f, 0), 1u);

  MutableWordArray c = newWordArray(3);
  mwaInitCopyShrink(c, wa({4, 5}));
  EXPECT_EQ(words(std::move(c).freeze()), (std::vector<Word>{4, 5}));
  // The high word comes first in the call but last in the array.
  EXPECT_EQ(words(wordArrayFromWord2(1, 2)), (std::vector<Word>{2, 1}));
  EXPECT_EQ(wordsToBytes(3), 24u);
  EXPECT_EQ(bytesToWords(15), 1u);
}

TEST(WordArray, Producers) {
  WordArray z = withNewWordArrayTrimmed(3, [](MutableWordArray& m) { mwaFill(m, 0, 0, 3); });
  EXPECT_EQ(z.size(), 0u);
  // The callback's return value decides: 0 discards the array and gives an empty optional, 1 keeps
  // it and trims it.
  auto none = withNewWordArrayTrimmedMaybe(2, [](MutableWordArray&) { return Int{0}; });
  EXPECT_FALSE(none.has_value());
  auto some = withNewWordArrayTrimmedMaybe(2, [](MutableWordArray& m) {
    m[0] = 3;
    m[1] = 0;
    return Int{1};
  });
  ASSERT_TRUE(some.has_value());
  EXPECT_EQ(words(*some), (std::vector<Word>{3}));
  auto [p, q] = withNewWordArray2Trimmed(2, 2, [](MutableWordArray& a, MutableWordArray& b) {
    a[0] = 1; a[1] = 0; b[0] = 0; b[1] = 0;
  });
  EXPECT_EQ(words(p), (std::vector<Word>{1}));
  EXPECT_EQ(q.size(), 0u);
  // Without Trimmed in the name a zero top word is kept, so r still has one word.
  auto [r, s] = withNewWordArray2(1, 1, [](MutableWordArray& a, MutableWordArray& b) { a[0] = 0; b[0] = 2; });
  EXPECT_EQ(words(r), (std::vector<Word>{0}));
  EXPECT_EQ(words(s), (std::vector<Word>{2}));
  // The shared empty array still has one readable zero word.
  WordArray e;
  EXPECT_EQ(e.size(), 0u);
  EXPECT_EQ(e.data()[0], 0u);
}

TEST(WordArray, BinOpOverTheShorterLength) {
  MutableWordArray r = newWordArray(2);
  // The third word, 99, has no partner and is ignored: 6 & 3 = 2 and 12 & 10 = 8.
  mwaInitArrayBinOp(r, wa({6, 12, 99}), wa({3, 10}), [](Word x, Word y) { return x & y; });
  EXPECT_EQ(words(std::move(r).freeze()), (std::vector<Word>{2, 8}));
}

}  // namespace
