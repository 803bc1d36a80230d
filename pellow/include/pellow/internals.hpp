#pragma once
// The older big-integer interface, kept so that programs written against its
// operation names run unchanged over Ardeck.  Its values are Ardeck's own:
// `Integer`, `Natural` and the box `BigNat` around a word array.
//
//   using namespace pellow;
//   BigNat a = wordToBigNat2(1, 0);                      // 2^64
//   BigNat b = plusBigNatWord(a, 5);                     // 2^64 + 5
//   Word digits = sizeInBaseBigNat(b, 10);               // 20
//   minusBigNat(wordToBigNat(5), wordToBigNat(7));       // throws lumo::Underflow
//   Integer r = powModInteger(S(3), S(-1), S(7));        // 5, the inverse of 3 mod 7
//   unsigned char buf[16];
//   Word n = exportBigNatToAddr(b, std::span(buf), 1);   // 9 bytes, most significant first
//
// Names: `#` is dropped; where an operation with `#` and its plain twin both
// exist, the `#` form (a truth value, 1 or 0, as an Int) takes the suffix Hash:
// `eqBigNat` gives a bool, `eqBigNatHash` the Int.
//
// Rules of their own, where this interface differs from Ardeck:
//
//   minusBigNat(5, 7)                  -> lumo::Underflow with a call-site record
//   testBitBigNat(2^64, 64)            -> true;  (2^64, 128) -> false;  (a, Word(-1)) -> false
//   popCountBigNat(2^64 - 1)           -> 64
//   sizeInBaseBigNat(0, 1)             -> lumo::Overflow (the base is tested first)
//   sizeInBaseBigNat(0, 10)            -> 0
//   sizeInBaseWord(0, 0)               -> 0 (zero is tested first)
//   sizeInBaseWord(255, 16)            -> 2
//   powModInteger(2, 10, 0)            -> 0 (failure: no modulus)
//   powModInteger(2, -1, 4)            -> 0 (failure: no inverse)
//   powModInteger(2, 10, -1000)        -> 24 (the modulus is |m|)
//   recipModInteger(3, 1)              -> 0 (failure)
//   gcdExtInteger(12, 18)              -> (6, x) with 12x = 6 mod 18
//   indexBigNat(a, sizeofBigNat(a))    -> std::out_of_range
//
// A failure of powModInteger or recipModInteger gives 0, which cannot be told
// from a true result 0.  The value-first size-in-base operations take the base
// second, unlike Ardeck's.
//
// Values built out of normal form (a BigNat with zero top words or a byte
// length that is not a multiple of 8, an IP or IN around a magnitude of
// another form) are safe to pass everywhere: the operations that look at the
// words themselves (isValidBigNat, sizeofBigNat, indexBigNat, testBitBigNat,
// popCountBigNat) read only the whole words present, and every other operation
// works on the value those words stand for.
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "pellow/export.hpp"
#include "runtime/byte_array.hpp"

namespace pellow {

using ardeck::BigNat;
using ardeck::Int;
using ardeck::Integer;
using ardeck::Natural;
using ardeck::Ordering;
using ardeck::Word;
using ardeck::WordArray;

// ---- Pattern forms ----
// The builders wrap their argument unchanged: a magnitude that belongs to
// another form gives an Integer that isValidInteger rejects.
//
//   isValidInteger(Jp(wordToBigNat(5)))   -> 0   (5 belongs to S)
//   isValidInteger(Jn(zeroBigNat()))      -> 0
//   matchJp(Jp(b))                        -> a fresh box of b's array
inline Integer S(Int v) noexcept { return Integer::IS(v); }
inline Integer Jp(const BigNat& magnitude) noexcept {
  // An array with no storage at all would read as the small form; the empty
  // array keeps the form the caller asked for.
  const WordArray& m = magnitude.unBigNat;
  return Integer::IP(m.header() != nullptr ? m : WordArray());
}
inline Integer Jn(const BigNat& magnitude) noexcept {
  const WordArray& m = magnitude.unBigNat;
  return Integer::IN(m.header() != nullptr ? m : WordArray());
}

[[nodiscard]] inline std::optional<Int> matchS(const Integer& x) noexcept {
  if (x.form() != Integer::Form::IS) return std::nullopt;
  return x.smallValue();
}
[[nodiscard]] inline std::optional<BigNat> matchJp(const Integer& x) noexcept {
  if (x.form() != Integer::Form::IP) return std::nullopt;
  return BigNat{x.magnitude()};
}
[[nodiscard]] inline std::optional<BigNat> matchJn(const Integer& x) noexcept {
  if (x.form() != Integer::Form::IN) return std::nullopt;
  return BigNat{x.magnitude()};
}
// The same with a continuation for a match (given the part) and one for no
// match (given nothing); both give the same type.
//
//   bool negative = matchS(x, [](Int v) { return v < 0; },
//                          [&] { return matchJn(x, [](const BigNat&) { return true; }, [] { return false; }); });
template <class OnMatch, class OnNoMatch>
decltype(auto) matchS(const Integer& x, OnMatch&& onMatch, OnNoMatch&& onNoMatch) {
  if (x.form() == Integer::Form::IS) return std::forward<OnMatch>(onMatch)(x.smallValue());
  return std::forward<OnNoMatch>(onNoMatch)();
}
template <class OnMatch, class OnNoMatch>
decltype(auto) matchJp(const Integer& x, OnMatch&& onMatch, OnNoMatch&& onNoMatch) {
  if (x.form() == Integer::Form::IP) return std::forward<OnMatch>(onMatch)(BigNat{x.magnitude()});
  return std::forward<OnNoMatch>(onNoMatch)();
}
template <class OnMatch, class OnNoMatch>
decltype(auto) matchJn(const Integer& x, OnMatch&& onMatch, OnNoMatch&& onNoMatch) {
  if (x.form() == Integer::Form::IN) return std::forward<OnMatch>(onMatch)(BigNat{x.magnitude()});
  return std::forward<OnNoMatch>(onNoMatch)();
}

// ---- Constants and construction ----
inline BigNat zeroBigNat() noexcept { return ardeck::bigNatZero(); }
inline BigNat oneBigNat() noexcept { return ardeck::bigNatOne(); }
PELLOW_API BigNat wordToBigNat(Word w);
// hi * 2^64 + lo.
PELLOW_API BigNat wordToBigNat2(Word hi, Word lo);
// The first n words of the array without their zero top words (a count beyond
// the array takes the words present).
PELLOW_API BigNat byteArrayToBigNat(const WordArray& words, Word n);
PELLOW_API BigNat bitBigNat(Word i);

// ---- Conversions ----
PELLOW_API Word bigNatToWord(const BigNat& a) noexcept;
PELLOW_API Int bigNatToInt(const BigNat& a) noexcept;
PELLOW_API Integer bigNatToInteger(const BigNat& a);
// -a.
PELLOW_API Integer bigNatToNegInteger(const BigNat& a);
// -w.
PELLOW_API Integer wordToNegInteger(Word w);

// ---- Tests and comparisons ----
// 1 for a byte length below 8, or a multiple of 8 with a non-zero top word.
PELLOW_API Int isValidBigNat(const BigNat& a) noexcept;
PELLOW_API Int isValidInteger(const Integer& x) noexcept;
PELLOW_API bool isZeroBigNat(const BigNat& a);
PELLOW_API Ordering compareBigNat(const BigNat& a, const BigNat& b);
PELLOW_API Ordering compareBigNatWord(const BigNat& a, Word w);
PELLOW_API bool eqBigNat(const BigNat& a, const BigNat& b);
PELLOW_API Int eqBigNatHash(const BigNat& a, const BigNat& b);
PELLOW_API bool eqBigNatWord(const BigNat& a, Word w);
PELLOW_API Int eqBigNatWordHash(const BigNat& a, Word w);
// 1 when a > w.
PELLOW_API Int gtBigNatWord(const BigNat& a, Word w);

// ---- Arithmetic ----
// A zero divisor throws lumo::DivideByZero; a result below zero throws
// lumo::Underflow carrying the call site of the raise.
PELLOW_API BigNat plusBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat plusBigNatWord(const BigNat& a, Word w);
PELLOW_API BigNat minusBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat minusBigNatWord(const BigNat& a, Word w);
PELLOW_API BigNat timesBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat timesBigNatWord(const BigNat& a, Word w);
PELLOW_API BigNat sqrBigNat(const BigNat& a);
PELLOW_API BigNat quotBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat remBigNat(const BigNat& a, const BigNat& b);
PELLOW_API std::pair<BigNat, BigNat> quotRemBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat quotBigNatWord(const BigNat& a, Word w);
PELLOW_API Word remBigNatWord(const BigNat& a, Word w);
PELLOW_API std::pair<BigNat, Word> quotRemBigNatWord(const BigNat& a, Word w);
PELLOW_API BigNat gcdBigNat(const BigNat& a, const BigNat& b);
// 0 when either operand is zero.
PELLOW_API Word gcdBigNatWord(const BigNat& a, Word w);

// ---- Bits ----
PELLOW_API BigNat andBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat orBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat xorBigNat(const BigNat& a, const BigNat& b);
PELLOW_API BigNat shiftLBigNat(const BigNat& a, Word n);
PELLOW_API BigNat shiftRBigNat(const BigNat& a, Word n);
PELLOW_API BigNat setBitBigNat(const BigNat& a, Word i);
PELLOW_API BigNat clearBitBigNat(const BigNat& a, Word i);
PELLOW_API BigNat complementBitBigNat(const BigNat& a, Word i);
// False for every bit above the top word, including a negative index passed
// as a Word.
PELLOW_API bool testBitBigNat(const BigNat& a, Word i) noexcept;
PELLOW_API Int popCountBigNat(const BigNat& a) noexcept;

// ---- Words ----
// The word count: the byte length divided by 8.
PELLOW_API Int sizeofBigNat(const BigNat& a) noexcept;
// Word i, least significant first; an index outside 0 to sizeofBigNat(a) - 1
// throws std::out_of_range.
PELLOW_API Word indexBigNat(const BigNat& a, Int i);

// ---- Digit counts: the value first, the base second ----
// A base below 2 throws lumo::Overflow: always for a BigNat, only for a
// non-zero value for a Word or an Integer (whose sign is ignored).
PELLOW_API Word sizeInBaseBigNat(const BigNat& a, Word base);
PELLOW_API Word sizeInBaseWord(Word w, Word base);
PELLOW_API Word sizeInBaseInteger(const Integer& i, Word base);

// ---- Integers ----
// Never negative; lcm is 0 when either operand is 0.
PELLOW_API Integer gcdInteger(const Integer& a, const Integer& b);
PELLOW_API Integer lcmInteger(const Integer& a, const Integer& b);
PELLOW_API Integer sqrInteger(const Integer& x);
// (g, x) with a*x + b*y = g and g >= 0.
PELLOW_API std::pair<Integer, Integer> gcdExtInteger(const Integer& a, const Integer& b);
// b^e mod |m|, and the inverse of x mod |m|; 0 on failure (a modulus of 0, or
// no inverse where one is needed).
PELLOW_API Integer powModInteger(const Integer& b, const Integer& e, const Integer& m);
PELLOW_API Integer recipModInteger(const Integer& x, const Integer& m);

// ---- Byte images ----
// A non-zero flag means most significant byte first, 0 least significant
// first.  An image has no zero bytes at its most significant end, zero is no
// bytes, and an Integer's sign is dropped; the exports give the count written.
// sizeInBaseBigNat(a, 256) (or sizeInBaseInteger(i, 256)) is the size of a's
// image.
//
//   exportBigNatToAddr(258, buf, 1)   writes 01 02, gives 2
//   exportBigNatToAddr(258, buf, 0)   writes 02 01, gives 2
//   importBigNatFromAddr({01 02}, 0)  -> 513
//
// The raw-address forms trust the caller for the size of the memory (a C
// array converts to its address: wrap it in std::span to have it checked).
// The span and byte-array forms check it and throw std::out_of_range, having
// read or written nothing, when the image or the requested range does not fit.
PELLOW_API BigNat importBigNatFromAddr(const void* addr, Word n, Word flag);
PELLOW_API Integer importIntegerFromAddr(const void* addr, Word n, Word flag);
PELLOW_API Word exportBigNatToAddr(const BigNat& a, void* addr, Word flag);
PELLOW_API Word exportIntegerToAddr(const Integer& i, void* addr, Word flag);

// Reads every byte of the span.
PELLOW_API BigNat importBigNatFromAddr(std::span<const std::byte> bytes, Word flag);
PELLOW_API Integer importIntegerFromAddr(std::span<const std::byte> bytes, Word flag);
PELLOW_API Word exportBigNatToAddr(const BigNat& a, std::span<std::byte> out, Word flag);
PELLOW_API Word exportIntegerToAddr(const Integer& i, std::span<std::byte> out, Word flag);
inline BigNat importBigNatFromAddr(std::span<const unsigned char> bytes, Word flag) {
  return importBigNatFromAddr(std::as_bytes(bytes), flag);
}
inline Integer importIntegerFromAddr(std::span<const unsigned char> bytes, Word flag) {
  return importIntegerFromAddr(std::as_bytes(bytes), flag);
}
inline Word exportBigNatToAddr(const BigNat& a, std::span<unsigned char> out, Word flag) {
  return exportBigNatToAddr(a, std::as_writable_bytes(out), flag);
}
inline Word exportIntegerToAddr(const Integer& i, std::span<unsigned char> out, Word flag) {
  return exportIntegerToAddr(i, std::as_writable_bytes(out), flag);
}

// n bytes of the array from the offset; the range must lie inside the array.
PELLOW_API BigNat importBigNatFromByteArray(const rt::ByteArray& ba, Word offset, Word n, Word flag);
PELLOW_API Integer importIntegerFromByteArray(const rt::ByteArray& ba, Word offset, Word n, Word flag);
// Into the array from the offset; the image must fit before its end.
PELLOW_API Word exportBigNatToMutableByteArray(const BigNat& a, rt::MutableByteArray& mba, Word offset,
                                               Word flag);
PELLOW_API Word exportIntegerToMutableByteArray(const Integer& i, rt::MutableByteArray& mba, Word offset,
                                                Word flag);

}  // namespace pellow
