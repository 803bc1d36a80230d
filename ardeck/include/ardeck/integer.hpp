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
#include <string>

#include "ardeck/export.hpp"
#include "ardeck/primitives.hpp"
#include "ardeck/word_array.hpp"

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

// The normalised Integer of an unsigned word: IS below 2^63, else IP [w].
ARDECK_API Integer integerFromWord64(Word w);
// IS i.
inline Integer integerFromInt64(Int i) noexcept { return Integer::IS(i); }

namespace detail {
ARDECK_API Int integerCompareBig(const Integer& x, const Integer& y) noexcept;
ARDECK_API void showsPrecBig(std::string& out, int prec, const Integer& x);
}  // namespace detail

inline Ordering integerCompare(const Integer& x, const Integer& y) noexcept {
  if (x.isSmall() && y.isSmall()) return orderingFromInt(cmpI(x.smallValue(), y.smallValue()));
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

inline bool operator==(const Integer& x, const Integer& y) noexcept { return integerEq(x, y); }
inline std::strong_ordering operator<=>(const Integer& x, const Integer& y) noexcept {
  return static_cast<int>(integerCompare(x, y)) <=> 0;
}

// Decimal display in the language's syntax: a negative value is put in
// parentheses when the precedence is above 6.
//
//   showsPrec(s, 0, -5)  appends "-5"
//   showsPrec(s, 7, -5)  appends "(-5)"
//   showsPrec(s, 11, 5)  appends "5"
inline void showsPrec(std::string& out, int prec, const Integer& x) {
  if (x.isSmall()) {
    Int v = x.smallValue();
    bool paren = v < 0 && prec > 6;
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
