#pragma once
// Natural: non-negative integers of any size.  A value below 2^64 is one
// machine word held inline (form NS, no allocation); a larger one a BigNat#
// of two or more words (form NB), shared by reference count.
//
//   using ardeck::Natural;
//   Natural a = ardeck::naturalFromWord(~0ull);
//   Natural b = a + ardeck::naturalOne();         // NB [0, 1] = 2^64
//   Natural c = b * b;                            // 2^128
//   auto d = ardeck::naturalSub(a, b);            // nothing: a < b
//   a - b;                                        // throws lumo::Underflow
//
// Every operation returns the normal form (naturalCheck); NS() and NB() wrap
// their argument unchanged.  Operations on two words use machine
// instructions and allocate only when the result needs a second word.
//
//   naturalSubUnsafe(3, 5)           -> 2^64 - 2      (for callers that know x >= y)
//   naturalPowMod(0, 0, 7)           -> 1
//   naturalLog2(0)                   -> 2^64 - 1
//   naturalSizeInBase(1, 0)          -> 0             (base not examined)
//   naturalEncodeDouble(NB v, 0)     -> truncated toward zero; NS values round
//   max(x, y) of equals              -> y;  min of equals -> x
//
// A divisor or modulus of zero throws lumo::DivideByZero; a logarithm base
// below 2 throws lumo::Overflow.
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "ardeck/bignat.hpp"
#include "ardeck/export.hpp"
#include "ardeck/primitives.hpp"
#include "ardeck/word_array.hpp"

namespace ardeck {

class Natural {
 public:
  enum class Form : std::uint8_t { NS, NB };

  // NS 0.
  Natural() noexcept : w_(0), big_(WordArray::NoArray{}) {}

  // The constructors, wrapping their argument unchanged.
  static Natural NS(Word w) noexcept { return Natural(w); }
  static Natural NB(WordArray a) noexcept { return Natural(std::move(a)); }

  Form form() const noexcept { return big_.header() == nullptr ? Form::NS : Form::NB; }
  bool isSmall() const noexcept { return big_.header() == nullptr; }
  // The word of an NS.
  Word word() const noexcept { return w_; }
  // The BigNat# of an NB.
  const WordArray& bigNat() const noexcept { return big_; }

 private:
  explicit Natural(Word w) noexcept : w_(w), big_(WordArray::NoArray{}) {}
  explicit Natural(WordArray a) noexcept : w_(0), big_(std::move(a)) {}

  Word w_;
  WordArray big_;  // no array for NS
};

inline Natural NS(Word w) noexcept { return Natural::NS(w); }
inline Natural NB(WordArray a) noexcept { return Natural::NB(std::move(a)); }
inline Natural naturalZero() noexcept { return Natural::NS(0); }
inline Natural naturalOne() noexcept { return Natural::NS(1); }

struct NaturalQuotRem {
  Natural quot;
  Natural rem;
};

namespace detail {
ARDECK_API Natural naturalTwoWords(Word hi, Word lo);
ARDECK_API Natural naturalAddBig(const Natural& x, const Natural& y);
ARDECK_API Natural naturalMulBig(const Natural& x, const Natural& y);
ARDECK_API Ordering naturalCompareBig(const Natural& x, const Natural& y) noexcept;
}  // namespace detail

// ---- Construction, checks, conversion ----
ARDECK_API Int naturalCheckHash(const Natural& n) noexcept;
inline bool naturalCheck(const Natural& n) noexcept { return naturalCheckHash(n) != 0; }
// Normalises without copying: [] and one word give NS, more words NB of the same array.
ARDECK_API Natural naturalFromBigNat(const WordArray& v);
ARDECK_API Natural naturalFromBigNat(WordArray&& v);
// NS 0 gives the empty array; NB gives its array.
ARDECK_API WordArray naturalToBigNat(const Natural& n);
ARDECK_API Natural naturalFromWordList(std::span<const Word> mostSignificantFirst);
inline Natural naturalFromWord(Word w) noexcept { return Natural::NS(w); }
inline Natural naturalFromWord2(Word hi, Word lo) {
  if (hi != 0) return detail::naturalTwoWords(hi, lo);
  return Natural::NS(lo);
}
inline Word naturalToWord(const Natural& n) noexcept { return n.isSmall() ? n.word() : n.bigNat()[0]; }
inline Word naturalToWordClamp(const Natural& n) noexcept { return n.isSmall() ? n.word() : ~Word{0}; }
[[nodiscard]] inline std::optional<Word> naturalToWordMaybe(const Natural& n) noexcept {
  if (!n.isSmall()) return std::nullopt;
  return n.word();
}
inline bool naturalIsZero(const Natural& n) noexcept { return n.isSmall() && n.word() == 0; }
inline bool naturalIsOne(const Natural& n) noexcept { return n.isSmall() && n.word() == 1; }
[[nodiscard]] ARDECK_API std::optional<Word> naturalIsPowerOf2(const Natural& n) noexcept;
inline Natural naturalSignum(const Natural& n) noexcept { return Natural::NS(naturalIsZero(n) ? 0 : 1); }
// 0 for 0; any other value throws lumo::Underflow.
ARDECK_API Natural naturalNegate(const Natural& n);

// ---- Comparison ----
inline Ordering naturalCompare(const Natural& x, const Natural& y) noexcept {
  if (x.isSmall() && y.isSmall()) return cmpW(x.word(), y.word());
  return detail::naturalCompareBig(x, y);
}
inline bool naturalEq(const Natural& x, const Natural& y) noexcept {
  if (x.isSmall() && y.isSmall()) return x.word() == y.word();
  if (x.isSmall() != y.isSmall()) return false;
  return bigNatEq(x.bigNat(), y.bigNat());
}
inline bool naturalNe(const Natural& x, const Natural& y) noexcept { return !naturalEq(x, y); }
inline bool naturalLt(const Natural& x, const Natural& y) noexcept { return naturalCompare(x, y) == Ordering::LT; }
inline bool naturalLe(const Natural& x, const Natural& y) noexcept { return naturalCompare(x, y) != Ordering::GT; }
inline bool naturalGt(const Natural& x, const Natural& y) noexcept { return naturalCompare(x, y) == Ordering::GT; }
inline bool naturalGe(const Natural& x, const Natural& y) noexcept { return naturalCompare(x, y) != Ordering::LT; }
inline Int naturalEqHash(const Natural& x, const Natural& y) noexcept { return naturalEq(x, y); }
inline Int naturalNeHash(const Natural& x, const Natural& y) noexcept { return naturalNe(x, y); }
inline Int naturalLtHash(const Natural& x, const Natural& y) noexcept { return naturalLt(x, y); }
inline Int naturalLeHash(const Natural& x, const Natural& y) noexcept { return naturalLe(x, y); }
inline Int naturalGtHash(const Natural& x, const Natural& y) noexcept { return naturalGt(x, y); }
inline Int naturalGeHash(const Natural& x, const Natural& y) noexcept { return naturalGe(x, y); }
// Of two equal values, max gives y and min gives x.
inline const Natural& naturalMax(const Natural& x, const Natural& y) noexcept { return naturalGt(x, y) ? x : y; }
inline const Natural& naturalMin(const Natural& x, const Natural& y) noexcept { return naturalGt(x, y) ? y : x; }

// ---- Arithmetic and division ----
inline Natural naturalAdd(const Natural& x, const Natural& y) {
  if (x.isSmall() && y.isSmall()) {
    Word s;
    if (!__builtin_add_overflow(x.word(), y.word(), &s)) return Natural::NS(s);
    return detail::naturalTwoWords(1, s);
  }
  return detail::naturalAddBig(x, y);
}
// Nothing when y > x.
[[nodiscard]] ARDECK_API std::optional<Natural> naturalSub(const Natural& x, const Natural& y);
// Throws lumo::Underflow when y > x.
ARDECK_API Natural naturalSubThrow(const Natural& x, const Natural& y);
// For x >= y; otherwise the wrapped word difference (two words) or 0.
ARDECK_API Natural naturalSubUnsafe(const Natural& x, const Natural& y);
inline Natural naturalMul(const Natural& x, const Natural& y) {
  if (x.isSmall() && y.isSmall()) {
    unsigned __int128 p = static_cast<unsigned __int128>(x.word()) * y.word();
    return naturalFromWord2(static_cast<Word>(p >> 64), static_cast<Word>(p));
  }
  return detail::naturalMulBig(x, y);
}
inline Natural naturalSqr(const Natural& x) { return naturalMul(x, x); }
ARDECK_API NaturalQuotRem naturalQuotRemHash(const Natural& n, const Natural& d);
inline std::pair<Natural, Natural> naturalQuotRem(const Natural& n, const Natural& d) {
  NaturalQuotRem qr = naturalQuotRemHash(n, d);
  return {std::move(qr.quot), std::move(qr.rem)};
}
ARDECK_API Natural naturalQuot(const Natural& n, const Natural& d);
ARDECK_API Natural naturalRem(const Natural& n, const Natural& d);
ARDECK_API Natural naturalGcd(const Natural& x, const Natural& y);
ARDECK_API Natural naturalLcm(const Natural& x, const Natural& y);
// b^e mod m.
ARDECK_API Natural naturalPowMod(const Natural& b, const Natural& e, const Natural& m);

// ---- Bits ----
ARDECK_API Natural naturalAnd(const Natural& x, const Natural& y);
// x and not y.
ARDECK_API Natural naturalAndNot(const Natural& x, const Natural& y);
ARDECK_API Natural naturalOr(const Natural& x, const Natural& y);
ARDECK_API Natural naturalXor(const Natural& x, const Natural& y);
inline Int naturalTestBitHash(const Natural& n, Word i) noexcept {
  if (n.isSmall()) return i < 64 ? static_cast<Int>((n.word() >> i) & 1) : 0;
  return bigNatTestBitHash(n.bigNat(), i);
}
inline bool naturalTestBit(const Natural& n, Word i) noexcept { return naturalTestBitHash(n, i) != 0; }
ARDECK_API Natural naturalBit(Word i);
ARDECK_API Natural naturalSetBit(const Natural& n, Word i);
ARDECK_API Natural naturalClearBit(const Natural& n, Word i);
ARDECK_API Natural naturalComplementBit(const Natural& n, Word i);
ARDECK_API Word naturalPopCount(const Natural& n) noexcept;
ARDECK_API Natural naturalShiftL(const Natural& n, Word s);
ARDECK_API Natural naturalShiftR(const Natural& n, Word s);

// ---- Logarithms and sizes ----
ARDECK_API Word naturalLog2(const Natural& n) noexcept;
ARDECK_API Word naturalLogBaseWord(Word base, const Natural& n);
ARDECK_API Word naturalLogBase(const Natural& base, const Natural& n);
ARDECK_API Word naturalSizeInBase(Word base, const Natural& n);

// ---- Doubles ----
ARDECK_API double naturalEncodeDouble(const Natural& n, Int e) noexcept;
ARDECK_API float naturalEncodeFloat(const Natural& n, Int e) noexcept;

// ---- Byte images: the fewest bytes, little-endian for flag 0 ----
ARDECK_API Word naturalToAddr(const Natural& n, void* addr, Int bigEndian) noexcept;
// Throws std::out_of_range, writing nothing, when the image does not fit at the offset.
ARDECK_API Word naturalToMutableByteArray(const Natural& n, rt::MutableByteArray& a, Word offset, Int bigEndian);
ARDECK_API Natural naturalFromAddr(Word count, const void* addr, Int bigEndian);
ARDECK_API Natural naturalFromByteArray(Word count, const rt::ByteArray& a, Word offset, Int bigEndian);

// ---- Display ----
ARDECK_API void showsPrec(std::string& out, int prec, const Natural& n);
inline std::string show(const Natural& n) {
  std::string s;
  showsPrec(s, 0, n);
  return s;
}
ARDECK_API std::ostream& operator<<(std::ostream& os, const Natural& n);

// ---- Operators ----
inline bool operator==(const Natural& x, const Natural& y) noexcept { return naturalEq(x, y); }
inline std::strong_ordering operator<=>(const Natural& x, const Natural& y) noexcept {
  return static_cast<int>(naturalCompare(x, y)) <=> 0;
}
inline Natural operator+(const Natural& x, const Natural& y) { return naturalAdd(x, y); }
inline Natural operator-(const Natural& x, const Natural& y) { return naturalSubThrow(x, y); }
inline Natural operator*(const Natural& x, const Natural& y) { return naturalMul(x, y); }
inline Natural operator/(const Natural& x, const Natural& y) { return naturalQuot(x, y); }
inline Natural operator%(const Natural& x, const Natural& y) { return naturalRem(x, y); }
inline Natural operator&(const Natural& x, const Natural& y) { return naturalAnd(x, y); }
inline Natural operator|(const Natural& x, const Natural& y) { return naturalOr(x, y); }
inline Natural operator^(const Natural& x, const Natural& y) { return naturalXor(x, y); }
inline Natural operator<<(const Natural& x, Word s) { return naturalShiftL(x, s); }
inline Natural operator>>(const Natural& x, Word s) { return naturalShiftR(x, s); }
inline Natural& operator+=(Natural& x, const Natural& y) { return x = naturalAdd(x, y); }
inline Natural& operator-=(Natural& x, const Natural& y) { return x = naturalSubThrow(x, y); }
inline Natural& operator*=(Natural& x, const Natural& y) { return x = naturalMul(x, y); }

}  // namespace ardeck
