// The BigNat operations: each opens its boxes, hands Ardeck the normal form of
// its operands and boxes the result.
#include <gmp.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "lumo/exceptions.hpp"
#include "normal_form.hpp"
#include "pellow/internals.hpp"

// popCountBigNat reads the word storage in place as an mp_limb_t array, which only works when a
// limb uses all of its 64 bits and is as wide as a Word. A GMP built with other limbs must stop
// the build here, or the count would cover the wrong memory.
static_assert(GMP_NUMB_BITS == 64 && sizeof(mp_limb_t) == sizeof(ardeck::Word),
              "popCountBigNat hands the words to GMP as limbs");

namespace pellow {

using detail::NormalArray;

namespace {

BigNat box(WordArray a) noexcept { return BigNat{std::move(a)}; }

// Programs of the older interface match the underflow of a subtraction by the
// call-site record it was raised with, so each raise keeps its own record.
// Each is made on its first failure and raised again unchanged after that.
lumo::CallSite underflowSite(std::int64_t line) {
  // Only the line differs between the two records: 247 for minusBigNat and 253 for
  // minusBigNatWord. The columns and names are the same in both.
  return lumo::CallSite{"throw", "pellow-0.1.0", "OLVEX.Pellow.Internals",
                        "src/OLVEX/Pellow/Internals", line, 23, line, 28};
}
[[noreturn]] void raiseMinusUnderflow() {
  // A function-local static is initialised once even when several threads fail at the same time.
  // Handlers may share the stored object, so they must leave it unchanged.
  static const std::exception_ptr e = std::make_exception_ptr(lumo::Underflow(underflowSite(247)));
  std::rethrow_exception(e);
}
[[noreturn]] void raiseMinusWordUnderflow() {
  static const std::exception_ptr e = std::make_exception_ptr(lumo::Underflow(underflowSite(253)));
  std::rethrow_exception(e);
}

}  // namespace

// ---- Construction and conversion ----
BigNat wordToBigNat(Word w) { return box(ardeck::bigNatFromWord(w)); }
// The high word comes first: (1, 0) is 2^64, whose words in storage order are {0, 1}.
BigNat wordToBigNat2(Word hi, Word lo) { return box(ardeck::bigNatFromWord2(hi, lo)); }
// At most the first n words are taken, and zero words at the top are trimmed: {7, 0, 9, 0} gives
// {7} for n = 2 and {7, 0, 9} for n = 4 or n = 9.
BigNat byteArrayToBigNat(const WordArray& words, Word n) { return box(ardeck::bigNatFromWordArrayHash(words, n)); }
BigNat bitBigNat(Word i) { return box(ardeck::bigNatBit(i)); }

// Word 0 is the least significant word whatever lies above it; the empty
// array of another origin may have no word to read.
Word bigNatToWord(const BigNat& a) noexcept { return a.unBigNat.size() == 0 ? 0 : a.unBigNat[0]; }
// The low word keeps its bit pattern, so one with its top bit set comes out negative; higher words
// are ignored.
Int bigNatToInt(const BigNat& a) noexcept { return static_cast<Int>(bigNatToWord(a)); }
// The NormalArray temporary, with any copy it owns, lives to the end of the full expression, so
// the reference handed to Ardeck stays valid during the call. The one-line forwarders below rely
// on the same lifetime.
Integer bigNatToInteger(const BigNat& a) { return ardeck::integerFromBigNat(*NormalArray(a)); }
Integer bigNatToNegInteger(const BigNat& a) { return ardeck::integerFromBigNatNeg(*NormalArray(a)); }

// ---- Tests and comparisons ----
Int isValidBigNat(const BigNat& a) noexcept { return ardeck::bigNatCheckHash(a.unBigNat); }
bool isZeroBigNat(const BigNat& a) { return ardeck::bigNatIsZero(*NormalArray(a)); }
// Both sides are brought to normal form first, so {5, 0} and {5} reach Ardeck as the same words
// and compare as equal.
Ordering compareBigNat(const BigNat& a, const BigNat& b) {
  return ardeck::bigNatCompare(*NormalArray(a), *NormalArray(b));
}
Ordering compareBigNatWord(const BigNat& a, Word w) { return ardeck::bigNatCompareWord(*NormalArray(a), w); }
bool eqBigNat(const BigNat& a, const BigNat& b) { return ardeck::bigNatEq(*NormalArray(a), *NormalArray(b)); }
Int eqBigNatHash(const BigNat& a, const BigNat& b) {
  return ardeck::bigNatEqHash(*NormalArray(a), *NormalArray(b));
}
bool eqBigNatWord(const BigNat& a, Word w) { return ardeck::bigNatEqWord(*NormalArray(a), w) != 0; }
Int eqBigNatWordHash(const BigNat& a, Word w) { return ardeck::bigNatEqWord(*NormalArray(a), w); }
Int gtBigNatWord(const BigNat& a, Word w) { return ardeck::bigNatGtWordHash(*NormalArray(a), w); }

// ---- Arithmetic ----
BigNat plusBigNat(const BigNat& a, const BigNat& b) { return box(ardeck::bigNatAdd(*NormalArray(a), *NormalArray(b))); }
BigNat plusBigNatWord(const BigNat& a, Word w) { return box(ardeck::bigNatAddWord(*NormalArray(a), w)); }

BigNat minusBigNat(const BigNat& a, const BigNat& b) {
  // An empty optional means that b is greater than a, since a BigNat has no negative values. It
  // must be tested before the dereference in the return.
  std::optional<WordArray> d = ardeck::bigNatSub(*NormalArray(a), *NormalArray(b));
  if (!d) raiseMinusUnderflow();
  return box(std::move(*d));
}
BigNat minusBigNatWord(const BigNat& a, Word w) {
  std::optional<WordArray> d = ardeck::bigNatSubWord(*NormalArray(a), w);
  if (!d) raiseMinusWordUnderflow();
  return box(std::move(*d));
}

BigNat timesBigNat(const BigNat& a, const BigNat& b) {
  return box(ardeck::bigNatMul(*NormalArray(a), *NormalArray(b)));
}
BigNat timesBigNatWord(const BigNat& a, Word w) { return box(ardeck::bigNatMulWord(*NormalArray(a), w)); }
BigNat sqrBigNat(const BigNat& a) { return box(ardeck::bigNatSqr(*NormalArray(a))); }

// A zero divisor is not tested for here or in the other division forwarders, so Ardeck decides
// what happens then.
BigNat quotBigNat(const BigNat& a, const BigNat& b) {
  return box(ardeck::bigNatQuot(*NormalArray(a), *NormalArray(b)));
}
BigNat remBigNat(const BigNat& a, const BigNat& b) { return box(ardeck::bigNatRem(*NormalArray(a), *NormalArray(b))); }
std::pair<BigNat, BigNat> quotRemBigNat(const BigNat& a, const BigNat& b) {
  // One Ardeck call yields both halves, so the operands are normalised once and divided once
  // rather than through quotBigNat and remBigNat in turn.
  ardeck::BigNatQuotRem qr = ardeck::bigNatQuotRem(*NormalArray(a), *NormalArray(b));
  return {box(std::move(qr.quot)), box(std::move(qr.rem))};
}
BigNat quotBigNatWord(const BigNat& a, Word w) { return box(ardeck::bigNatQuotWord(*NormalArray(a), w)); }
Word remBigNatWord(const BigNat& a, Word w) { return ardeck::bigNatRemWord(*NormalArray(a), w); }
std::pair<BigNat, Word> quotRemBigNatWord(const BigNat& a, Word w) {
  ardeck::BigNatQuotRemWord qr = ardeck::bigNatQuotRemWord(*NormalArray(a), w);
  return {box(std::move(qr.quot)), qr.rem};
}
BigNat gcdBigNat(const BigNat& a, const BigNat& b) { return box(ardeck::bigNatGcd(*NormalArray(a), *NormalArray(b))); }
// The result fits in one word when w is not zero, because a common divisor of a and w cannot
// exceed w.
Word gcdBigNatWord(const BigNat& a, Word w) { return ardeck::bigNatGcdWord(*NormalArray(a), w); }

// ---- Bits ----
BigNat andBigNat(const BigNat& a, const BigNat& b) { return box(ardeck::bigNatAnd(*NormalArray(a), *NormalArray(b))); }
BigNat orBigNat(const BigNat& a, const BigNat& b) { return box(ardeck::bigNatOr(*NormalArray(a), *NormalArray(b))); }
BigNat xorBigNat(const BigNat& a, const BigNat& b) { return box(ardeck::bigNatXor(*NormalArray(a), *NormalArray(b))); }
BigNat shiftLBigNat(const BigNat& a, Word n) { return box(ardeck::bigNatShiftL(*NormalArray(a), n)); }
BigNat shiftRBigNat(const BigNat& a, Word n) { return box(ardeck::bigNatShiftR(*NormalArray(a), n)); }
BigNat setBitBigNat(const BigNat& a, Word i) { return box(ardeck::bigNatSetBit(*NormalArray(a), i)); }
BigNat clearBitBigNat(const BigNat& a, Word i) { return box(ardeck::bigNatClearBit(*NormalArray(a), i)); }
BigNat complementBitBigNat(const BigNat& a, Word i) { return box(ardeck::bigNatComplementBit(*NormalArray(a), i)); }

// Reads the caller's words without normalising them: a zero word at the top answers false just as
// an absent one does, so no copy is needed.
bool testBitBigNat(const BigNat& a, Word i) noexcept {
  Word q = i >> 6;  // below 2^58, so a negative Int index lands far above any array
  const WordArray& w = a.unBigNat;
  if (q >= w.size()) return false;
  // For i = 70, q is 1 and i & 63 is 6, so this reads bit 6 of word 1.
  return ((w[q] >> (i & 63)) & 1) != 0;
}

Int popCountBigNat(const BigNat& a) noexcept {
  // Zero words at the top add no set bits, so the array is counted without normalising it. The
  // shift drops trailing bytes that do not fill a word.
  std::size_t n = a.unBigNat.byteLength() >> 3;
  // GMP's mpn functions work on at least one limb, so the empty array has to return before the
  // call.
  if (n == 0) return 0;
  return static_cast<Int>(mpn_popcount(reinterpret_cast<const mp_limb_t*>(a.unBigNat.data()),
                                       static_cast<mp_size_t>(n)));
}

// ---- Words ----
Int sizeofBigNat(const BigNat& a) noexcept { return static_cast<Int>(a.unBigNat.byteLength() >> 3); }

Word indexBigNat(const BigNat& a, Int i) {
  // This counts the words as stored, zero words at the top included, so an unnormalised {5, 0} has
  // two readable words.
  Int n = sizeofBigNat(a);
  // The index is signed, so negative values are refused here; after this test the cast to
  // std::size_t keeps the value.
  if (i < 0 || i >= n)
    throw std::out_of_range("indexBigNat#: index " + std::to_string(i) + " outside the " + std::to_string(n) +
                            " words of the BigNat");
  return a.unBigNat[static_cast<std::size_t>(i)];
}

// ---- Digit counts ----
Word sizeInBaseBigNat(const BigNat& a, Word base) {
  // The base is judged before the value, so base 1 takes this path even when a is zero.
  if (base < 2) ardeck::unexpectedValue<Word>();
  NormalArray m(a);
  if (ardeck::bigNatIsZero(*m)) return 0;
  // The logarithm is rounded down, so the digit count is one more: 1000 in base 10 gives 3 + 1 =
  // 4. Zero has no logarithm and has returned 0 above. Ardeck takes the base first, this interface
  // the value first.
  return ardeck::bigNatLogBaseWord(base, *m) + 1;
}

Word sizeInBaseWord(Word w, Word base) {
  // Zero is answered before the base is looked at, unlike in sizeInBaseBigNat, so a base below 2
  // goes unnoticed here when w is 0.
  if (w == 0) return 0;
  return ardeck::wordLogBase(base, w) + 1;
}

}  // namespace pellow
