#pragma once
// BigNat#: a natural number of any size as a word array, least significant
// word first, never with a zero top word; zero is the empty array.  Natural
// and Integer are built on it; BigNat is its one-field box.
//
//   ardeck::WordArray a = ardeck::bigNatFromWord2(1, 0);          // 2^64 = [0, 1]
//   ardeck::WordArray s = ardeck::bigNatAdd(a, ardeck::bigNatFromWord(5));   // [5, 1]
//   auto d = ardeck::bigNatSub(ardeck::bigNatFromWord(1), a);     // nothing: 1 < 2^64
//
// Operands are taken as normalised; every result is normalised.  Shortcuts
// give an operand or a shared constant back without allocating; every other
// result is one allocation.
//
//   bigNatGcdWord([], 7)        -> 0    (kept as the interface pins it)
//   bigNatGcd([], [7])          -> [7]
//   bigNatShiftRNeg([1], 64)    -> []   (ceil(1 / 2^64) would be 1: the
//                                        integer type turns [] into -1)
//   bigNatCheck(4-byte array)   -> 1    (no words)
//
// Names: an operation whose flag-giving form and Bool-giving form both exist
// has the flag form suffixed Hash (bigNatEqHash gives 0/1, bigNatEq a bool).
#include <cassert>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "ardeck/export.hpp"
#include "ardeck/primitives.hpp"
#include "ardeck/word_array.hpp"

namespace ardeck {

using BigNatHash = WordArray;

// The box of a BigNat#.
struct BigNat {
  WordArray unBigNat;
};
inline BigNat BN(WordArray a) noexcept { return BigNat{std::move(a)}; }

// ---- Size, tests, constants, construction, conversion ----
ARDECK_API Int bigNatCheckHash(const WordArray& a) noexcept;
inline bool bigNatCheck(const WordArray& a) noexcept { return bigNatCheckHash(a) != 0; }
inline Int bigNatSize(const WordArray& a) noexcept { return static_cast<Int>(a.size()); }
inline Int bigNatIsZeroHash(const WordArray& a) noexcept { return a.size() == 0; }
inline bool bigNatIsZero(const WordArray& a) noexcept { return a.size() == 0; }
inline Int bigNatIsOneHash(const WordArray& a) noexcept { return a.size() == 1 && a[0] == 1; }
inline bool bigNatIsOne(const WordArray& a) noexcept { return a.size() == 1 && a[0] == 1; }
inline Int bigNatIsTwoHash(const WordArray& a) noexcept { return a.size() == 1 && a[0] == 2; }
inline bool bigNatIsTwo(const WordArray& a) noexcept { return a.size() == 1 && a[0] == 2; }

inline WordArray bigNatZeroHash() noexcept { return WordArray(); }
inline WordArray bigNatOneHash() noexcept { return WordArray::share(&detail::oneArray.header); }
inline BigNat bigNatZero() noexcept { return BigNat{bigNatZeroHash()}; }
inline BigNat bigNatOne() noexcept { return BigNat{bigNatOneHash()}; }
[[noreturn]] inline WordArray raiseDivZero_BigNat() { rt::raiseDivZero(); }

inline WordArray bigNatFromWord(Word w) { return w == 0 ? WordArray() : wordArrayFromWord(w); }
inline WordArray bigNatFromWord64(Word w) { return bigNatFromWord(w); }
inline WordArray bigNatFromAbsInt(Int i) { return bigNatFromWord(wordFromAbsInt(i)); }
// hi * 2^64 + lo.
inline WordArray bigNatFromWord2(Word hi, Word lo) {
  if (hi != 0) return wordArrayFromWord2(hi, lo);
  return bigNatFromWord(lo);
}
// Words most significant first; leading zero words are skipped.
ARDECK_API WordArray bigNatFromWordList(std::span<const Word> mostSignificantFirst);
// The first word must be non-zero.
ARDECK_API WordArray bigNatFromWordListUnsafe(std::span<const Word> mostSignificantFirst);
// The first n words of wa without their zero top words; wa itself when it
// already is that value.  A count above wa's word count uses the words present.
ARDECK_API WordArray bigNatFromWordArrayHash(const WordArray& wa, Word n);
inline BigNat bigNatFromWordArray(const WordArray& wa, Word n) { return BigNat{bigNatFromWordArrayHash(wa, n)}; }

inline Word bigNatToWord(const WordArray& a) noexcept { return a.size() == 0 ? 0 : a[0]; }
inline Word bigNatToWord64(const WordArray& a) noexcept { return bigNatToWord(a); }
inline Int bigNatToInt(const WordArray& a) noexcept { return static_cast<Int>(bigNatToWord(a)); }
[[nodiscard]] inline std::optional<Word> bigNatToWordMaybe(const WordArray& a) noexcept {
  if (a.size() >= 2) return std::nullopt;
  return bigNatToWord(a);
}
// Most significant first.
ARDECK_API std::vector<Word> bigNatToWordList(const WordArray& a);
// Word i.  The interface leaves the bounds to the caller; here an index outside
// the array is a clear error instead of a read past it.  Callers that keep i
// below the size themselves may take the bare read, which only debug builds check.
//
//   bigNatIndex([3, 4], 1)           -> 4
//   bigNatIndex([3, 4], 2)           -> throws std::out_of_range (so do -1 and any index into [])
//   bigNatIndexUnchecked([3, 4], 1)  -> 4; an index outside: assertion in debug builds, else undefined
namespace detail {
[[noreturn]] ARDECK_API void throwIndexOutOfRange(Int i, std::size_t size);
}  // namespace detail
inline Word bigNatIndex(const WordArray& a, Int i) {
  if (static_cast<Word>(i) >= a.size()) detail::throwIndexOutOfRange(i, a.size());
  return a[static_cast<std::size_t>(i)];
}
inline Word bigNatIndexUnchecked(const WordArray& a, Int i) noexcept {
  assert(i >= 0 && static_cast<Word>(i) < a.size());
  return a[static_cast<std::size_t>(i)];
}

// ---- Comparison ----
ARDECK_API Ordering bigNatCompare(const WordArray& a, const WordArray& b) noexcept;
ARDECK_API Int bigNatEqHash(const WordArray& a, const WordArray& b) noexcept;
inline bool bigNatEq(const WordArray& a, const WordArray& b) noexcept { return bigNatEqHash(a, b) != 0; }
inline Int bigNatNeHash(const WordArray& a, const WordArray& b) noexcept { return bigNatEqHash(a, b) ^ 1; }
inline bool bigNatNe(const WordArray& a, const WordArray& b) noexcept { return !bigNatEq(a, b); }
inline Int bigNatLtHash(const WordArray& a, const WordArray& b) noexcept { return bigNatCompare(a, b) == Ordering::LT; }
inline Int bigNatLeHash(const WordArray& a, const WordArray& b) noexcept { return bigNatCompare(a, b) != Ordering::GT; }
inline Int bigNatGtHash(const WordArray& a, const WordArray& b) noexcept { return bigNatCompare(a, b) == Ordering::GT; }
inline Int bigNatGeHash(const WordArray& a, const WordArray& b) noexcept { return bigNatCompare(a, b) != Ordering::LT; }
inline bool bigNatLt(const WordArray& a, const WordArray& b) noexcept { return bigNatLtHash(a, b) != 0; }
inline bool bigNatLe(const WordArray& a, const WordArray& b) noexcept { return bigNatLeHash(a, b) != 0; }
inline bool bigNatGt(const WordArray& a, const WordArray& b) noexcept { return bigNatGtHash(a, b) != 0; }
inline bool bigNatGe(const WordArray& a, const WordArray& b) noexcept { return bigNatGeHash(a, b) != 0; }
inline Ordering bigNatCompareWord(const WordArray& a, Word w) noexcept {
  if (a.size() == 0) return w != 0 ? Ordering::LT : Ordering::EQ;
  if (a.size() > 1) return Ordering::GT;
  return cmpW(a[0], w);
}
inline Int bigNatEqWord(const WordArray& a, Word w) noexcept {
  return w == 0 ? a.size() == 0 : (a.size() == 1 && a[0] == w);
}
inline Int bigNatGtWordHash(const WordArray& a, Word w) noexcept {
  return a.size() == 0 ? 0 : a.size() >= 2 ? 1 : a[0] > w;
}
inline bool bigNatGtWord(const WordArray& a, Word w) noexcept { return bigNatGtWordHash(a, w) != 0; }
inline Int bigNatLeWordHash(const WordArray& a, Word w) noexcept { return bigNatGtWordHash(a, w) ^ 1; }
inline bool bigNatLeWord(const WordArray& a, Word w) noexcept { return !bigNatGtWord(a, w); }

inline bool operator==(const BigNat& x, const BigNat& y) noexcept { return bigNatEq(x.unBigNat, y.unBigNat); }
inline std::strong_ordering operator<=>(const BigNat& x, const BigNat& y) noexcept {
  return static_cast<int>(bigNatCompare(x.unBigNat, y.unBigNat)) <=> 0;
}
// Of two equal values, max gives y and min gives x (std::max would give x).
inline const BigNat& max(const BigNat& x, const BigNat& y) noexcept {
  return bigNatCompare(x.unBigNat, y.unBigNat) == Ordering::GT ? x : y;
}
inline const BigNat& min(const BigNat& x, const BigNat& y) noexcept {
  return bigNatCompare(x.unBigNat, y.unBigNat) == Ordering::GT ? y : x;
}

// ---- Arithmetic ----
ARDECK_API WordArray bigNatAdd(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatAddWord(const WordArray& a, Word w);
// Nothing when b > a.
[[nodiscard]] ARDECK_API std::optional<WordArray> bigNatSub(const WordArray& a, const WordArray& b);
[[nodiscard]] ARDECK_API std::optional<WordArray> bigNatSubWord(const WordArray& a, Word w);
// Throws lumo::Underflow when b > a (the caller guarantees na >= nb).
ARDECK_API WordArray bigNatSubUnsafe(const WordArray& a, const WordArray& b);
// No borrow test: the caller guarantees a >= w.
ARDECK_API WordArray bigNatSubWordUnsafe(const WordArray& a, Word w);
ARDECK_API WordArray bigNatMul(const WordArray& a, const WordArray& b);
inline WordArray bigNatSqr(const WordArray& a) { return bigNatMul(a, a); }
ARDECK_API WordArray bigNatMulWord(const WordArray& a, Word w);

// Division: a zero divisor throws lumo::DivideByZero.
struct BigNatQuotRem {
  WordArray quot;
  WordArray rem;
};
struct BigNatQuotRemWord {
  WordArray quot;
  Word rem;
};
ARDECK_API WordArray bigNatQuot(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatRem(const WordArray& a, const WordArray& b);
ARDECK_API BigNatQuotRem bigNatQuotRem(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatQuotWord(const WordArray& a, Word w);
ARDECK_API Word bigNatRemWord(const WordArray& a, Word w);
ARDECK_API BigNatQuotRemWord bigNatQuotRemWord(const WordArray& a, Word w);

// Number theory.
ARDECK_API Word gcdWord(Word x, Word y) noexcept;
inline Int gcdInt(Int x, Int y) noexcept { return static_cast<Int>(gcdWord(wordFromAbsInt(x), wordFromAbsInt(y))); }
// 0 when either operand is zero.
ARDECK_API Word bigNatGcdWord(const WordArray& a, Word w) noexcept;
ARDECK_API WordArray bigNatGcd(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatLcmWordWord(Word x, Word y);
ARDECK_API WordArray bigNatLcmWord(const WordArray& a, Word w);
ARDECK_API WordArray bigNatLcm(const WordArray& a, const WordArray& b);
// b^e mod m; a zero modulus throws lumo::DivideByZero.
ARDECK_API Word bigNatPowModWord(const WordArray& b, const WordArray& e, Word m);
ARDECK_API WordArray bigNatPowMod(const WordArray& b, const WordArray& e, const WordArray& m);
ARDECK_API Word powModWord(Word b, Word e, Word m);

// ---- Bits ----
ARDECK_API Word bigNatPopCount(const WordArray& a) noexcept;
ARDECK_API Word bigNatCtz(const WordArray& a) noexcept;
ARDECK_API Word bigNatCtzWord(const WordArray& a) noexcept;
inline Int bigNatTestBitHash(const WordArray& a, Word i) noexcept {
  Word k = i / 64;
  return k >= a.size() ? 0 : static_cast<Int>((a[k] >> (i % 64)) & 1);
}
inline bool bigNatTestBit(const WordArray& a, Word i) noexcept { return bigNatTestBitHash(a, i) != 0; }
ARDECK_API WordArray bigNatBit(Word i);
ARDECK_API WordArray bigNatSetBit(const WordArray& a, Word i);
ARDECK_API WordArray bigNatClearBit(const WordArray& a, Word i);
ARDECK_API WordArray bigNatComplementBit(const WordArray& a, Word i);
// The exponent when a is a power of two.
[[nodiscard]] ARDECK_API std::optional<Word> bigNatIsPowerOf2(const WordArray& a) noexcept;

ARDECK_API WordArray bigNatAnd(const WordArray& a, const WordArray& b);
// a and not b.
ARDECK_API WordArray bigNatAndNot(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatOr(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatXor(const WordArray& a, const WordArray& b);
ARDECK_API WordArray bigNatAndWord(const WordArray& a, Word w);
// With a negative i the words above word 0 are kept.
ARDECK_API WordArray bigNatAndInt(const WordArray& a, Int i);
ARDECK_API WordArray bigNatAndNotWord(const WordArray& a, Word w);
ARDECK_API WordArray bigNatOrWord(const WordArray& a, Word w);
ARDECK_API WordArray bigNatXorWord(const WordArray& a, Word w);

ARDECK_API WordArray bigNatShiftL(const WordArray& a, Word n);
ARDECK_API WordArray bigNatShiftR(const WordArray& a, Word n);
// ceil(a / 2^n), the magnitude of floor(-a / 2^n); [] when every word is shifted out.
ARDECK_API WordArray bigNatShiftRNeg(const WordArray& a, Word n);

// ---- Logarithms, digit counts, Double ----
// Floor logarithms; a base below 2 throws lumo::Overflow.
ARDECK_API Word bigNatLog2(const WordArray& a) noexcept;
ARDECK_API Word bigNatLogBase(const WordArray& base, const WordArray& a);
ARDECK_API Word bigNatLogBaseWord(Word base, const WordArray& a);
ARDECK_API Word bigNatSizeInBase(Word base, const WordArray& a);
// a * 2^e; truncated toward zero (GMP's conversion).
ARDECK_API double bigNatEncodeDouble(const WordArray& a, Int e) noexcept;

// ---- Byte images ----
// The fewest bytes of a (none for zero); the writers give the count written,
// at most 8 per word.  Readers accept zero bytes at the top and trim them.
// The byte-array forms stay inside the array: a count (or, for a writer, the
// image) that does not fit at the offset throws std::out_of_range, touching nothing.
inline Word bigNatByteCount(const WordArray& a) noexcept {
  std::size_t n = a.size();
  return n == 0 ? 0 : 8 * (n - 1) + wordByteCount(a[n - 1]);
}
ARDECK_API Word bigNatToAddrLE(const WordArray& a, void* addr) noexcept;
ARDECK_API Word bigNatToAddrBE(const WordArray& a, void* addr) noexcept;
inline Word bigNatToAddr(const WordArray& a, void* addr, Int bigEndian) noexcept {
  return bigEndian != 0 ? bigNatToAddrBE(a, addr) : bigNatToAddrLE(a, addr);
}
inline Word bigNatToMutableByteArrayLE(const WordArray& a, rt::MutableByteArray& m, Word offset) {
  detail::checkByteRange(m.size(), offset, bigNatByteCount(a));
  return bigNatToAddrLE(a, m.data() + offset);
}
inline Word bigNatToMutableByteArrayBE(const WordArray& a, rt::MutableByteArray& m, Word offset) {
  detail::checkByteRange(m.size(), offset, bigNatByteCount(a));
  return bigNatToAddrBE(a, m.data() + offset);
}
inline Word bigNatToMutableByteArray(const WordArray& a, rt::MutableByteArray& m, Word offset, Int bigEndian) {
  detail::checkByteRange(m.size(), offset, bigNatByteCount(a));
  return bigNatToAddr(a, m.data() + offset, bigEndian);
}
ARDECK_API WordArray bigNatFromAddrLE(Word n, const void* addr);
ARDECK_API WordArray bigNatFromAddrBE(Word n, const void* addr);
inline WordArray bigNatFromAddr(Word n, const void* addr, Int bigEndian) {
  return bigEndian != 0 ? bigNatFromAddrBE(n, addr) : bigNatFromAddrLE(n, addr);
}
inline WordArray bigNatFromByteArrayLE(Word n, const rt::ByteArray& b, Word offset) {
  detail::checkByteRange(b.size(), offset, n);
  return bigNatFromAddrLE(n, b.data() + offset);
}
inline WordArray bigNatFromByteArrayBE(Word n, const rt::ByteArray& b, Word offset) {
  detail::checkByteRange(b.size(), offset, n);
  return bigNatFromAddrBE(n, b.data() + offset);
}
inline WordArray bigNatFromByteArray(Word n, const rt::ByteArray& b, Word offset, Int bigEndian) {
  detail::checkByteRange(b.size(), offset, n);
  return bigNatFromAddr(n, b.data() + offset, bigEndian);
}

}  // namespace ardeck
