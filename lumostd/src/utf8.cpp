/*
 * Converts between UTF-8 bytes and code points; malformed input becomes escape code points, while
 * encoding throws on a value it cannot write.
 */
#include <stdexcept>

#include "lumo/unicode.hpp"

namespace lumo {

// pos must not exceed text.size(): substr would throw inside this noexcept function and end the
// program.
char32_t decodeUtf8At(std::string_view text, std::size_t& pos) noexcept {
  const utf8::Decoded d = utf8::decodeOne(text.substr(pos), utf8::Malformed::EscapeBytes);
  pos += d.length;
  return d.codePoint;
}

void appendUtf8(std::string& out, char32_t c) {
  if (!utf8::appendEscaped(out, c))
    throw std::invalid_argument("encodeUtf8: not a code point: " + std::to_string(c));
}

std::u32string decodeUtf8(std::string_view text) {
  // EscapeBytes decodes every input.
  return *utf8::decodeAll(text, utf8::Malformed::EscapeBytes);
}

std::string encodeUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t c : codePoints) appendUtf8(out, c);
  return out;
}

}  // namespace lumo
