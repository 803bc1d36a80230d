// The lexemes of the language's reading, as the record readers need them.
#include <cstdint>
#include <string>
#include <string_view>

#include "quiven/record.hpp"
#include "string_literal.hpp"

namespace quiven {
namespace {

constexpr std::string_view asciiNames[] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};

// The length of the UTF-8 sequence at s[i] and its code point; a byte that
// starts no valid sequence is a sequence of one with code point 0xDC00 + byte.
std::uint32_t decodeAt(std::string_view s, std::size_t i, std::size_t& len) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  int n = 0;
  std::uint32_t cp = 0, min = 0;
  if ((b0 & 0xE0) == 0xC0) n = 2, cp = b0 & 0x1F, min = 0x80;
  else if ((b0 & 0xF0) == 0xE0) n = 3, cp = b0 & 0x0F, min = 0x800;
  else if ((b0 & 0xF8) == 0xF0) n = 4, cp = b0 & 0x07, min = 0x10000;
  if (n == 0 || i + n > s.size()) return 0xDC00 + b0;
  for (int k = 1; k < n; ++k) {
    const unsigned char b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0xDC00 + b0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xDC00 + b0;
  len = n;
  return cp;
}

// The standard reader's white space: ASCII blanks and controls \t..\r, and
// the Unicode space separators.
bool isSpaceCodePoint(std::uint32_t c) {
  return c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9') || c == '\''; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSymbolChar(char c) {
  return std::string_view("!#$%&*+./<=>?@\\^|-~:").find(c) != std::string_view::npos;
}
bool isPunct(char c) { return std::string_view("()[]{},;`").find(c) != std::string_view::npos; }

// Appends code point c as UTF-8; the stand-ins 0xDC80..0xDCFF of undecodable
// bytes become those bytes again.  False for a code point no string holds.
bool appendCodePoint(std::string& out, std::uint32_t c) {
  if (c >= 0xDC80 && c <= 0xDCFF) {
    out += static_cast<char>(c - 0xDC00);
    return true;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return true;
}

// Reads digits of the base at s[i..]; false when there is none or the value
// leaves the code-point range.
bool readNumber(std::string_view s, std::size_t& i, int base, std::uint32_t& value) {
  auto digit = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
  };
  std::size_t start = i;
  std::uint64_t v = 0;
  while (i < s.size() && digit(s[i]) < base) {
    v = v * base + digit(s[i]);
    if (v > 0x10FFFF) return false;
    ++i;
  }
  value = static_cast<std::uint32_t>(v);
  return i > start;
}

// One escape after the backslash at s[i-1]; appends its character (none for
// "\&" and gaps).  False on a malformed escape.
bool readEscape(std::string_view s, std::size_t& i, std::string& out) {
  if (i >= s.size()) return false;
  const char c = s[i];
  switch (c) {
    case 'a': ++i; out += '\a'; return true;
    case 'b': ++i; out += '\b'; return true;
    case 'f': ++i; out += '\f'; return true;
    case 'n': ++i; out += '\n'; return true;
    case 'r': ++i; out += '\r'; return true;
    case 't': ++i; out += '\t'; return true;
    case 'v': ++i; out += '\v'; return true;
    case '\\': ++i; out += '\\'; return true;
    case '"': ++i; out += '"'; return true;
    case '\'': ++i; out += '\''; return true;
    case '&': ++i; return true;
    default: break;
  }
  std::uint32_t v = 0;
  if (isDigit(c)) return readNumber(s, i, 10, v) && appendCodePoint(out, v);
  if (c == 'x') return readNumber(s, ++i, 16, v) && appendCodePoint(out, v);
  if (c == 'o') return readNumber(s, ++i, 8, v) && appendCodePoint(out, v);
  if (c == '^') {
    if (i + 1 >= s.size()) return false;
    const char k = s[i + 1];
    if (k < '@' || k > '_') return false;
    i += 2;
    out += static_cast<char>(k - '@');
    return true;
  }
  // A gap: white space between two backslashes is dropped.
  std::size_t len = 0;
  if (isSpaceCodePoint(decodeAt(s, i, len))) {
    while (i < s.size() && isSpaceCodePoint(decodeAt(s, i, len))) i += len;
    if (i >= s.size() || s[i] != '\\') return false;
    ++i;
    return true;
  }
  // The longest mnemonic that matches ("SOH" before "SO").
  std::size_t best = 0, bestLen = 0;
  for (std::size_t k = 0; k < std::size(asciiNames); ++k) {
    const std::string_view name = asciiNames[k];
    if (name.size() > bestLen && s.substr(i, name.size()) == name) best = k, bestLen = name.size();
  }
  if (bestLen == 0) {
    if (s.substr(i, 3) == "DEL") {
      i += 3;
      out += '\x7F';
      return true;
    }
    return false;
  }
  i += bestLen;
  out += static_cast<char>(best == 32 ? ' ' : best);
  return true;
}

}  // namespace

namespace detail {
void appendStringLiteral(std::string& out, std::string_view s) { out += showStringLiteral(s); }
}  // namespace detail

void Lexer::skipSpace() {
  std::size_t len = 0;
  while (pos_ < text_.size() && isSpaceCodePoint(decodeAt(text_, pos_, len))) pos_ += len;
}

bool Lexer::atEnd() {
  skipSpace();
  return pos_ == text_.size();
}

Lexer::Token Lexer::next() {
  skipSpace();
  Token t;
  if (pos_ >= text_.size()) return t;
  const std::string_view s = text_;
  const std::size_t start = pos_;
  const char c = s[pos_];
  if (isIdentStart(c)) {
    while (pos_ < s.size() && isIdentChar(s[pos_])) ++pos_;
    t.kind = Kind::Ident;
    t.text.assign(s.substr(start, pos_ - start));
  } else if (isPunct(c)) {
    ++pos_;
    t.kind = Kind::Punct;
    t.text.assign(1, c);
  } else if (isSymbolChar(c)) {
    while (pos_ < s.size() && isSymbolChar(s[pos_])) ++pos_;
    t.kind = Kind::Symbol;
    t.text.assign(s.substr(start, pos_ - start));
  } else if (c == '"') {
    ++pos_;
    std::string value;
    for (;;) {
      if (pos_ >= s.size() || s[pos_] == '\n') {
        t.kind = Kind::Other;
        return t;
      }
      const char k = s[pos_];
      if (k == '"') {
        ++pos_;
        break;
      }
      if (k == '\\') {
        ++pos_;
        if (!readEscape(s, pos_, value)) {
          t.kind = Kind::Other;
          return t;
        }
        continue;
      }
      value += k;
      ++pos_;
    }
    t.kind = Kind::String;
    t.text = std::move(value);
  } else {
    // Numbers, character literals and anything else: one lexeme of its own
    // kind, so that no reader accepts it.
    std::size_t len = 0;
    decodeAt(s, pos_, len);
    pos_ += len;
    while (pos_ < s.size() && isDigit(s[pos_])) ++pos_;
    t.kind = Kind::Other;
    t.text.assign(s.substr(start, pos_ - start));
  }
  return t;
}

}  // namespace quiven
