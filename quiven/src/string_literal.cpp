/*
 * Writes text as a quoted literal in pure ASCII. decodeOne takes one code point at a time and
 * moves the index past it, and showStringLiteral picks the escape for it. Two flags remember how
 * the last escape ended, because the next character could otherwise be read as part of it.
 */
#include "string_literal.hpp"

#include <cstdint>

namespace quiven::detail {
namespace {

// Indexed by the code point itself, 0 to 31; the backslash is added by the caller.
constexpr const char* asciiNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",  "t",  "n",
    "v",   "f",   "r",   "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Decodes one code point at s[i], advancing i; invalid bytes give 0xDC00 + byte.
std::uint32_t decodeOne(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  int len = 0;
  // min is the smallest code point that needs this length; it exposes overlong forms such as C0
  // 80, which decodes to 0.
  std::uint32_t cp = 0, min = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  }
  // A stray continuation byte or a sequence cut off by the end uses up one byte only, so decoding
  // resumes at the very next one. A lone C3 gives 0xDC00 + 0xC3, shown as \56515.
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xDC00 + b0;
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xDC00 + b0;
    }
    // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 41 = 233.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xDC00 + b0;
  }
  i += len;
  return cp;
}

}  // namespace

std::string showStringLiteral(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  bool numericPending = false;  // the last thing written was a numeric escape
  bool soPending = false;       // the last thing written was \SO
  for (std::size_t i = 0; i < s.size();) {
    const std::uint32_t c = decodeOne(s, i);
    // The empty escape \& ends the number: code point 233 followed by "1" is written \233\&1, as
    // \2331 would be another character.
    if (numericPending && c >= '0' && c <= '9') out += "\\&";
    // Without the break, \SO followed by H would read as \SOH, which is code point 1.
    if (soPending && c == 'H') out += "\\&";
    numericPending = soPending = false;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      out += '\\';
      out += asciiNames[c];
      soPending = (c == 0x0E);
    } else if (c == 0x7F) {
      out += "\\DEL";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += '\\';
      out += std::to_string(c);
      numericPending = true;
    }
  }
  out += '"';
  return out;
}

}  // namespace quiven::detail
