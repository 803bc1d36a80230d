#pragma once
// Strict UTF-8 decoding and encoding of one code point, usable at compile time.
//
//   decodeUtf8("\xC3\xA9")          -> {U+00E9, 2}
//   decodeUtf8("\xC0\xAF")          -> {0, 0}   overlong
//   decodeUtf8("\xED\xA0\x80")      -> {0, 0}   surrogate
//   decodeUtf8("\xE2\x82")          -> {0, 0}   truncated
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace locus::detail {

struct Decoded {
  char32_t codePoint;
  std::size_t length;  // 0 when the bytes at the start are not well-formed UTF-8
};

constexpr Decoded decodeUtf8(std::string_view s) noexcept {
  if (s.empty()) return {0, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t n;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (s.size() < n) return {0, 0};
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, n};
}

constexpr bool isValidUtf8(std::string_view s) noexcept {
  while (!s.empty()) {
    const auto d = decodeUtf8(s);
    if (d.length == 0) return false;
    s.remove_prefix(d.length);
  }
  return true;
}

// Writes the UTF-8 form of cp (a scalar value) into out, returns its length.
constexpr std::size_t encodeUtf8(char32_t cp, char* out) noexcept {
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
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace locus::detail
