#pragma once
// Compile-time support for the validated path literals.
#include <array>
#include <cstddef>
#include <string_view>

#include "locus/detail/utf8.hpp"

namespace locus::detail {

// The text of a string literal as a template argument.
template <std::size_t N>
struct FixedString {
  char data[N];
  constexpr FixedString(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
  }
  constexpr std::string_view view() const { return {data, N - 1}; }
};

// The number of UTF-16 units of well-formed UTF-8 text.
constexpr std::size_t utf16Length(std::string_view s) {
  std::size_t n = 0;
  while (!s.empty()) {
    const Decoded d = decodeUtf8(s);
    if (d.length == 0) return n;
    n += d.codePoint > 0xFFFF ? 2 : 1;
    s.remove_prefix(d.length);
  }
  return n;
}

template <std::size_t Units>
constexpr std::array<char16_t, Units> toUtf16(std::string_view s) {
  std::array<char16_t, Units> out{};
  std::size_t n = 0;
  while (!s.empty() && n < Units) {
    const Decoded d = decodeUtf8(s);
    if (d.length == 0) break;
    if (d.codePoint > 0xFFFF) {
      const char32_t v = d.codePoint - 0x10000;
      out[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(d.codePoint);
    }
    s.remove_prefix(d.length);
  }
  return out;
}

}  // namespace locus::detail
