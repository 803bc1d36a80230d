#pragma once
// Character classes and simple case mappings from the Unicode character
// database (never the C locale), and UTF-8 decoding and encoding that lets
// any byte string survive a round trip.
//
//   lumo::toUpper(U'\u00e9') == U'\u00c9'
//   lumo::isSpace(U'\u00a0')                 // true
//   std::u32string cs = lumo::decodeUtf8("a\xff");   // {U'a', U'\xdcff'}
//   lumo::encodeUtf8(cs) == "a\xff"                  // true
//
// Decoding is strict (lumo/utf8.hpp with Malformed::EscapeBytes): an overlong form, an encoded surrogate, a value above
// U+10FFFF or a cut-off sequence is not a character.  Each byte b that does not
// start a well-formed sequence decodes alone to the escape code point U+DC00+b
// (b is always 0x80 or more), and that code point encodes back to the byte b.
//
//   bytes          decoded
//   61             U+0061
//   C3 A9          U+00E9
//   C0 AF          U+DCC0 U+DCAF       (overlong '/')
//   ED A0 80       U+DCED U+DCA0 U+DC80 (encoded surrogate)
//   E2 82          U+DCE2 U+DC82       (cut off)
//
// Other surrogates (U+D800..U+DC7F, U+DD00..U+DFFF) have no UTF-8 form; they
// are encoded as their three-byte pattern, which decodes as three escapes; a
// value above U+10FFFF cannot be encoded (std::invalid_argument).
#include <cstddef>
#include <string>
#include <string_view>

#include "lumo/export.hpp"
#include "lumo/utf8.hpp"

namespace lumo {

// White space as Lumo's character test sees it: the Latin-1 blanks (tab, line
// feed, vertical tab, form feed, carriage return, space, no-break space) and
// every other space separator (category Zs).
LUMO_API bool isSpace(char32_t c) noexcept;
// An upper-case or title-case letter (categories Lu, Lt).
LUMO_API bool isUpper(char32_t c) noexcept;
// A lower-case letter (category Ll).
LUMO_API bool isLower(char32_t c) noexcept;
// A letter of any category (L*), and a letter or number (L*, N*).
LUMO_API bool isAlpha(char32_t c) noexcept;
LUMO_API bool isAlphaNum(char32_t c) noexcept;
// The simple (one code point to one code point) case mappings; a character
// without a mapping, or a value that is no code point, comes back unchanged.
LUMO_API char32_t toUpper(char32_t c) noexcept;
LUMO_API char32_t toLower(char32_t c) noexcept;

// Decodes the code point at text[pos] and moves pos past it (pos < size).
LUMO_API char32_t decodeUtf8At(std::string_view text, std::size_t& pos) noexcept;
// Appends the UTF-8 form of one code point (a byte escape as its byte).
LUMO_API void appendUtf8(std::string& out, char32_t c);

[[nodiscard]] LUMO_API std::u32string decodeUtf8(std::string_view text);
[[nodiscard]] LUMO_API std::string encodeUtf8(std::u32string_view codePoints);

}  // namespace lumo
