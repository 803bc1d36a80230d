// Zero held in arrays that are not the shared empty array: blocks of no bytes,
// of a few bytes short of a word, and of words shrunk away (their old words
// still there, non-zero).  None of them owns a word a reader may look at, so
// every operation must give what it gives for the shared empty array without
// reading one (the sanitizer build catches a read past a block; the stale
// non-zero words catch a read inside one).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "fixtures.hpp"
#include "lumo/exceptions.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;

// Allocates its own block, so code that knows zero only by identity with the shared empty array
// would take this for something else. Its size in words must come out as 0.
WordArray noBytes() { return WordArray(rt::allocateByteArray(0).freeze()); }

// Five bytes hold no whole word (5 / 8 rounds down to 0), so this must count as zero. Code that
// rounded the byte count up would see one word and read three bytes past the end.
WordArray shortOfAWord() {
  rt::MutableByteArray m = rt::allocateByteArray(5);
  // The filler is non-zero so that a stray read of these bytes changes a result instead of passing
  // for zero.
  std::memset(m.data(), 0x5a, 5);
  return WordArray(std::move(m).freeze());
}

// The block starts with two words and ends with none, so its emptiness shows only in the recorded
// size, not in the memory behind it.
WordArray shrunkToNothing() {
  MutableWordArray m = newWordArray(2);
  // Both words are written while they are still inside the array. The values differ, so a stale
  // read of either word gives its own wrong result.
  m[0] = 0x7777;
  m[1] = 0x9999;
  // The shrink has to follow the writes: it takes both words out of the array's range without
  // clearing them.
  m.setSize(0);
  return std::move(m).freeze();
}

// One way of making zero. It holds a maker rather than an array, so each check builds a fresh
// block and no operation sees one that an earlier call has used. The name appears only in failure
// messages.
struct Zero {
  const char* name;
  WordArray (*make)();
};
const Zero kZeros[] = {{"no bytes", noBytes}, {"5 bytes", shortOfAWord}, {"shrunk", shrunkToNothing}};

// Words print least significant first with a comma after each, so 2^64 gives "[0,1,]" and zero
// gives "[]". A result that kept a needless zero word on top would give "[0,]" and fail the
// comparison. These overloads must stand before outcome: for standard and built-in types a
// template finds only the overloads declared ahead of it, while Natural and Integer results are
// found through their own namespace.
std::string show(const WordArray& a) {
  std::string s = "[";
  for (Word w : words(a)) s += std::to_string(w) + ",";
  return s + "]";
}
// An absent result reads "nothing", which keeps it apart from a present zero, shown as "[]" here
// and as "0" for a Word.
std::string show(const std::optional<WordArray>& a) { return a ? show(*a) : "nothing"; }
std::string show(const std::optional<Word>& w) { return w ? std::to_string(*w) : "nothing"; }
// The leading "list" marks even an empty list, so it cannot be confused with an empty string or
// with an array's "[]".
std::string show(const std::vector<Word>& ws) {
  std::string s = "list";
  for (Word w : ws) s += " " + std::to_string(w);
  return s;
}
// The number need not be readable, since it is only compared with text made the same way.
std::string show(Ordering o) { return std::to_string(static_cast<int>(o)); }
std::string show(Word w) { return std::to_string(w); }
std::string show(Int i) { return std::to_string(i); }
// The text has six decimals and keeps the sign of zero: 0.0 gives "0.000000" but -0.0 gives
// "-0.000000", so a result with the wrong sign would differ.
std::string show(double d) { return std::to_string(d); }
// Quotient and remainder share one string, so a difference in either fails the check.
std::string show(const BigNatQuotRem& qr) { return show(qr.quot) + "/" + show(qr.rem); }
std::string show(const BigNatQuotRemWord& qr) { return show(qr.quot) + "/" + show(qr.rem); }

// The result, or the exception that stands for it.
template <class F>
std::string outcome(F&& f) {
  // An arithmetic exception is turned into text, so that rows such as "quotWord 0" can be compared
  // like the others: both kinds of zero must throw the same type, or neither may throw. An
  // exception of another kind is not caught here and fails the test that made the call.
  try {
    return show(f());
  } catch (const lumo::ArithException& e) {
    // The type's name varies between compilers, which does no harm because both sides of a
    // comparison come from the same build.
    return std::string("throws ") + typeid(e).name();
  }
}

// Wraps a call of any result type as a function from array to text, so that rows returning words,
// arrays, optionals or doubles fit in one table. The show overload is picked at compile time from
// the lambda's return type. The lambda is captured by copy, so the table entry owns it.
template <class T>
std::function<std::string(const WordArray&)> op(T f) {
  return [f](const WordArray& a) { return outcome([&] { return f(a); }); };
}

// Each row fixes the other arguments and leaves open only the operand under test. To cover a new
// operation, add a row; its result type needs a show overload. Several operations appear twice,
// with 0 and with a non-zero argument, or with zero in each operand position. Some arguments reach
// past the first word: bit 130 is bit 2 of word 2, bit 70 is bit 6 of word 1, and the modulus [1,
// 1] is 2^64 + 1.
const std::vector<std::pair<const char*, std::function<std::string(const WordArray&)>>>& unaryOps() {
  // Built on the first call and kept for later ones, so the reference returned stays valid.
  static const std::vector<std::pair<const char*, std::function<std::string(const WordArray&)>>> ops = {
      {"check", op([](const WordArray& a) { return bigNatCheckHash(a); })},
      {"size", op([](const WordArray& a) { return bigNatSize(a); })},
      {"isZero", op([](const WordArray& a) { return bigNatIsZeroHash(a); })},
      {"isOne", op([](const WordArray& a) { return bigNatIsOneHash(a); })},
      {"isTwo", op([](const WordArray& a) { return bigNatIsTwoHash(a); })},
      {"fromWordArray 0", op([](const WordArray& a) { return bigNatFromWordArrayHash(a, 0); })},
      {"fromWordArray 1", op([](const WordArray& a) { return bigNatFromWordArrayHash(a, 1); })},
      {"fromWordArray 9", op([](const WordArray& a) { return bigNatFromWordArrayHash(a, 9); })},
      {"toWord", op([](const WordArray& a) { return bigNatToWord(a); })},
      {"toWordMaybe", op([](const WordArray& a) { return bigNatToWordMaybe(a); })},
      {"toWordList", op([](const WordArray& a) { return bigNatToWordList(a); })},
      {"compareWord 0", op([](const WordArray& a) { return bigNatCompareWord(a, 0); })},
      {"compareWord 3", op([](const WordArray& a) { return bigNatCompareWord(a, 3); })},
      {"eqWord 0", op([](const WordArray& a) { return bigNatEqWord(a, 0); })},
      {"eqWord 3", op([](const WordArray& a) { return bigNatEqWord(a, 3); })},
      {"gtWord", op([](const WordArray& a) { return bigNatGtWordHash(a, 3); })},
      {"addWord 0", op([](const WordArray& a) { return bigNatAddWord(a, 0); })},
      {"addWord 3", op([](const WordArray& a) { return bigNatAddWord(a, 3); })},
      {"subWord 0", op([](const WordArray& a) { return bigNatSubWord(a, 0); })},
      {"subWord 3", op([](const WordArray& a) { return bigNatSubWord(a, 3); })},
      {"subWordUnsafe 0", op([](const WordArray& a) { return bigNatSubWordUnsafe(a, 0); })},
      {"mulWord", op([](const WordArray& a) { return bigNatMulWord(a, 3); })},
      {"sqr", op([](const WordArray& a) { return bigNatSqr(a); })},
      {"quotWord", op([](const WordArray& a) { return bigNatQuotWord(a, 3); })},
      {"quotWord 0", op([](const WordArray& a) { return bigNatQuotWord(a, 0); })},
      {"remWord", op([](const WordArray& a) { return bigNatRemWord(a, 3); })},
      {"quotRemWord", op([](const WordArray& a) { return bigNatQuotRemWord(a, 3); })},
      {"gcdWord", op([](const WordArray& a) { return bigNatGcdWord(a, 6); })},
      {"lcmWord", op([](const WordArray& a) { return bigNatLcmWord(a, 6); })},
      {"powModWord base", op([](const WordArray& a) { return bigNatPowModWord(a, wa({3}), 7); })},
      {"powModWord exponent", op([](const WordArray& a) { return bigNatPowModWord(wa({3}), a, 7); })},
      {"powMod base", op([](const WordArray& a) { return bigNatPowMod(a, wa({3}), wa({1, 1})); })},
      {"powMod exponent", op([](const WordArray& a) { return bigNatPowMod(wa({3}), a, wa({1, 1})); })},
      {"powMod modulus", op([](const WordArray& a) { return bigNatPowMod(wa({3}), wa({3}), a); })},
      {"popCount", op([](const WordArray& a) { return bigNatPopCount(a); })},
      {"ctz", op([](const WordArray& a) { return bigNatCtz(a); })},
      {"ctzWord", op([](const WordArray& a) { return bigNatCtzWord(a); })},
      {"testBit 0", op([](const WordArray& a) { return bigNatTestBitHash(a, 0); })},
      {"testBit 3", op([](const WordArray& a) { return bigNatTestBitHash(a, 3); })},
      {"setBit 3", op([](const WordArray& a) { return bigNatSetBit(a, 3); })},
      {"setBit 130", op([](const WordArray& a) { return bigNatSetBit(a, 130); })},
      {"clearBit", op([](const WordArray& a) { return bigNatClearBit(a, 3); })},
      {"complementBit", op([](const WordArray& a) { return bigNatComplementBit(a, 70); })},
      {"isPowerOf2", op([](const WordArray& a) { return bigNatIsPowerOf2(a); })},
      {"andWord", op([](const WordArray& a) { return bigNatAndWord(a, 7); })},
      {"andInt -1", op([](const WordArray& a) { return bigNatAndInt(a, -1); })},
      {"andInt 7", op([](const WordArray& a) { return bigNatAndInt(a, 7); })},
      {"andNotWord", op([](const WordArray& a) { return bigNatAndNotWord(a, 7); })},
      {"orWord 0", op([](const WordArray& a) { return bigNatOrWord(a, 0); })},
      {"orWord 7", op([](const WordArray& a) { return bigNatOrWord(a, 7); })},
      {"xorWord 0", op([](const WordArray& a) { return bigNatXorWord(a, 0); })},
      {"xorWord 7", op([](const WordArray& a) { return bigNatXorWord(a, 7); })},
      {"shiftL", op([](const WordArray& a) { return bigNatShiftL(a, 65); })},
      {"shiftR", op([](const WordArray& a) { return bigNatShiftR(a, 1); })},
      {"shiftRNeg", op([](const WordArray& a) { return bigNatShiftRNeg(a, 1); })},
      {"log2", op([](const WordArray& a) { return bigNatLog2(a); })},
      {"logBase value", op([](const WordArray& a) { return bigNatLogBase(wa({3}), a); })},
      {"logBase base", op([](const WordArray& a) { return bigNatLogBase(a, wa({9})); })},
      {"logBaseWord 10", op([](const WordArray& a) { return bigNatLogBaseWord(10, a); })},
      {"sizeInBase 10", op([](const WordArray& a) { return bigNatSizeInBase(10, a); })},
      {"sizeInBase 2", op([](const WordArray& a) { return bigNatSizeInBase(2, a); })},
      {"encodeDouble", op([](const WordArray& a) { return bigNatEncodeDouble(a, 3); })},
      {"toAddrLE", op([](const WordArray& a) {
         // The buffer is local and zeroed, so no bytes carry over between calls. The row compares
         // the returned value.
         unsigned char buf[16] = {};
         return bigNatToAddrLE(a, buf);
       })},
      {"toAddrBE", op([](const WordArray& a) {
         unsigned char buf[16] = {};
         return bigNatToAddrBE(a, buf);
       })},
      {"naturalFromBigNat", op([](const WordArray& a) { return naturalFromBigNat(a); })},
      {"integerFromBigNat", op([](const WordArray& a) { return integerFromBigNat(a); })},
      {"integerFromBigNatNeg", op([](const WordArray& a) { return integerFromBigNatNeg(a); })},
      {"compareMSWords left", op([](const WordArray& a) { return wordArrayCompareMSWords(a, wa({5})); })},
      {"compareMSWords right", op([](const WordArray& a) { return wordArrayCompareMSWords(wa({5}), a); })},
      {"plusWord", op([](const WordArray& a) {
         // The extra word gives the sum room when the operand has none: for zero the target is
         // exactly one word. A wrong size for the operand would also show up here as a target of
         // another length.
         MutableWordArray r = newWordArray(a.size() + 1);
         mwaInitArrayPlusWord(r, a, 4);
         return std::move(r).freeze();
       })},
      {"copyShrink", op([](const WordArray& a) {
         // The target begins one word longer than a zero source, so a word left over in it would
         // appear in the text.
         MutableWordArray r = newWordArray(1);
         mwaInitCopyShrink(r, a);
         return std::move(r).freeze();
       })},
  };
  return ops;
}

using Binary = std::function<std::string(const WordArray&, const WordArray&)>;
// The two-operand counterpart of op. It passes the operands on in the order given, which the test
// relies on when it swaps them.
template <class T>
Binary op2(T f) {
  return [f](const WordArray& a, const WordArray& b) { return outcome([&] { return f(a, b); }); };
}

// These rows leave both operands open, so the test can put a foreign zero on the left, on the
// right or on both sides.
const std::vector<std::pair<const char*, Binary>>& binaryOps() {
  static const std::vector<std::pair<const char*, Binary>> ops = {
      {"compare", op2([](const WordArray& a, const WordArray& b) { return bigNatCompare(a, b); })},
      {"eq", op2([](const WordArray& a, const WordArray& b) { return bigNatEqHash(a, b); })},
      {"le", op2([](const WordArray& a, const WordArray& b) { return bigNatLeHash(a, b); })},
      {"add", op2([](const WordArray& a, const WordArray& b) { return bigNatAdd(a, b); })},
      {"sub", op2([](const WordArray& a, const WordArray& b) { return bigNatSub(a, b); })},
      {"mul", op2([](const WordArray& a, const WordArray& b) { return bigNatMul(a, b); })},
      {"quot", op2([](const WordArray& a, const WordArray& b) { return bigNatQuot(a, b); })},
      {"rem", op2([](const WordArray& a, const WordArray& b) { return bigNatRem(a, b); })},
      {"quotRem", op2([](const WordArray& a, const WordArray& b) { return bigNatQuotRem(a, b); })},
      {"gcd", op2([](const WordArray& a, const WordArray& b) { return bigNatGcd(a, b); })},
      {"lcm", op2([](const WordArray& a, const WordArray& b) { return bigNatLcm(a, b); })},
      {"and", op2([](const WordArray& a, const WordArray& b) { return bigNatAnd(a, b); })},
      {"andNot", op2([](const WordArray& a, const WordArray& b) { return bigNatAndNot(a, b); })},
      {"or", op2([](const WordArray& a, const WordArray& b) { return bigNatOr(a, b); })},
      {"xor", op2([](const WordArray& a, const WordArray& b) { return bigNatXor(a, b); })},
  };
  return ops;
}

TEST(ForeignZero, EveryOperationOnOneOperandAsOnTheSharedEmptyArray) {
  for (const auto& [name, f] : unaryOps()) {
    // The expected text is computed with the shared empty array, not written by hand. The test
    // therefore checks that the representations agree, not what the right answer is.
    const std::string expected = f(WordArray());
    for (const Zero& z : kZeros) EXPECT_EQ(f(z.make()), expected) << name << " on " << z.name;
  }
}

TEST(ForeignZero, EveryOperationOnTwoOperandsAsOnTheSharedEmptyArray) {
  // The partners are zero, one, a larger single word, the two-word value 3 * 2^64 + 7, and 2^128.
  // The last has two zero low words, so code that judged it by its lowest word alone would take it
  // for zero.
  const WordArray others[] = {WordArray(), wa({1}), wa({6}), wa({7, 3}), wa({0, 0, 1})};
  for (const auto& [name, f] : binaryOps()) {
    for (const WordArray& x : others) {
      // Left and right need separate expectations because operand order matters: 0 - 6 and 6 - 0
      // differ, and so do 0 / 6 and 6 / 0.
      const std::string left = f(WordArray(), x), right = f(x, WordArray()), both = f(WordArray(), WordArray());
      for (const Zero& z : kZeros) {
        EXPECT_EQ(f(z.make(), x), left) << name << " with " << z.name << " left of " << show(x);
        EXPECT_EQ(f(x, z.make()), right) << name << " with " << z.name << " right of " << show(x);
        // The two calls to make give two distinct blocks, so the operands are equal in value but a
        // shortcut that compares addresses does not apply.
        EXPECT_EQ(f(z.make(), z.make()), both) << name << " with " << z.name << " twice";
      }
    }
  }
}

}  // namespace
