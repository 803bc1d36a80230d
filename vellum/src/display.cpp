/*
 * Writes strings, characters and integers as the language's literals, in ASCII alone. A string is
 * decoded from UTF-8 one code point at a time and escaped as it goes, with state kept only to part
 * an escape from the character after it. ASCII characters reuse the string path.
 */
#include "display.hpp"

#include <cstdint>

namespace vellum::detail {

namespace {

// Names of the control characters below 32, as string literals write them.
constexpr const char* controlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",  "b",  "t",  "n",   "v",  "f",  "r",  "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

// Needs i below s.size() and moves it past what was read. A bad lead byte, a cut-off sequence or a
// wrong continuation byte gives U+FFFD and skips one byte only, so the bytes after it are decoded
// afresh.
std::uint32_t decode(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  if (b0 >= 0x80 && (b0 < 0xC2 || b0 > 0xF4 || i + len > s.size())) {
    ++i;
    return 0xFFFD;
  }
  std::uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

std::string showStringLiteral(std::string_view s) {
  std::string out = "\"";
  // After a numeric escape a digit must be separated by "\&"; after "\SO" an "H".
  bool numeric = false, so = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::uint32_t c = decode(s, i);
    // U+00E9 followed by 1 becomes \233\&1, since \2331 would read as one number; \SO before H
    // would read as \SOH.
    if ((numeric && c >= '0' && c <= '9') || (so && c == 'H')) out += "\\&";
    numeric = so = false;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 32) {
      out += '\\';
      out += controlNames[c];
      so = c == 14;
    } else if (c == 127) {
      out += "\\DEL";
    } else if (c > 127) {
      out += '\\';
      out += std::to_string(c);
      numeric = true;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

}  // namespace vellum::detail

#include "vellum/block_table.hpp"

namespace vellum::detail {

std::string showCell(std::string_view s) { return showStringLiteral(s); }

// The single quote needs an escape here and the double quote none, the reverse of a string
// literal, so both are settled first.
std::string showCell(char32_t c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string utf8;
  if (c < 0x80) {
    utf8 += static_cast<char>(c);
  } else {
    // Any non-ASCII character shows as a numeric escape; the bytes only carry it.
    return "'\\" + std::to_string(static_cast<std::uint32_t>(c)) + "'";
  }
  std::string lit = showStringLiteral(utf8);
  return "'" + lit.substr(1, lit.size() - 2) + "'";
}

std::string showCell(std::int64_t n) { return std::to_string(n); }

}  // namespace vellum::detail
