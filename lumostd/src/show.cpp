#include "lumo/show.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "ascii_names.hpp"
#include "lumo/precedence.hpp"
#include "lumo/unicode.hpp"

namespace lumo {

namespace {

void appendDecimal(std::string& out, unsigned long long v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

// One character of a literal, escaped; `next` is the character after it (or
// 0 at the end), which decides whether an empty escape \& must separate them.
void appendLitChar(std::string& out, char32_t c, char32_t next) {
  if (c >= 0x7F) {
    if (c == 0x7F) {
      out += "\\DEL";
      return;
    }
    out += '\\';
    appendDecimal(out, c);
    if (next >= U'0' && next <= U'9') out += "\\&";
    return;
  }
  if (c >= 0x20) {
    if (c == U'\\')
      out += "\\\\";
    else
      out += static_cast<char>(c);
    return;
  }
  switch (c) {
    case U'\a': out += "\\a"; return;
    case U'\b': out += "\\b"; return;
    case U'\f': out += "\\f"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    case U'\v': out += "\\v"; return;
    case 0x0E:
      out += "\\SO";
      if (next == U'H') out += "\\&";
      return;
    default:
      out += '\\';
      out += detail::kAsciiNames[c];
  }
}

// Appends the shortest-digit form of a finite, non-negative x.
template <class F>
void appendFloatDigits(std::string& out, F x) {
  if (x == 0) {
    out += "0.0";
    return;
  }
  // Scientific form gives the shortest digits that read back: "d.ddde+XX".
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t ePos = s.find('e');
  char digits[40];
  std::size_t n = 0;
  for (std::size_t i = 0; i < ePos; ++i)
    if (s[i] != '.') digits[n++] = s[i];
  while (n > 1 && digits[n - 1] == '0') --n;
  int exp10 = 0;
  std::from_chars(s.data() + ePos + 1 + (s[ePos + 1] == '+'), s.data() + s.size(), exp10);
  // x = 0.d1d2...dn * 10^e
  int e = exp10 + 1;
  if (e >= 0 && e <= 7) {
    if (e == 0) {
      out += "0.";
      out.append(digits, n);
      return;
    }
    auto ue = static_cast<std::size_t>(e);
    if (n <= ue) {
      out.append(digits, n);
      out.append(ue - n, '0');
      out += ".0";
    } else {
      out.append(digits, ue);
      out += '.';
      out.append(digits + ue, n - ue);
    }
    return;
  }
  out += digits[0];
  out += '.';
  if (n > 1)
    out.append(digits + 1, n - 1);
  else
    out += '0';
  out += 'e';
  char ebuf[8];
  auto eres = std::to_chars(ebuf, ebuf + sizeof ebuf, e - 1);
  out.append(ebuf, eres.ptr);
}

template <class F>
void showFloat(std::string& out, int prec, F x) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  bool negative = std::signbit(x);
  bool paren = negative && negativeNeedsParens(prec);
  if (paren) out += '(';
  if (negative) out += '-';
  if (std::isinf(x))
    out += "Infinity";
  else
    appendFloatDigits(out, std::fabs(x));
  if (paren) out += ')';
}

// A string keeps a surrogate that it was given as a code point (from "\55296")
// in the three-byte pattern that appendUtf8 writes for it, which UTF-8 proper
// rejects.  Shown as the one code point, it reads back to the same bytes.  The
// byte escapes U+DC80..U+DCFF are left out: each of those encodes as its one
// byte, so the three bytes stay three escapes.  pos is just past the 0xED.
char32_t encodedSurrogateAt(std::string_view utf8, std::size_t& pos, char32_t escape) {
  if (utf8.size() - pos < 2) return escape;
  auto b1 = static_cast<unsigned char>(utf8[pos]), b2 = static_cast<unsigned char>(utf8[pos + 1]);
  if (b1 < 0xA0 || b1 > 0xBF || b2 < 0x80 || b2 > 0xBF) return escape;
  const char32_t c = 0xD000 | static_cast<char32_t>((b1 & 0x3F) << 6) | (b2 & 0x3F);
  if (isByteEscape(c)) return escape;
  pos += 2;
  return c;
}

}  // namespace

void showStringLiteral(std::string& out, std::string_view utf8) {
  out.reserve(out.size() + utf8.size() + 2);
  out += '"';
  std::size_t pos = 0;
  // Plain ASCII runs go in one append; only what needs escaping is decoded.
  while (pos < utf8.size()) {
    std::size_t run = pos;
    while (run < utf8.size()) {
      auto b = static_cast<unsigned char>(utf8[run]);
      if (b < 0x20 || b >= 0x7F || b == '"' || b == '\\') break;
      ++run;
    }
    out.append(utf8.data() + pos, run - pos);
    pos = run;
    if (pos == utf8.size()) break;
    char32_t c = decodeUtf8At(utf8, pos);
    if (c == kByteEscapeBase + 0xED) c = encodedSurrogateAt(utf8, pos, c);
    if (c == U'"') {
      out += "\\\"";
      continue;
    }
    char32_t next = 0;
    if (pos < utf8.size()) {
      auto b = static_cast<unsigned char>(utf8[pos]);
      // Only a digit or an H after the current character matters.
      next = b < 0x80 ? b : 0;
    }
    appendLitChar(out, c, next);
  }
  out += '"';
}

void showStringLiteral(std::string& out, std::u32string_view codePoints) {
  out.reserve(out.size() + codePoints.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < codePoints.size(); ++i) {
    char32_t c = codePoints[i];
    if (c == U'"') {
      out += "\\\"";
      continue;
    }
    appendLitChar(out, c, i + 1 < codePoints.size() ? codePoints[i + 1] : 0);
  }
  out += '"';
}

void showCharLiteral(std::string& out, char32_t c) {
  out += '\'';
  if (c == U'\'')
    out += "\\'";
  else
    appendLitChar(out, c, 0);
  out += '\'';
}

void showsPrec(std::string& out, int, bool v) { out += v ? "True" : "False"; }
void showsPrec(std::string& out, int, char32_t c) { showCharLiteral(out, c); }
void showsPrec(std::string& out, int prec, double v) { showFloat(out, prec, v); }
void showsPrec(std::string& out, int prec, float v) { showFloat(out, prec, v); }

void showsPrec(std::string& out, int, Addr a) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buf[18] = {'0', 'x'};
  auto v = static_cast<std::uint64_t>(a.value);
  for (int i = 17; i >= 2; --i, v >>= 4) buf[i] = kHex[v & 15];
  out.append(buf, sizeof buf);
}

namespace detail {

void showSigned(std::string& out, int prec, long long v) {
  if (v >= 0) {
    appendDecimal(out, static_cast<unsigned long long>(v));
    return;
  }
  bool paren = negativeNeedsParens(prec);
  if (paren) out += '(';
  out += '-';
  appendDecimal(out, 0ull - static_cast<unsigned long long>(v));
  if (paren) out += ')';
}

void showUnsigned(std::string& out, unsigned long long v) { appendDecimal(out, v); }

}  // namespace detail

}  // namespace lumo
