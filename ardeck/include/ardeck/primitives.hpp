#pragma once
// Operations on single machine words: comparisons, carries, two-word division,
// logarithms, byte and bit reversal, byte images of a word in memory and in
// byte arrays, the arithmetic-exception raisers and the double encoders.
//
//   ardeck::Word hiLo = ardeck::plusWord12(1, 0, ~0ull).high;   // 1 (carry)
//   ardeck::wordLogBase(10, 999);                               // 2
//   unsigned char buf[8];
//   ardeck::wordToAddrBE(0x0102, buf);                          // writes 01 02, gives 2
//
// Every rule that C++ leaves undefined is defined here:
//
//   shiftRW(x, n >= 64)      -> 0
//   wordLog2(0)              -> 2^64 - 1
//   wordFromAbsInt(INT64_MIN) -> 2^63
//   absI(INT64_MIN)          -> INT64_MIN
//   bitW(i), testBitW(x, i)  -> i taken modulo 64
//   wordSizeInBase(b, 0)     -> 0 for every b (b not examined)
//   wordLogBase(b < 2, x)    -> throws lumo::Overflow
//
// Flags (the yes-or-no results) are Ints, 0 or 1.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "ardeck/export.hpp"
#include "runtime/byte_array.hpp"
#include "runtime/runtime.hpp"

namespace ardeck {

using Word = std::uint64_t;
using Int = std::int64_t;

// The result of a three-way comparison.
enum class Ordering : std::int8_t { LT = -1, EQ = 0, GT = 1 };

inline constexpr Ordering orderingFromInt(Int c) noexcept {
  return c < 0 ? Ordering::LT : c > 0 ? Ordering::GT : Ordering::EQ;
}

// ---- Flags ----
inline constexpr Int flagAnd(Int a, Int b) noexcept { return a & b; }
inline constexpr Int flagOr(Int a, Int b) noexcept { return a | b; }
inline constexpr Int notB(Int x) noexcept { return x ^ 1; }

// ---- Ints ----
inline constexpr Int absI(Int x) noexcept {
  return static_cast<Int>(x < 0 ? Word{0} - static_cast<Word>(x) : static_cast<Word>(x));
}
inline constexpr Int sgnI(Int x) noexcept { return (x > 0) - (x < 0); }
inline constexpr Int cmpI(Int a, Int b) noexcept { return (a > b) - (a < b); }
inline constexpr Int minI(Int a, Int b) noexcept { return a < b ? a : b; }
inline constexpr Int maxI(Int a, Int b) noexcept { return a > b ? a : b; }
inline constexpr Int popCntI(Int x) noexcept { return std::popcount(static_cast<Word>(x)); }
inline constexpr Int testBitI(Int x, Word i) noexcept {
  return static_cast<Int>((static_cast<Word>(x) >> (i & 63)) & 1);
}

// ---- Words ----
inline constexpr Ordering cmpW(Word a, Word b) noexcept {
  return a < b ? Ordering::LT : a > b ? Ordering::GT : Ordering::EQ;
}
inline constexpr Word minW(Word a, Word b) noexcept { return a < b ? a : b; }
inline constexpr Word maxW(Word a, Word b) noexcept { return a > b ? a : b; }
inline constexpr Word andNot(Word a, Word b) noexcept { return a & ~b; }
inline constexpr Word wordFromAbsInt(Int x) noexcept {
  return x < 0 ? Word{0} - static_cast<Word>(x) : static_cast<Word>(x);
}
inline constexpr Word bitW(Word i) noexcept { return Word{1} << (i & 63); }
inline constexpr Int testBitW(Word x, Word i) noexcept { return static_cast<Int>((x >> (i & 63)) & 1); }
inline constexpr Word shiftRW(Word x, Word n) noexcept { return n >= 64 ? 0 : x >> n; }

struct WordPair {
  Word high;
  Word low;
  friend bool operator==(const WordPair&, const WordPair&) = default;
};
struct CarriesLow {
  Word carries;
  Word low;
  friend bool operator==(const CarriesLow&, const CarriesLow&) = default;
};
struct QuotRemWord3 {
  Word quotHigh;
  Word quotLow;
  Word rem;
  friend bool operator==(const QuotRemWord3&, const QuotRemWord3&) = default;
};

// (b + carry of a + c, a + c).
inline constexpr WordPair plusWord12(Word a, Word b, Word c) noexcept {
  Word low = a + c;
  return {b + (low < a), low};
}
// (number of carries, a + b + c).
inline constexpr CarriesLow plusWord3(Word a, Word b, Word c) noexcept {
  Word s = a + b;
  Word c1 = s < a;
  Word low = s + c;
  return {c1 + (low < s), low};
}
// The two-word number h:l divided by d (d != 0).
inline QuotRemWord3 quotRemWord3(Word h, Word l, Word d) noexcept {
  Word qh = h / d;
  unsigned __int128 n = (static_cast<unsigned __int128>(h % d) << 64) | l;
  return {qh, static_cast<Word>(n / d), static_cast<Word>(n % d)};
}

inline constexpr Word wordLog2(Word x) noexcept { return Word{63} - static_cast<Word>(std::countl_zero(x)); }
// The index of the one set bit, or nothing when x is not a power of two.
[[nodiscard]] inline constexpr std::optional<Word> wordIsPowerOf2(Word x) noexcept {
  if (std::popcount(x) != 1) return std::nullopt;
  return static_cast<Word>(std::countr_zero(x));
}
inline constexpr Word wordReverseBytes(Word x) noexcept { return __builtin_bswap64(x); }
inline constexpr Word wordReverseBits(Word x) noexcept {
  x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
  x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
  x = ((x >> 4) & 0x0f0f0f0f0f0f0f0full) | ((x & 0x0f0f0f0f0f0f0f0full) << 4);
  return __builtin_bswap64(x);
}
inline constexpr Word wordReverseBits32(Word x) noexcept {
  Word r = wordReverseBits(x);
  return (r >> 32) | (r << 32);
}

namespace detail {
// The square recursion of the word logarithm: (floor log_b x, remainder).
inline constexpr WordPair wordLogBaseGo(Word x, Word b) noexcept {
  if (x < b) return {0, x};
  unsigned __int128 sq = static_cast<unsigned __int128>(b) * b;
  if (sq >> 64) return {1, x / b};
  WordPair qr = wordLogBaseGo(x, static_cast<Word>(sq));
  if (qr.low < b) return {2 * qr.high, qr.low};
  return {2 * qr.high + 1, qr.low / b};
}
}  // namespace detail

// Floor of log_base x.  Base 2 is wordLog2 (so x = 0 gives 2^64 - 1 there);
// for bases from 3 up, x = 0 gives 0.  A base below 2 throws lumo::Overflow.
inline Word wordLogBase(Word base, Word x) {
  if (base < 2) rt::raiseOverflow();
  if (base == 2) return wordLog2(x);
  return detail::wordLogBaseGo(x, base).high;
}
inline Word wordSizeInBase(Word base, Word x) { return x == 0 ? 0 : wordLogBase(base, x) + 1; }

inline double intEncodeDouble(Int m, Int e) noexcept { return rt::encodeDoubleFromInt(m, e); }
inline double wordEncodeDouble(Word m, Int e) noexcept { return rt::encodeDoubleFromWord(m, e); }

// ---- Byte images of one word ----
// The byte-array forms read and write only inside the array: a count of bytes
// at an offset that does not fit throws std::out_of_range, before any byte is
// read or written (the address forms cannot know their bounds and do not check).
//
//   wordFromByteArrayLE(8, 12-byte array, 4)   -> the word of bytes 4..11
//   wordFromByteArrayLE(8, 12-byte array, 5)   -> throws std::out_of_range
//   wordToMutableByteArrayBE(0x0102, m, size(m) - 2) -> writes 01 02, gives 2
namespace detail {
[[noreturn]] ARDECK_API void throwByteRange(std::size_t size, Word offset, Word count);
inline void checkByteRange(std::size_t size, Word offset, Word count) {
  if (offset > size || count > size - offset) throwByteRange(size, offset, count);
}
}  // namespace detail

// The fewest bytes of x: none for 0, else 8 - floor(clz(x) / 8).
inline constexpr Word wordByteCount(Word x) noexcept {
  return x == 0 ? 0 : 8 - static_cast<Word>(std::countl_zero(x)) / 8;
}

inline Word wordToAddrLE(Word x, void* addr) noexcept {
  auto* p = static_cast<unsigned char*>(addr);
  Word n = 0;
  for (; x != 0; x >>= 8) p[n++] = static_cast<unsigned char>(x);
  return n;
}
inline Word wordToAddrBE(Word x, void* addr) noexcept {
  auto* p = static_cast<unsigned char*>(addr);
  Word n = wordByteCount(x);
  for (Word i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(x >> (8 * (n - 1 - i)));
  return n;
}
inline Word wordToAddr(Word x, void* addr, Int bigEndian) noexcept {
  return bigEndian != 0 ? wordToAddrBE(x, addr) : wordToAddrLE(x, addr);
}
inline Word wordToMutableByteArrayLE(Word x, rt::MutableByteArray& a, Word offset) {
  detail::checkByteRange(a.size(), offset, wordByteCount(x));
  return wordToAddrLE(x, a.data() + offset);
}
inline Word wordToMutableByteArrayBE(Word x, rt::MutableByteArray& a, Word offset) {
  detail::checkByteRange(a.size(), offset, wordByteCount(x));
  return wordToAddrBE(x, a.data() + offset);
}
inline Word wordToMutableByteArray(Word x, rt::MutableByteArray& a, Word offset, Int bigEndian) {
  detail::checkByteRange(a.size(), offset, wordByteCount(x));
  return wordToAddr(x, a.data() + offset, bigEndian);
}

inline void wordWriteAddrLE(Word x, void* addr) noexcept { std::memcpy(addr, &x, 8); }
inline void wordWriteAddrBE(Word x, void* addr) noexcept {
  Word s = __builtin_bswap64(x);
  std::memcpy(addr, &s, 8);
}
inline void wordWriteMutableByteArrayLE(Word x, rt::MutableByteArray& a, Word offset) {
  detail::checkByteRange(a.size(), offset, 8);
  wordWriteAddrLE(x, a.data() + offset);
}
inline void wordWriteMutableByteArrayBE(Word x, rt::MutableByteArray& a, Word offset) {
  detail::checkByteRange(a.size(), offset, 8);
  wordWriteAddrBE(x, a.data() + offset);
}

// The word whose n-byte image (0 <= n <= 8) lies at addr.
inline Word wordFromAddrLE(Word n, const void* addr) noexcept {
  const auto* p = static_cast<const unsigned char*>(addr);
  if (n == 8) {
    Word w;
    std::memcpy(&w, p, 8);
    return w;
  }
  Word w = 0;
  for (Word i = n; i-- > 0;) w = (w << 8) | p[i];
  return w;
}
inline Word wordFromAddrBE(Word n, const void* addr) noexcept {
  const auto* p = static_cast<const unsigned char*>(addr);
  if (n == 8) {
    Word w;
    std::memcpy(&w, p, 8);
    return __builtin_bswap64(w);
  }
  Word w = 0;
  for (Word i = 0; i < n; ++i) w = (w << 8) | p[i];
  return w;
}
inline Word wordFromAddr(Word n, const void* addr, Int bigEndian) noexcept {
  return bigEndian != 0 ? wordFromAddrBE(n, addr) : wordFromAddrLE(n, addr);
}
inline Word wordFromByteArrayLE(Word n, const rt::ByteArray& a, Word offset) {
  detail::checkByteRange(a.size(), offset, n);
  return wordFromAddrLE(n, a.data() + offset);
}
inline Word wordFromByteArrayBE(Word n, const rt::ByteArray& a, Word offset) {
  detail::checkByteRange(a.size(), offset, n);
  return wordFromAddrBE(n, a.data() + offset);
}
inline Word wordFromByteArray(Word n, const rt::ByteArray& a, Word offset, Int bigEndian) {
  detail::checkByteRange(a.size(), offset, n);
  return wordFromAddr(n, a.data() + offset, bigEndian);
}

// ---- Raisers ----
// Each throws the named lumo::ArithException where a value is expected.
[[noreturn]] inline Word raiseDivZero_Word() { rt::raiseDivZero(); }
[[noreturn]] inline Word raiseUnderflow_Word() { rt::raiseUnderflow(); }
[[noreturn]] inline Word unexpectedValue_Word() { rt::raiseOverflow(); }
[[noreturn]] inline Int unexpectedValue_Int() { rt::raiseOverflow(); }
// The constant whose every use throws lumo::Overflow.
template <class T = Word>
[[noreturn]] T unexpectedValue() {
  rt::raiseOverflow();
}

}  // namespace ardeck
