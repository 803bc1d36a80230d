#pragma once
// Case folding as the Windows rules use it: every character through its simple
// lower-case mapping, one code point to one code point, no locale.
//
//   element   how a character is folded
//   char      UTF-8 is decoded, mapped and re-encoded; ill-formed bytes stay
//   char16_t  each unit on its own, taken as a code point, cut to 16 bits
//   char32_t  each code point
//
// So over 16-bit units a surrogate pair is never folded, and over UTF-8 a
// character may change its byte length ("\u023A" is 2 bytes, its lower case 3).
#include <string_view>

#include "locus/detail/utf8.hpp"
#include "locus/export.hpp"

namespace locus::detail {

// The simple lower-case mapping of one code point (itself when it has none).
LOCUS_API char32_t simpleLowerCase(char32_t c) noexcept;

inline char32_t lowerOf(char32_t c) noexcept {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  return simpleLowerCase(c);
}

template <class Ch>
struct CaseFold;

template <>
struct CaseFold<char> {
  // Appends the folded form of s to out (anything with push_back and append).
  template <class Out>
  static void lowerInto(std::string_view s, Out& out) {
    while (!s.empty()) {
      // Runs of ASCII go through a small buffer rather than one by one.
      char run[64];
      std::size_t n = 0;
      while (n < s.size() && n < sizeof run && static_cast<unsigned char>(s[n]) < 0x80) {
        const char c = s[n];
        run[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
      }
      if (n != 0) {
        out.append(std::string_view(run, n));
        s.remove_prefix(n);
        continue;
      }
      const Decoded d = decodeUtf8(s);
      if (d.length == 0) {
        out.push_back(s[0]);
        s.remove_prefix(1);
        continue;
      }
      char buf[4];
      out.append(std::string_view(buf, encodeUtf8(lowerOf(d.codePoint), buf)));
      s.remove_prefix(d.length);
    }
  }
};

template <>
struct CaseFold<char16_t> {
  template <class Out>
  static void lowerInto(std::u16string_view s, Out& out) {
    for (char16_t u : s) out.push_back(static_cast<char16_t>(lowerOf(u) & 0xFFFF));
  }
};

template <>
struct CaseFold<char32_t> {
  template <class Out>
  static void lowerInto(std::u32string_view s, Out& out) {
    for (char32_t c : s) {
      out.push_back((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? c : lowerOf(c));
    }
  }
};

}  // namespace locus::detail
