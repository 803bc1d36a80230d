// Values that callers build out of normal form.  The word-level operations see
// the whole words present; every other operation gives what it gives for the
// value those words stand for, and none reads past an array (the sanitizer
// build checks the reads; the empty array made here has no word after it).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lumo/exceptions.hpp"
#include "oracle.hpp"

namespace pellow::test {
namespace {

// Runs operations on operands built out of normal form and on their normal twins, and requires
// equal answers. rawBytes makes arrays of any byte length by filling a mutable array and freezing
// it; oddBigNats pairs such arrays, and others with zero top words, with their values. Two tests
// walk that table, and a third does the same for Integers whose form does not suit their
// magnitude. Expected results come mainly from the same operation on the normal twin, so agreement
// is tested more than arithmetic.
WordArray rawBytes(std::vector<unsigned char> bytes) {
  rt::MutableByteArray m = rt::allocateByteArray(bytes.size());
  // An empty vector may hand memcpy a null pointer, which is undefined even for a length of 0.
  if (!bytes.empty()) std::memcpy(m.data(), bytes.data(), bytes.size());
  return WordArray(std::move(m).freeze());
}

struct Odd {
  const char* what;
  BigNat raw;
  BigNat value;  // the same value in normal form
  Int valid;     // isValidBigNat of raw
};

// Zero top words make an array invalid, and so do bytes left over after a whole word: the 12-byte
// case is rejected though its one whole word is 9. The 4-byte and empty cases hold no whole word
// and count as a valid 0.
std::vector<Odd> oddBigNats() {
  std::vector<unsigned char> twelve(12, 0);
  twelve[0] = 9;
  twelve[9] = 0x7f;  // in the part word, which no operation sees
  return {
      {"[5, 0]", bn({5, 0}), wordToBigNat(5), 0},
      {"[0]", bn({0}), zeroBigNat(), 0},
      {"[0, 0, 7, 0]", bn({0, 0, 7, 0}), bn({0, 0, 7}), 0},
      {"[kOnes, 3, 0, 0]", bn({kOnes, 3, 0, 0}), wordToBigNat2(3, kOnes), 0},
      {"12 bytes", BigNat{rawBytes(twelve)}, wordToBigNat(9), 0},
      {"4 bytes", BigNat{rawBytes({1, 2, 3, 4})}, zeroBigNat(), 1},
      {"0 bytes of its own", BigNat{rawBytes({})}, zeroBigNat(), 1},
      {"no storage", BigNat{WordArray(rt::ByteArray())}, zeroBigNat(), 1},
  };
}

Mpz value(const BigNat& a) {
  std::size_t n = a.unBigNat.size();
  return mpzOfWords(a.unBigNat.data(), n);
}

TEST(NormalForm, WordLevelOperationsSeeTheWholeWordsPresent) {
  for (const Odd& c : oddBigNats()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isValidBigNat(c.raw), c.valid);
    Int n = sizeofBigNat(c.raw);
    EXPECT_EQ(static_cast<std::size_t>(n), c.raw.unBigNat.size());
    for (Int i = 0; i < n; ++i) EXPECT_EQ(indexBigNat(c.raw, i), c.raw.unBigNat[static_cast<std::size_t>(i)]);
    EXPECT_THROW((void)indexBigNat(c.raw, n), std::out_of_range);
    EXPECT_EQ(popCountBigNat(c.raw), popCountBigNat(c.value));
    // The bits fall on both sides of word edges. In [0, 0, 7, 0] bit 130 is set, while bit 200
    // lies in the zero top word of the raw array and past the end of its normal twin; it must read
    // as clear in both.
    for (Word bit : {Word{0}, Word{3}, Word{64}, Word{65}, Word{128}, Word{130}, Word{200}, kOnes})
      EXPECT_EQ(testBitBigNat(c.raw, bit), testBitBigNat(c.value, bit)) << bit;
    EXPECT_EQ(bigNatToWord(c.raw), bigNatToWord(c.value));
  }
}

TEST(NormalForm, ValueOperationsWorkOnTheValue) {
  const BigNat others[] = {zeroBigNat(), wordToBigNat(3), wordToBigNat2(1, 5), bn({1, 2, 3})};
  for (const Odd& c : oddBigNats()) {
    SCOPED_TRACE(c.what);
    const BigNat& a = c.raw;
    const BigNat& v = c.value;
    // The result must be in normal form itself, whatever the operand was. words() sees whole words
    // alone, so the validity check is what would show left-over bytes.
    auto same = [](const BigNat& x, const BigNat& y) {
      EXPECT_EQ(isValidBigNat(x), 1);
      EXPECT_EQ(words(x), words(y));
    };
    same(sqrBigNat(a), sqrBigNat(v));
    same(plusBigNatWord(a, 1), plusBigNatWord(v, 1));
    same(timesBigNatWord(a, 3), timesBigNatWord(v, 3));
    same(quotBigNatWord(a, 2), quotBigNatWord(v, 2));
    EXPECT_EQ(remBigNatWord(a, 7), remBigNatWord(v, 7));
    EXPECT_EQ(gcdBigNatWord(a, 6), gcdBigNatWord(v, 6));
    same(shiftLBigNat(a, 70), shiftLBigNat(v, 70));
    same(shiftRBigNat(a, 1), shiftRBigNat(v, 1));
    same(setBitBigNat(a, 100), setBitBigNat(v, 100));
    // Bit 0 of [0, 0, 7, 0] is already clear, so the value does not change, yet handing back the
    // operand as it stands would fail: the zero top word has to go.
    same(clearBitBigNat(a, 0), clearBitBigNat(v, 0));
    same(complementBitBigNat(a, 64), complementBitBigNat(v, 64));
    same(minusBigNatWord(plusBigNatWord(a, 1), 1), v);
    EXPECT_EQ(isZeroBigNat(a), isZeroBigNat(v));
    EXPECT_EQ(eqBigNatWord(a, bigNatToWord(v)), eqBigNatWord(v, bigNatToWord(v)));
    EXPECT_EQ(gtBigNatWord(a, 4), gtBigNatWord(v, 4));
    EXPECT_EQ(compareBigNatWord(a, 9), compareBigNatWord(v, 9));
    EXPECT_EQ(sizeInBaseBigNat(a, 10), sizeInBaseBigNat(v, 10));
    EXPECT_EQ(mpz(bigNatToInteger(a)), value(v));
    EXPECT_EQ(isValidInteger(bigNatToInteger(a)), 1);
    // 5 has to become the small form in the line above, and 0 must not become a negative magnitude
    // here; isValidInteger would reject either.
    EXPECT_EQ(isValidInteger(bigNatToNegInteger(a)), 1);

    for (const BigNat& b : others) {
      same(plusBigNat(a, b), plusBigNat(v, b));
      same(plusBigNat(b, a), plusBigNat(b, v));
      same(timesBigNat(a, b), timesBigNat(v, b));
      same(gcdBigNat(b, a), gcdBigNat(b, v));
      same(andBigNat(a, b), andBigNat(v, b));
      same(orBigNat(b, a), orBigNat(b, v));
      same(xorBigNat(a, b), xorBigNat(v, b));
      EXPECT_EQ(compareBigNat(a, b), compareBigNat(v, b));
      EXPECT_EQ(eqBigNat(b, a), eqBigNat(b, v));
      EXPECT_EQ(eqBigNatHash(a, b), eqBigNatHash(v, b));
      same(minusBigNat(plusBigNat(a, b), b), v);
      if (!isZeroBigNat(b)) {
        same(quotBigNat(a, b), quotBigNat(v, b));
        same(remBigNat(a, b), remBigNat(v, b));
      }
      // The value decides, not the length: raw [0] has one word but is a zero divisor, and
      // dividing by it has to throw.
      if (!isZeroBigNat(v)) {
        auto [q, r] = quotRemBigNat(b, a);
        auto [qv, rv] = quotRemBigNat(b, v);
        same(q, qv);
        same(r, rv);
      } else {
        EXPECT_THROW((void)quotBigNat(b, a), lumo::DivideByZero);
      }
    }

    // 40 bytes hold even the four raw words (32 bytes) of the longest case. Comparing whole
    // buffers also shows a stray nonzero byte written past the n exported ones.
    std::array<unsigned char, 40> out{}, expected{};
    for (Word flag : {Word{0}, Word{1}}) {
      Word n = exportBigNatToAddr(a, std::span(out), flag);
      EXPECT_EQ(n, exportBigNatToAddr(v, std::span(expected), flag));
      EXPECT_EQ(out, expected);
    }
  }
}

TEST(NormalForm, IntegersOfAnotherFormWorkOnTheirValue) {
  struct Case {
    const char* what;
    Integer raw;
    Integer value;
  } cases[] = {
      {"IP []", Jp(zeroBigNat()), S(0)},
      {"IN []", Jn(zeroBigNat()), S(0)},
      {"IP [5]", Jp(wordToBigNat(5)), S(5)},
      {"IN [5, 0]", Jn(bn({5, 0})), S(-5)},
      {"IN [2^63]", Jn(wordToBigNat(kTop)), S(INT64_MIN)},
      {"IP [0, 1, 0]", Jp(bn({0, 1, 0})), bigNatToInteger(wordToBigNat2(1, 0))},
      {"IP of 4 bytes", Jp(BigNat{rawBytes({1, 2, 3, 4})}), S(0)},
      {"IN of 0 bytes of its own", Jn(BigNat{rawBytes({})}), S(0)},
  };
  // The 0 serves as a modulus below without a guard, because powModInteger and recipModInteger
  // answer 0 for a zero modulus instead of throwing.
  const Integer others[] = {S(0), S(12), S(-7), bigNatToNegInteger(wordToBigNat2(2, 1))};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isValidInteger(c.raw), 0);
    Mpz v = mpz(c.value);
    auto same = [](const Integer& x, const Integer& y) {
      EXPECT_EQ(isValidInteger(x), 1);
      EXPECT_EQ(mpz(x), mpz(y));
    };
    same(sqrInteger(c.raw), sqrInteger(c.value));
    EXPECT_EQ(sizeInBaseInteger(c.raw, 16), sizeInBaseInteger(c.value, 16));
    for (const Integer& o : others) {
      same(gcdInteger(c.raw, o), gcdInteger(c.value, o));
      same(lcmInteger(o, c.raw), lcmInteger(o, c.value));
      // Cofactors are not unique, so comparing x with xv asks for the same choice on both
      // operands, not merely for a valid one.
      auto [g, x] = gcdExtInteger(c.raw, o);
      auto [gv, xv] = gcdExtInteger(c.value, o);
      same(g, gv);
      same(x, xv);
      same(powModInteger(c.raw, S(3), o), powModInteger(c.value, S(3), o));
      same(powModInteger(o, c.raw, S(101)), powModInteger(o, c.value, S(101)));
      same(powModInteger(o, S(2), c.raw), powModInteger(o, S(2), c.value));
      same(recipModInteger(c.raw, o), recipModInteger(c.value, o));
      same(recipModInteger(o, c.raw), recipModInteger(o, c.value));
    }
    std::array<unsigned char, 24> out{}, expected{};
    Word n = exportIntegerToAddr(c.raw, std::span(out), 1);
    EXPECT_EQ(n, exportIntegerToAddr(c.value, std::span(expected), 1));
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace pellow::test
