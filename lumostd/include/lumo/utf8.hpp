#pragma once
// The one UTF-8 codec: decoding and encoding of single code points, usable at
// compile time, with the caller stating what a malformed sequence becomes.
//
//   lumo::utf8::decodeOne("\xC3\xA9", lumo::utf8::Malformed::Reject)       // {U+00E9, 2}
//   lumo::utf8::decodeOne("\xE2\x82" "a", lumo::utf8::Malformed::Replace)  // {U+FFFD, 2}
//   static_assert(lumo::utf8::isValid("caf\xC3\xA9"));
//
// Well-formed means the shortest form of a scalar value: an overlong form, an
// encoded surrogate (U+D800..U+DFFF), a value above U+10FFFF and a cut-off
// sequence are malformed.  What a malformed start of the input decodes to:
//
//   bytes          Replace           ReplaceEachByte   EscapeBytes             Reject
//   C0 AF          U+FFFD, U+FFFD    U+FFFD, U+FFFD    U+DCC0, U+DCAF          {0, 0}
//   ED A0 80       U+FFFD x3         U+FFFD x3         U+DCED, U+DCA0, U+DC80  {0, 0}
//   E2 82 41       U+FFFD (2), 'A'   U+FFFD x2, 'A'    U+DCE2, U+DC82, 'A'     {0, 0}
//   F4 90 80 80    U+FFFD x4         U+FFFD x4         U+DCF4, U+DC90, ...     {0, 0}
//
// Replace gives one U+FFFD per maximal ill-formed subsequence: the longest
// run of bytes that starts some well-formed sequence (at least one byte), as
// Unicode recommends.  ReplaceEachByte and EscapeBytes take the first byte b
// alone, as U+FFFD or as the escape U+DC00+b (b is always 0x80 or more); with
// the escapes any byte string survives a decode and encode (appendEscaped
// turns the escape back into b).  Reject gives length 0.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lumo {

// The escape code point of an undecodable byte, and back.
inline constexpr char32_t kByteEscapeBase = 0xDC00;
[[nodiscard]] constexpr bool isByteEscape(char32_t c) noexcept { return c >= 0xDC80 && c <= 0xDCFF; }

namespace utf8 {

enum class Malformed : unsigned char {
  Replace,          // U+FFFD for each maximal ill-formed subsequence
  ReplaceEachByte,  // U+FFFD for each byte that starts no well-formed sequence
  EscapeBytes,      // U+DC00+b for each byte b that starts no well-formed sequence
  Reject,           // no code point: length 0
};

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

struct Decoded {
  char32_t codePoint = 0;
  std::size_t length = 0;  // bytes taken; 0 for empty input and for Reject of a malformed start
  friend constexpr bool operator==(const Decoded&, const Decoded&) = default;
};

namespace detail {

// The well-formed sequence at the start of s (length > 0, wellFormed), or the
// length of the maximal ill-formed subsequence there (wellFormed false).
struct Scan {
  char32_t codePoint;
  std::size_t length;
  bool wellFormed;
};

constexpr Scan scan(std::string_view s) noexcept {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need;
  char32_t cp;
  // The range of the second byte rules out overlong forms, surrogates and
  // values above U+10FFFF; the later bytes are any continuation byte.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (i >= s.size()) return {0, i, false};
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return {0, i, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true};
}

}  // namespace detail

// The code point at the start of s and the bytes it takes, under policy.
[[nodiscard]] constexpr Decoded decodeOne(std::string_view s, Malformed policy) noexcept {
  if (s.empty()) return {0, 0};
  const detail::Scan r = detail::scan(s);
  if (r.wellFormed) return {r.codePoint, r.length};
  switch (policy) {
    case Malformed::Replace: return {kReplacement, r.length};
    case Malformed::ReplaceEachByte: return {kReplacement, 1};
    case Malformed::EscapeBytes: return {kByteEscapeBase + static_cast<unsigned char>(s[0]), 1};
    case Malformed::Reject: break;
  }
  return {0, 0};
}

// The whole text is well-formed UTF-8.
[[nodiscard]] constexpr bool isValid(std::string_view s) noexcept {
  while (!s.empty()) {
    const detail::Scan r = detail::scan(s);
    if (!r.wellFormed) return false;
    s.remove_prefix(r.length);
  }
  return true;
}

// Writes the UTF-8 pattern of cp into out (room for 4 bytes) and gives its
// length; a surrogate gets its three-byte pattern, which no decoder accepts.
// Above U+10FFFF nothing is written and the length is 0.
constexpr std::size_t encodeOne(char32_t cp, char* out) noexcept {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  if (cp > kMaxCodePoint) return 0;
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Appends the UTF-8 pattern of cp; false (nothing appended) above U+10FFFF.
constexpr bool append(std::string& out, char32_t cp) {
  char buf[4] = {};
  const std::size_t n = encodeOne(cp, buf);
  out.append(buf, n);
  return n != 0;
}

// As append, except that a byte escape (U+DC80..U+DCFF) becomes its byte:
// the inverse of decoding with EscapeBytes.
constexpr bool appendEscaped(std::string& out, char32_t cp) {
  if (isByteEscape(cp)) {
    out += static_cast<char>(cp - kByteEscapeBase);
    return true;
  }
  return append(out, cp);
}

// Every code point of the text under policy; nullopt when Reject meets a
// malformed sequence.
[[nodiscard]] constexpr std::optional<std::u32string> decodeAll(std::string_view s, Malformed policy) {
  std::u32string out;
  out.reserve(s.size());
  while (!s.empty()) {
    const Decoded d = decodeOne(s, policy);
    if (d.length == 0) return std::nullopt;
    out += d.codePoint;
    s.remove_prefix(d.length);
  }
  return out;
}

}  // namespace utf8
}  // namespace lumo
