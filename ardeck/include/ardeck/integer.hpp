#pragma once
// Integer: signed integers of any size.
//
//   ardeck::Integer a = ardeck::integerFromWord64(~0ull);   // 18446744073709551615
//   ardeck::Integer b = ardeck::integerFromInt64(-5);
//   std::string s;
//   ardeck::showsPrec(s, 11, b);                            // "(-5)"
//   a > b;                                                  // true
//
// Three forms, told apart by form():
//
//   IS  a signed 64-bit value; every value in [-2^63, 2^63-1] is an IS
//   IP  the magnitude (a BigNat#) of a value above 2^63-1
//   IN  the magnitude of a value below -2^63
//
// Every operation returns this normal form.  IS(), IP() and IN() wrap their
// argument unchanged (integerCheck tells whether the result is normal); the
// integerFrom... constructors normalise, never copying an array.
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include "ardeck/export.hpp"
#include "ardeck/primitives.hpp"
#include "ardeck/natural.hpp"
#include "ardeck/word_array.hpp"
#include "lumo/precedence.hpp"

namespace ardeck {

class Integer {
 public:
  enum class Form : std::uint8_t { IS, IP, IN };

  // IS 0.
  Integer() noexcept : v_(0), big_(WordArray::NoArray{}) {}

  // The constructors, wrapping their argument unchanged.
  static Integer IS(Int v) noexcept { return Integer(v); }
  static Integer IP(WordArray magnitude) noexcept { return Integer(0, std::move(magnitude)); }
  static Integer IN(WordArray magnitude) noexcept { return Integer(1, std::move(magnitude)); }

  Form form() const noexcept {
    return big_.header() == nullptr ? Form::IS : v_ == 0 ? Form::IP : Form::IN;
  }
  bool isSmall() const noexcept { return big_.header() == nullptr; }
  // Both IS, in one test.
  static bool bothSmall(const Integer& x, const Integer& y) noexcept {
    return (reinterpret_cast<std::uintptr_t>(x.big_.header()) | reinterpret_cast<std::uintptr_t>(y.big_.header())) ==
           0;
  }
  // The Int of an IS.
  Int smallValue() const noexcept { return v_; }
  // The magnitude of an IP or IN.
  const WordArray& magnitude() const noexcept { return big_; }

 private:
  explicit Integer(Int v) noexcept : v_(v), big_(WordArray::NoArray{}) {}
  Integer(Int negative, WordArray m) noexcept : v_(negative), big_(std::move(m)) {}

  Int v_;          // IS: the value; IP: 0; IN: 1
  WordArray big_;  // no array for IS
};

inline Integer IS(Int v) noexcept { return Integer::IS(v); }
inline Integer IP(WordArray magnitude) noexcept { return Integer::IP(std::move(magnitude)); }
inline Integer IN(WordArray magnitude) noexcept { return Integer::IN(std::move(magnitude)); }

inline Integer integerZero() noexcept { return Integer::IS(0); }
inline Integer integerOne() noexcept { return Integer::IS(1); }

namespace detail {
ARDECK_API Int integerCompareBig(const Integer& x, const Integer& y) noexcept;
ARDECK_API double integerEncodeDoubleBig(const Integer& x, Int e) noexcept;
ARDECK_API void showsPrecBig(std::string& out, int prec, const Integer& x);
ARDECK_API Integer integerAddOverflow(Int wrapped);
ARDECK_API Integer integerSubOverflow(Int wrapped);
// The product of two IS values that overflows: passed the operands, not
// their product, so that the inline test keeps no copy of them for it.
ARDECK_API Integer integerMulOverflow(const Integer& x, const Integer& y);
ARDECK_API Integer integerAddBig(const Integer& x, const Integer& y);
ARDECK_API Integer integerSubBig(const Integer& x, const Integer& y);
ARDECK_API Integer integerMulBig(const Integer& x, const Integer& y);
ARDECK_API Integer integerNegateBig(const Integer& x);
}  // namespace detail

// ---- Normalising constructors ----
// v, -v and (sign != 0 ? -v : v) in normal form, reusing the array.
ARDECK_API Integer integerFromBigNat(const WordArray& v);
ARDECK_API Integer integerFromBigNat(WordArray&& v);
ARDECK_API Integer integerFromBigNatNeg(const WordArray& v);
ARDECK_API Integer integerFromBigNatNeg(WordArray&& v);
inline Integer integerFromBigNatSign(Int sign, const WordArray& v) {
  return sign != 0 ? integerFromBigNatNeg(v) : integerFromBigNat(v);
}
// Words most significant first.
ARDECK_API Integer integerFromWordList(bool negative, std::span<const Word> mostSignificantFirst);
// IS below 2^63, else IP [w].
ARDECK_API Integer integerFromWord(Word w);
inline Integer integerFromWord64(Word w) { return integerFromWord(w); }
// -w: IS down to -2^63, else IN [w].
ARDECK_API Integer integerFromWordNeg(Word w);
inline Integer integerFromWordSign(Int sign, Word w) {
  return sign != 0 ? integerFromWordNeg(w) : integerFromWord(w);
}
inline Integer integerFromInt(Int i) noexcept { return Integer::IS(i); }
inline Integer integerFromInt64(Int i) noexcept { return Integer::IS(i); }
ARDECK_API Integer integerFromNatural(const Natural& n);

// ---- Conversions ----
struct SignMagnitude {
  Int sign;  // 1 for a negative value
  WordArray magnitude;
};
// The magnitude: IS v gives NS |v|.
ARDECK_API Natural integerToNatural(const Integer& x);
// Negative values give 0.
ARDECK_API Natural integerToNaturalClamp(const Integer& x);
// Negative values throw lumo::Underflow.
ARDECK_API Natural integerToNaturalThrow(const Integer& x);
ARDECK_API SignMagnitude integerToBigNatSign(const Integer& x);
ARDECK_API WordArray integerToBigNatClamp(const Integer& x);
// x modulo 2^64.
inline Word integerToWord(const Integer& x) noexcept {
  switch (x.form()) {
    case Integer::Form::IS: return static_cast<Word>(x.smallValue());
    case Integer::Form::IP: return x.magnitude()[0];
    case Integer::Form::IN: break;
  }
  return Word{0} - x.magnitude()[0];
}
inline Word integerToWord64(const Integer& x) noexcept { return integerToWord(x); }
inline Int integerToInt(const Integer& x) noexcept { return static_cast<Int>(integerToWord(x)); }
inline Int integerToInt64(const Integer& x) noexcept { return integerToInt(x); }

// ---- Tests ----
ARDECK_API Int integerCheckHash(const Integer& x) noexcept;
inline bool integerCheck(const Integer& x) noexcept { return integerCheckHash(x) != 0; }
inline bool integerIsZero(const Integer& x) noexcept { return x.isSmall() && x.smallValue() == 0; }
inline bool integerIsOne(const Integer& x) noexcept { return x.isSmall() && x.smallValue() == 1; }
inline Int integerIsNegativeHash(const Integer& x) noexcept {
  return x.isSmall() ? x.smallValue() < 0 : x.form() == Integer::Form::IN;
}
inline bool integerIsNegative(const Integer& x) noexcept { return integerIsNegativeHash(x) != 0; }

// ---- Comparison ----
inline Ordering integerCompare(const Integer& x, const Integer& y) noexcept {
  if (x.isSmall() && y.isSmall()) {
    const Int a = x.smallValue(), b = y.smallValue();
    return static_cast<Ordering>((a > b) - (a < b));
  }
  // Two large values of one sign and of one size of a few words: their words
  // from the top, inline, where the call would cost about what the words do.
  // The sizes are compared in bytes, as the arrays keep them.
  if (!x.isSmall() && !y.isSmall() && x.smallValue() == y.smallValue()) {
    const rt::ByteArrayHeader *const ha = x.magnitude().header(), *const hb = y.magnitude().header();
    const std::size_t bytes = ha->size;
    if (bytes == hb->size && bytes <= 4 * sizeof(Word)) {
      const Word* const a = reinterpret_cast<const Word*>(ha->data());
      const Word* const b = reinterpret_cast<const Word*>(hb->data());
      // From the top word, which nearly always tells, down to the lowest.
      std::size_t i = bytes / sizeof(Word) - 1;
      while (a[i] == b[i]) {
        if (i-- == 0) return Ordering::EQ;
      }
      // Above in magnitude is above for positive values, below for negative
      // ones: GT or LT as 2 * above - 1, with no branch.
      const bool above = (a[i] > b[i]) != (x.smallValue() != 0);
      return static_cast<Ordering>(2 * static_cast<int>(above) - 1);
    }
  }
  return orderingFromInt(detail::integerCompareBig(x, y));
}
inline bool integerEq(const Integer& x, const Integer& y) noexcept {
  if (x.isSmall() && y.isSmall()) return x.smallValue() == y.smallValue();
  return detail::integerCompareBig(x, y) == 0;
}
inline bool integerNe(const Integer& x, const Integer& y) noexcept { return !integerEq(x, y); }
inline bool integerLt(const Integer& x, const Integer& y) noexcept { return integerCompare(x, y) == Ordering::LT; }
inline bool integerLe(const Integer& x, const Integer& y) noexcept { return integerCompare(x, y) != Ordering::GT; }
inline bool integerGt(const Integer& x, const Integer& y) noexcept { return integerCompare(x, y) == Ordering::GT; }
inline bool integerGe(const Integer& x, const Integer& y) noexcept { return integerCompare(x, y) != Ordering::LT; }
inline Int integerEqHash(const Integer& x, const Integer& y) noexcept { return integerEq(x, y); }
inline Int integerNeHash(const Integer& x, const Integer& y) noexcept { return integerNe(x, y); }
inline Int integerLtHash(const Integer& x, const Integer& y) noexcept { return integerLt(x, y); }
inline Int integerLeHash(const Integer& x, const Integer& y) noexcept { return integerLe(x, y); }
inline Int integerGtHash(const Integer& x, const Integer& y) noexcept { return integerGt(x, y); }
inline Int integerGeHash(const Integer& x, const Integer& y) noexcept { return integerGe(x, y); }
// Of two equal values, max gives y and min gives x.
inline const Integer& integerMax(const Integer& x, const Integer& y) noexcept { return integerLe(x, y) ? y : x; }
inline const Integer& integerMin(const Integer& x, const Integer& y) noexcept { return integerLe(x, y) ? x : y; }

// ---- Arithmetic ----
inline Integer integerAdd(const Integer& x, const Integer& y) {
  if (Integer::bothSmall(x, y)) [[likely]] {
    Int r;
    if (!__builtin_add_overflow(x.smallValue(), y.smallValue(), &r)) return Integer::IS(r);
    return detail::integerAddOverflow(r);
  }
  return detail::integerAddBig(x, y);
}
inline Integer integerSub(const Integer& x, const Integer& y) {
  if (Integer::bothSmall(x, y)) [[likely]] {
    Int r;
    if (!__builtin_sub_overflow(x.smallValue(), y.smallValue(), &r)) return Integer::IS(r);
    return detail::integerSubOverflow(r);
  }
  return detail::integerSubBig(x, y);
}
inline Integer integerMul(const Integer& x, const Integer& y) {
  if (Integer::bothSmall(x, y)) [[likely]] {
    Int r;
    if (!__builtin_mul_overflow(x.smallValue(), y.smallValue(), &r)) return Integer::IS(r);
    return detail::integerMulOverflow(x, y);
  }
  return detail::integerMulBig(x, y);
}
inline Integer integerSqr(const Integer& x) { return integerMul(x, x); }
inline Integer integerNegate(const Integer& x) {
  if (x.isSmall() && x.smallValue() != INT64_MIN) return Integer::IS(-x.smallValue());
  return detail::integerNegateBig(x);
}
ARDECK_API Integer integerAbs(const Integer& x);
inline Int integerSignumHash(const Integer& x) noexcept {
  if (x.isSmall()) return sgnI(x.smallValue());
  return x.form() == Integer::Form::IP ? 1 : -1;
}
inline Integer integerSignum(const Integer& x) noexcept { return Integer::IS(integerSignumHash(x)); }

// ---- Division and number theory ----
// Truncating: the remainder has the dividend's sign.  Flooring: the
// divisor's.  A zero divisor throws lumo::DivideByZero.
//
//   integerQuotRem(-7, 2) -> (-3, -1)     integerDivMod(-7, 2) -> (-4, 1)
//   integerQuotRem(7, -2) -> (-3, 1)      integerDivMod(7, -2) -> (-4, -1)
struct IntegerQuotRem {
  Integer quot;
  Integer rem;
};
struct IntegerGcde {
  Integer g;
  Integer x;
  Integer y;
};
ARDECK_API IntegerQuotRem integerQuotRemHash(const Integer& n, const Integer& d);
inline std::pair<Integer, Integer> integerQuotRem(const Integer& n, const Integer& d) {
  IntegerQuotRem qr = integerQuotRemHash(n, d);
  return {std::move(qr.quot), std::move(qr.rem)};
}
ARDECK_API Integer integerQuot(const Integer& n, const Integer& d);
ARDECK_API Integer integerRem(const Integer& n, const Integer& d);
ARDECK_API IntegerQuotRem integerDivModHash(const Integer& n, const Integer& d);
inline std::pair<Integer, Integer> integerDivMod(const Integer& n, const Integer& d) {
  IntegerQuotRem qr = integerDivModHash(n, d);
  return {std::move(qr.quot), std::move(qr.rem)};
}
ARDECK_API Integer integerDiv(const Integer& n, const Integer& d);
ARDECK_API Integer integerMod(const Integer& n, const Integer& d);
// Never negative; gcd(0, 0) = 0, lcm(x, 0) = 0.
ARDECK_API Integer integerGcd(const Integer& a, const Integer& b);
ARDECK_API Integer integerLcm(const Integer& a, const Integer& b);
// a*x + b*y = g, g >= 0.
//
//   integerGcde(0, -5) -> (5, 0, -1)     integerGcde(6, -6) -> (6, 0, -1)
ARDECK_API IntegerGcde integerGcdeHash(const Integer& a, const Integer& b);
inline std::tuple<Integer, Integer, Integer> integerGcde(const Integer& a, const Integer& b) {
  IntegerGcde r = integerGcdeHash(a, b);
  return {std::move(r.g), std::move(r.x), std::move(r.y)};
}
// b^e mod m; nothing for m = 0 or when a negative e needs a missing inverse.
//
//   integerPowMod(0, -1, 7) -> 0     integerPowMod(3, -1, 7) -> 5
//   integerPowMod(2, -1, 4) -> nothing
[[nodiscard]] ARDECK_API std::optional<Natural> integerPowMod(const Integer& b, const Integer& e, const Natural& m);
// The inverse in [1, m); nothing for x = 0, m < 2 or when none exists.
[[nodiscard]] ARDECK_API std::optional<Natural> integerRecipMod(const Integer& x, const Natural& m);

// ---- Bits, in the infinite two's-complement view ----
//
//   integerAnd(5, -2) -> 4      integerShiftR(-5, 1) -> -3      integerPopCount(-7) -> -3
ARDECK_API Integer integerAnd(const Integer& a, const Integer& b);
ARDECK_API Integer integerOr(const Integer& a, const Integer& b);
ARDECK_API Integer integerXor(const Integer& a, const Integer& b);
// -x - 1.
ARDECK_API Integer integerComplement(const Integer& x);
ARDECK_API Integer integerShiftL(const Integer& x, Word n);
// floor(x / 2^n).
ARDECK_API Integer integerShiftR(const Integer& x, Word n);
ARDECK_API Integer integerBit(Word i);
ARDECK_API Int integerTestBitHash(const Integer& x, Word i) noexcept;
inline bool integerTestBit(const Integer& x, Word i) noexcept { return integerTestBitHash(x, i) != 0; }
// Minus the count of the magnitude's 1 bits for a negative x.
ARDECK_API Int integerPopCount(const Integer& x) noexcept;

// ---- Logarithms, sizes, doubles ----
// 0 for x <= 0.
ARDECK_API Word integerLog2(const Integer& x) noexcept;
// 0 for x < 0 (the base not examined); a base below 2 throws lumo::Overflow.
ARDECK_API Word integerLogBaseWord(Word base, const Integer& x);
// In base |base|.
ARDECK_API Word integerLogBase(const Integer& base, const Integer& x);
[[nodiscard]] ARDECK_API std::optional<Word> integerIsPowerOf2(const Integer& x) noexcept;
// Digits of |x|; 0 for x = 0 (the base not examined).
ARDECK_API Word integerSizeInBase(Word base, const Integer& x);
// x * 2^e: IS values round to nearest; larger values truncate toward zero.
// A small value with no scaling is one conversion, inline.
inline double integerEncodeDouble(const Integer& x, Int e) noexcept {
  if (x.isSmall() && e == 0) return static_cast<double>(x.smallValue());
  return detail::integerEncodeDoubleBig(x, e);
}
ARDECK_API float integerEncodeFloat(const Integer& x, Int e) noexcept;
struct DecodedInteger {
  Integer mantissa;
  Int exponent;
};
// d = mantissa * 2^exponent.
ARDECK_API DecodedInteger integerDecodeDouble(double d);

// ---- Byte images of the magnitude (the sign is never stored) ----
ARDECK_API Word integerToAddr(const Integer& x, void* addr, Int bigEndian) noexcept;
// Throws std::out_of_range, writing nothing, when the image does not fit at the offset.
ARDECK_API Word integerToMutableByteArray(const Integer& x, rt::MutableByteArray& a, Word offset, Int bigEndian);
ARDECK_API Integer integerFromAddr(Word count, const void* addr, Int bigEndian);
ARDECK_API Integer integerFromByteArray(Word count, const rt::ByteArray& a, Word offset, Int bigEndian);

// ---- Operators ----
inline bool operator==(const Integer& x, const Integer& y) noexcept { return integerEq(x, y); }
inline std::strong_ordering operator<=>(const Integer& x, const Integer& y) noexcept {
  return static_cast<int>(integerCompare(x, y)) <=> 0;
}
inline Integer operator+(const Integer& x, const Integer& y) { return integerAdd(x, y); }
inline Integer operator-(const Integer& x, const Integer& y) { return integerSub(x, y); }
inline Integer operator*(const Integer& x, const Integer& y) { return integerMul(x, y); }
// Truncating; div and mod floor.
inline Integer operator/(const Integer& x, const Integer& y) { return integerQuot(x, y); }
inline Integer operator%(const Integer& x, const Integer& y) { return integerRem(x, y); }
inline Integer div(const Integer& x, const Integer& y) { return integerDiv(x, y); }
inline Integer mod(const Integer& x, const Integer& y) { return integerMod(x, y); }
inline Integer operator-(const Integer& x) { return integerNegate(x); }
inline Integer operator~(const Integer& x) { return integerComplement(x); }
inline Integer operator&(const Integer& x, const Integer& y) { return integerAnd(x, y); }
inline Integer operator|(const Integer& x, const Integer& y) { return integerOr(x, y); }
inline Integer operator^(const Integer& x, const Integer& y) { return integerXor(x, y); }
inline Integer operator<<(const Integer& x, Word n) { return integerShiftL(x, n); }
// Floors: -5 >> 1 is -3.
inline Integer operator>>(const Integer& x, Word n) { return integerShiftR(x, n); }
inline Integer& operator+=(Integer& x, const Integer& y) { return x = integerAdd(x, y); }
inline Integer& operator-=(Integer& x, const Integer& y) { return x = integerSub(x, y); }
inline Integer& operator*=(Integer& x, const Integer& y) { return x = integerMul(x, y); }

// Decimal display in the language's syntax: a negative value is put in
// parentheses when the precedence is above 6.
//
//   showsPrec(s, 0, -5)  appends "-5"
//   showsPrec(s, 7, -5)  appends "(-5)"
//   showsPrec(s, 11, 5)  appends "5"
inline void showsPrec(std::string& out, int prec, const Integer& x) {
  if (x.isSmall()) {
    Int v = x.smallValue();
    bool paren = v < 0 && lumo::negativeNeedsParens(prec);
    if (paren) out += '(';
    char buf[24];
    char* e = buf + sizeof buf;
    char* p = e;
    Word m = wordFromAbsInt(v);
    do {
      *--p = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    if (v < 0) *--p = '-';
    out.append(p, e);
    if (paren) out += ')';
    return;
  }
  detail::showsPrecBig(out, prec, x);
}
inline std::string show(const Integer& x) {
  std::string s;
  showsPrec(s, 0, x);
  return s;
}
ARDECK_API std::ostream& operator<<(std::ostream& os, const Integer& x);

}  // namespace ardeck
