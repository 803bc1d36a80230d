/*
 * Appends numbers, addresses and strings to a buffer in the style of Haskell's show. Negative
 * signed and floating values gain parentheses when the surrounding precedence is above 6, and
 * float and double share one template. Strings are decoded from UTF-8 one code point at a time and
 * escaped so that the output is plain ASCII.
 */
#include "tolmer/show.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tolmer {

void showsPrec(std::string& out, int prec, std::int64_t v) {
  bool paren = v < 0 && prec > 6;
  if (paren) out += '(';
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
  if (paren) out += ')';
}

void showsPrec(std::string& out, int, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

namespace {

template <class F>
void showFloating(std::string& out, int prec, F v) {
  // NaN leaves before the sign test, so a NaN with its sign bit set shows no minus.
  if (std::isnan(v)) { out += "NaN"; return; }
  // The sign bit also catches negative zero, which v < 0 would miss; it shows as -0.0.
  bool neg = std::signbit(v);
  bool paren = neg && prec > 6;
  if (paren) out += '(';
  if (neg) { out += '-'; v = -v; }
  if (std::isinf(v)) {
    out += "Infinity";
  } else if (v == 0) {
    out += "0.0";
  } else {
    // The shortest digits that read back to the same value.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    auto epos = sci.find('e');
    std::string digits;
    // Separates digits from exponent: 1.25e+02 becomes digits 125 and e = 2.
    for (char c : sci.substr(0, epos))
      if (c != '.') digits += c;
    int e = 0;
    std::string_view es = sci.substr(epos + 1);
    // std::from_chars does not accept a leading plus and would leave e at 0.
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), e);
    // Values from 0.1 up to but not including 10^7 use plain notation. 1200 has digits 12 and e =
    // 3, is padded to 1200 and shows as 1200.0; 0.05 has e = -2 and shows as 5.0e-2.
    if (e >= -1 && e < 7) {
      if (e == -1) {
        out += "0.";
        out += digits;
      } else {
        std::size_t intLen = static_cast<std::size_t>(e) + 1;
        while (digits.size() < intLen) digits += '0';
        out.append(digits, 0, intLen);
        out += '.';
        out += digits.size() > intLen ? digits.substr(intLen) : std::string("0");
      }
    } else {
      out += digits[0];
      out += '.';
      out += digits.size() > 1 ? digits.substr(1) : std::string("0");
      out += 'e';
      out += std::to_string(e);
    }
  }
  if (paren) out += ')';
}

// Decodes one code point of UTF-8 at s[i]; malformed bytes give U+FFFD.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A bad or truncated sequence consumes one byte, so the caller's loop still advances and
  // decoding resumes at the following byte.
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) { ++i; return 0xFFFD; }
  if (len == 1) { ++i; return b; }
  // The mask keeps the payload bits of the lead byte. For E2 82 AC it leaves 2, and the two
  // continuation bytes extend that to 0x82 and then 0x20AC.
  char32_t c = b & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((cb >> 6) != 2) { ++i; return 0xFFFD; }
    c = (c << 6) | (cb & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return c;
}

// Indexed by the control code itself, so the order matters; the caller adds the backslash.
constexpr const char* kAsciiNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "a",   "b",  "t",   "n",   "v",  "f",  "r",   "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

}  // namespace

void showsPrec(std::string& out, int prec, double v) { showFloating(out, prec, v); }
void showsPrec(std::string& out, int prec, float v) { showFloating(out, prec, v); }

void showsPrec(std::string& out, int, Addr v) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "0x";
  // Leading zeros are kept, giving 16 digits for every address.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(v.value >> shift) & 0xF];
}

void showsPrec(std::string& out, int, std::string_view s) {
  out += '"';
  bool pendingNumeric = false;  // the last escape was numeric: a digit needs "\&"
  bool pendingSO = false;       // the last escape was \SO: an 'H' needs "\&"
  for (std::size_t i = 0; i < s.size();) {
    char32_t c = nextCodePoint(s, i);
    // The separator stops a reader from joining two characters: code point 233 followed by the
    // digit 1 becomes \233\&1, since \2331 would name another character.
    if ((pendingNumeric && c >= '0' && c <= '9') || (pendingSO && c == 'H')) out += "\\&";
    pendingNumeric = pendingSO = false;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      out += '\\';
      out += kAsciiNames[c];
      pendingSO = c == 0x0E;
    } else if (c == 0x7F) {
      out += "\\DEL";
    } else if (c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += '\\';
      out += std::to_string(static_cast<std::uint32_t>(c));
      pendingNumeric = true;
    }
  }
  out += '"';
}

}  // namespace tolmer
