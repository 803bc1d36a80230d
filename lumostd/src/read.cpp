/*
 * Parses values written in Lumo's own syntax back into C++ values. Reader cuts the text into
 * lexemes from a moving position; the readsPrec functions take lexemes from it, check their kind
 * and range, and store a result only once the value has been accepted. Literal items, numeric
 * escapes and numbers are converted by the helpers at the top. RecordReader walks a record in a
 * fixed order: construction, one beginField before each field's value, then finish. Lexing
 * failures and mismatched tokens put the position back where it was.
 */
#include "lumo/read.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "ascii_names.hpp"
#include "lumo/precedence.hpp"
#include "lumo/unicode.hpp"

namespace lumo {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// A run of these characters forms a single lexeme, so "=-" is one token and not "=" followed by a
// minus: "x = -2" reads as a field, "x =-2" does not.
bool isSymbolChar(char c) {
  return std::string_view("!@#$%&*+./<=>?\\^|:-~").find(c) != std::string_view::npos;
}
bool isSpecialChar(char c) { return std::string_view("(),;[]`{}").find(c) != std::string_view::npos; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isOctDigit(char c) { return c >= '0' && c <= '7'; }
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int digitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Reads digits of a base at text[pos] as a code point; fails past U+10FFFF.
bool lexNumericEscape(std::string_view text, std::size_t& pos, int base, char32_t& out) {
  auto accepts = [base](char c) {
    return base == 10 ? isDigit(c) : base == 16 ? isHexDigit(c) : isOctDigit(c);
  };
  // At least one digit is required, so "\x" followed by a non-digit is a failure and not the code
  // point 0.
  if (pos >= text.size() || !accepts(text[pos])) return false;
  std::uint32_t v = 0;
  while (pos < text.size() && accepts(text[pos])) {
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digitValue(text[pos]));
    // Checked after each digit, which also keeps the arithmetic in 32 bits: v is at most 0x10FFFF
    // before the next step, and 16 times that plus 15 still fits.
    if (v > kMaxCodePoint) return false;
    ++pos;
  }
  out = v;
  return true;
}

enum class LitItem { Char, Empty, Fail };

// One item of a literal at text[pos] (not its closing quote): a character,
// raw or escaped, or in a string the empty escape \& or a gap.
LitItem lexLitItem(std::string_view text, std::size_t& pos, bool inString, char32_t& out) {
  if (pos >= text.size()) return LitItem::Fail;
  if (text[pos] == '\n') return LitItem::Fail;  // a literal ends on its line
  if (text[pos] != '\\') {
    // A raw byte that is not well-formed UTF-8 comes out as its escape code point U+DC00+b, so
    // this path does not fail.
    out = decodeUtf8At(text, pos);
    return LitItem::Char;
  }
  // The escape is scanned with a separate index; pos moves only when an item is accepted, so a
  // Fail leaves it on the backslash.
  std::size_t p = pos + 1;
  if (p >= text.size()) return LitItem::Fail;
  char e = text[p];
  auto done = [&](char32_t c) {
    out = c;
    pos = p;
    return LitItem::Char;
  };
  switch (e) {
    case 'a': ++p; return done(U'\a');
    case 'b': ++p; return done(U'\b');
    case 'f': ++p; return done(U'\f');
    case 'n': ++p; return done(U'\n');
    case 'r': ++p; return done(U'\r');
    case 't': ++p; return done(U'\t');
    case 'v': ++p; return done(U'\v');
    case '\\': ++p; return done(U'\\');
    case '"': ++p; return done(U'"');
    case '\'': ++p; return done(U'\'');
    case '^': {
      ++p;
      // The characters '@' to '_' stand for the codes 0 to 31: \^A is 'A' - '@' = 1 and \^_ is 31.
      if (p >= text.size() || text[p] < '@' || text[p] > '_') return LitItem::Fail;
      char32_t c = static_cast<char32_t>(text[p] - '@');
      ++p;
      return done(c);
    }
    case 'x':
    case 'o': {
      ++p;
      char32_t c;
      if (!lexNumericEscape(text, p, e == 'x' ? 16 : 8, c)) return LitItem::Fail;
      return done(c);
    }
    case '&':
      if (!inString) return LitItem::Fail;
      pos = p + 1;
      return LitItem::Empty;
    default: break;
  }
  // Unlike x and o, the digit just seen is part of the number, so p still points at it.
  if (isDigit(e)) {
    char32_t c;
    if (!lexNumericEscape(text, p, 10, c)) return LitItem::Fail;
    return done(c);
  }
  if (inString) {
    // A gap: white space between two backslashes stands for nothing.
    std::size_t q = p;
    // isSpace includes the line feed, so a gap may run over a line end although a raw newline
    // inside a literal is refused.
    while (q < text.size()) {
      std::size_t next = q;
      char32_t c = decodeUtf8At(text, next);
      if (!isSpace(c)) break;
      q = next;
    }
    if (q > p) {
      if (q < text.size() && text[q] == '\\') {
        pos = q + 1;
        return LitItem::Empty;
      }
      return LitItem::Fail;
    }
  }
  // The longest ASCII name that matches (SOH before SO).
  std::string_view rest = text.substr(p);
  // Only a strictly longer name replaces the best so far, so "\SOH" is code 1 and not SO followed
  // by H. The text for code 14 and then H therefore needs the empty escape, "\SO\&H". The position
  // in the table is the code itself.
  std::size_t best = 0;
  char32_t code = 0;
  for (std::size_t i = 0; i < detail::kAsciiNames.size(); ++i) {
    std::string_view n = detail::kAsciiNames[i];
    if (n.size() > best && rest.starts_with(n)) {
      best = n.size();
      code = static_cast<char32_t>(i);
    }
  }
  // These two names lie outside the table, which covers only the codes 0 to 31.
  for (auto [n, c] : {std::pair<std::string_view, char32_t>{"SP", U' '}, {"DEL", 0x7F}}) {
    if (n.size() > best && rest.starts_with(n)) {
      best = n.size();
      code = c;
    }
  }
  if (best == 0) return LitItem::Fail;
  p += best;
  return done(code);
}

// The magnitude of an integer lexeme (decimal, 0x, 0o); no fraction or exponent.
bool integerValue(std::string_view t, unsigned long long& out) {
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  } else if (t.size() > 2 && t[0] == '0' && (t[1] == 'o' || t[1] == 'O')) {
    base = 8;
    t.remove_prefix(2);
  }
  // from_chars knows no base prefix, which is why it was removed above. Requiring the whole text
  // to be used refuses "1.5" and "1e3", and a value too big for unsigned long long fails through
  // ec.
  auto res = std::from_chars(t.data(), t.data() + t.size(), out, base);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

bool isIntegerLexeme(std::string_view t) {
  // The prefix has to be tested first, because a hexadecimal number such as 0x1E contains an E
  // that is a digit and not an exponent.
  if (t.size() > 2 && t[0] == '0' && std::string_view("xXoO").find(t[1]) != std::string_view::npos)
    return true;
  return t.find_first_of(".eE") == std::string_view::npos;
}

// A decimal or integer lexeme as the nearest floating-point value; beyond the
// range of F it is infinity or zero, as the language reads it.
template <class F>
bool floatValue(std::string_view t, F& out) {
  // Prefixed numbers are read as integers and then converted, so one beyond unsigned long long
  // fails here instead of becoming infinity.
  if (t.size() > 2 && t[0] == '0' && std::string_view("xXoO").find(t[1]) != std::string_view::npos) {
    unsigned long long v;
    if (!integerValue(t, v)) return false;
    out = static_cast<F>(v);
    return true;
  }
  F v{};
  auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // Even when the value is out of range, ptr marks the end of the matched number, so trailing
  // characters are refused before the range is looked at.
  if (res.ptr != t.data() + t.size()) return false;
  if (res.ec == std::errc()) {
    out = v;
    return true;
  }
  if (res.ec != std::errc::result_out_of_range) return false;
  // Out of range: the decimal exponent of the leading digit decides.
  std::size_t ePos = t.find_first_of("eE");
  std::string_view mant = t.substr(0, ePos);
  long long exp10 = 0;
  if (ePos != std::string_view::npos) {
    std::string_view ex = t.substr(ePos + 1);
    // from_chars accepts a leading minus but not a plus.
    if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
    auto er = std::from_chars(ex.data(), ex.data() + ex.size(), exp10);
    // An exponent too large even for long long is replaced by a huge one of the same sign, small
    // enough that adding lead cannot overflow.
    if (er.ec == std::errc::result_out_of_range) exp10 = ex[0] == '-' ? -(1ll << 60) : (1ll << 60);
  }
  std::size_t dot = mant.find('.');
  std::size_t intDigits = dot == std::string_view::npos ? mant.size() : dot;
  std::size_t firstNonZero = mant.find_first_not_of("0.");
  // lead is the power of ten that puts the first nonzero digit just behind the point: "123.4"
  // gives 3, "0.5" gives 0 and "0.001" gives -(4 - 1 - 1) = -2. So 1e400 has 1 + 400 > 0 and
  // becomes infinity, while 0.001e-400 has -402 and becomes zero.
  long long lead = firstNonZero == std::string_view::npos ? 0
                   : firstNonZero < intDigits
                       ? static_cast<long long>(intDigits - firstNonZero)
                       : -static_cast<long long>(firstNonZero - intDigits - 1);
  out = lead + exp10 > 0 ? std::numeric_limits<F>::infinity() : F(0);
  return true;
}

template <class F>
bool readFloat(Reader& r, int prec, F& out) {
  return parens(r, prec, [&out](Reader& rd, int p) {
    auto lx = rd.lex();
    if (!lx) return false;
    // The lexer never joins a sign to a number, so the minus arrives as its own lexeme and may be
    // separated from the digits by space.
    bool negative = lx->kind == LexemeKind::Punct && lx->text == "-";
    if (negative) {
      if (negativeNeedsParens(p)) return false;
      lx = rd.lex();
      if (!lx) return false;
    }
    F v;
    if (lx->kind == LexemeKind::Ident && lx->text == "Infinity") {
      v = std::numeric_limits<F>::infinity();
    } else if (lx->kind == LexemeKind::Ident && lx->text == "NaN") {
      v = std::numeric_limits<F>::quiet_NaN();
    } else if (lx->kind != LexemeKind::Number || !floatValue(lx->text, v)) {
      return false;
    }
    // Negating the finished value keeps the sign of zero, so "-0.0" reads as negative zero, and
    // "-Infinity" needs no case of its own.
    out = negative ? -v : v;
    return true;
  });
}

}  // namespace

void Reader::skipSpace() noexcept {
  while (pos_ < text_.size()) {
    auto b = static_cast<unsigned char>(text_[pos_]);
    if (b < 0x80) {
      // ASCII is tested directly, '\t' to '\r' being the codes 9 to 13; only bytes from 0x80 up
      // pay for decoding and the Unicode test.
      if (b == ' ' || (b >= '\t' && b <= '\r')) {
        ++pos_;
        continue;
      }
      return;
    }
    std::size_t next = pos_;
    if (!isSpace(decodeUtf8At(text_, next))) return;
    pos_ = next;
  }
}

bool Reader::atEnd() noexcept {
  skipSpace();
  return pos_ == text_.size();
}

// Takes one lexeme other than a quoted literal and returns it as a view into the input. The end of
// the text is a success with kind End and an empty view. On nullopt kind is not set and leading
// space stays skipped, so the callers restore the position themselves.
std::optional<std::string_view> Reader::plainLexeme(LexemeKind& kind) noexcept {
  skipSpace();
  std::size_t start = pos_;
  if (pos_ == text_.size()) {
    kind = LexemeKind::End;
    return text_.substr(pos_, 0);
  }
  char c = text_[pos_];
  std::size_t p = pos_;
  // These characters stand alone: "((" is two lexemes, whereas a run of symbol characters is one.
  if (isSpecialChar(c)) {
    kind = LexemeKind::Punct;
    ++p;
  } else if (isSymbolChar(c)) {
    kind = LexemeKind::Punct;
    while (p < text_.size() && isSymbolChar(text_[p])) ++p;
  } else if (isDigit(c)) {
    kind = LexemeKind::Number;
    auto digitsFrom = [&](std::size_t q, auto pred) {
      while (q < text_.size() && pred(text_[q])) ++q;
      return q;
    };
    // Without a valid digit after the prefix only the "0" is the number, and the letter starts the
    // next lexeme.
    if (c == '0' && p + 2 < text_.size() && (text_[p + 1] == 'x' || text_[p + 1] == 'X') &&
        isHexDigit(text_[p + 2])) {
      p = digitsFrom(p + 2, isHexDigit);
    } else if (c == '0' && p + 2 < text_.size() && (text_[p + 1] == 'o' || text_[p + 1] == 'O') &&
               isOctDigit(text_[p + 2])) {
      p = digitsFrom(p + 2, isOctDigit);
    } else {
      p = digitsFrom(p, isDigit);
      // The point belongs to the number only if a digit follows, and likewise the exponent letter
      // with its optional sign: "1.5e+3" is one lexeme, but "1." and "1e" both yield just "1".
      if (p + 1 < text_.size() && text_[p] == '.' && isDigit(text_[p + 1]))
        p = digitsFrom(p + 1, isDigit);
      if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
        std::size_t q = p + 1;
        if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
        if (q < text_.size() && isDigit(text_[q])) p = digitsFrom(q, isDigit);
      }
    }
  } else {
    std::size_t next = p;
    char32_t cp = decodeUtf8At(text_, next);
    // An opening quote ends up here as well and is refused, since only lexAfterSpace handles
    // literals.
    if (cp != U'_' && !isAlpha(cp)) return std::nullopt;
    kind = LexemeKind::Ident;
    p = next;
    while (p < text_.size()) {
      std::size_t q = p;
      char32_t d = decodeUtf8At(text_, q);
      if (d != U'_' && d != U'\'' && !isAlphaNum(d)) break;
      p = q;
    }
  }
  pos_ = p;
  return text_.substr(start, p - start);
}

// Failure also gives back the space that was skipped, so the caller can try another reading from
// the same position.
std::optional<Lexeme> Reader::lex() {
  std::size_t origin = pos_;
  auto lx = lexAfterSpace();
  if (!lx) pos_ = origin;
  return lx;
}

std::optional<Lexeme> Reader::lexAfterSpace() {
  skipSpace();
  std::size_t start = pos_;
  Lexeme lx;
  // For a literal, text covers the source with its quotes, while str or ch holds the decoded
  // content.
  if (pos_ < text_.size() && (text_[pos_] == '\'' || text_[pos_] == '"')) {
    bool inString = text_[pos_] == '"';
    std::size_t p = pos_ + 1;
    if (inString) {
      lx.kind = LexemeKind::String;
      for (;;) {
        if (p >= text_.size()) return std::nullopt;
        if (text_[p] == '"') {
          ++p;
          break;
        }
        // Runs without escapes are copied as they stand, invalid bytes and all.
        std::size_t run = p;
        while (run < text_.size() && text_[run] != '"' && text_[run] != '\\' && text_[run] != '\n') ++run;
        if (run > p) {
          lx.str.append(text_.data() + p, run - p);
          p = run;
          continue;
        }
        // An empty run means that p is at a backslash or a newline; lexLitItem reads the escape or
        // refuses the line end.
        char32_t c;
        LitItem item = lexLitItem(text_, p, true, c);
        if (item == LitItem::Fail) return std::nullopt;
        // Empty items add nothing. A byte escape is written as its byte, so "\56448", which is
        // U+DC80, restores the byte 0x80.
        if (item == LitItem::Char) appendUtf8(lx.str, c);
      }
    } else {
      lx.kind = LexemeKind::Char;
      // Without this test lexLitItem would take the quote as a raw character, and ''' would be
      // read as a quote character.
      if (p >= text_.size() || text_[p] == '\'') return std::nullopt;
      if (lexLitItem(text_, p, false, lx.ch) != LitItem::Char) return std::nullopt;
      if (p >= text_.size() || text_[p] != '\'') return std::nullopt;
      ++p;
    }
    pos_ = p;
    lx.text = text_.substr(start, p - start);
    return lx;
  }
  auto t = plainLexeme(lx.kind);
  if (!t) return std::nullopt;
  lx.text = *t;
  return lx;
}

// Takes the next lexeme only if its kind, and its text when given, match in full; otherwise the
// position is untouched. Whole lexemes are compared, so "=" does not match the start of "==".
std::optional<std::string_view> Reader::plainOf(LexemeKind want, std::optional<std::string_view> text) noexcept {
  std::size_t start = pos_;
  LexemeKind kind;
  auto t = plainLexeme(kind);
  if (t && kind == want && (!text || *t == *text)) return t;
  pos_ = start;
  return std::nullopt;
}

bool Reader::punct(std::string_view p) noexcept { return plainOf(LexemeKind::Punct, p).has_value(); }

bool Reader::ident(std::string_view name) noexcept { return plainOf(LexemeKind::Ident, name).has_value(); }

std::optional<std::string_view> Reader::identifier() noexcept { return plainOf(LexemeKind::Ident, std::nullopt); }

bool readsPrec(Reader& r, int, bool& out) {
  auto i = readConstructorName(r, {"False", "True"});
  if (!i) return false;
  // The index follows the order of the list, where True is the second name.
  out = *i == 1;
  return true;
}

bool readsPrec(Reader& r, int prec, char32_t& out) {
  return parens(r, prec, [&out](Reader& rd, int) {
    auto lx = rd.lex();
    if (!lx || lx->kind != LexemeKind::Char) return false;
    out = lx->ch;
    return true;
  });
}

bool readsPrec(Reader& r, int prec, std::string& out) {
  return parens(r, prec, [&out](Reader& rd, int) {
    auto lx = rd.lex();
    if (!lx || lx->kind != LexemeKind::String) return false;
    out = std::move(lx->str);
    return true;
  });
}

bool readsPrec(Reader& r, int prec, std::u32string& out) {
  std::string s;
  if (!readsPrec(r, prec, s)) return false;
  // Going through UTF-8 reuses the string reader; a byte it could not decode as a character turns
  // into its escape code point here.
  out = decodeUtf8(s);
  return true;
}

bool readsPrec(Reader& r, int prec, double& out) { return readFloat(r, prec, out); }
bool readsPrec(Reader& r, int prec, float& out) { return readFloat(r, prec, out); }

bool readsPrec(Reader& r, int prec, Addr& out) {
  return parens(r, prec, [&out](Reader& rd, int) {
    auto lx = rd.lex();
    unsigned long long v;
    // The size test comes first because text[1] is read next. Only a lower-case 0x prefix is
    // accepted, but the number of digits is free as long as the value fits a pointer.
    if (!lx || lx->kind != LexemeKind::Number || lx->text.size() < 3 || lx->text[1] != 'x' ||
        !integerValue(lx->text, v) || v > std::numeric_limits<std::uintptr_t>::max())
      return false;
    out = Addr{static_cast<std::uintptr_t>(v)};
    return true;
  });
}

namespace detail {

namespace {
// An optional minus (allowed at precedence 6 or below) and an integer lexeme.
bool readMagnitude(Reader& rd, int p, bool& negative, unsigned long long& magnitude) {
  auto lx = rd.lex();
  if (!lx) return false;
  negative = lx->kind == LexemeKind::Punct && lx->text == "-";
  if (negative) {
    if (negativeNeedsParens(p)) return false;
    lx = rd.lex();
    if (!lx) return false;
  }
  // The lexer calls 1.5 and 1e3 numbers too; here they are refused, even where the value would be
  // whole.
  return lx->kind == LexemeKind::Number && isIntegerLexeme(lx->text) &&
         integerValue(lx->text, magnitude);
}
}  // namespace

bool readSigned(Reader& r, int prec, long long min, long long max, long long& out) {
  return parens(r, prec, [&](Reader& rd, int p) {
    bool negative;
    unsigned long long m;
    if (!readMagnitude(rd, p, negative, m)) return false;
    if (negative) {
      // The limit is worked out in unsigned arithmetic, since negating the smallest long long
      // would overflow. For min = -128 it is 128, so a magnitude of 128 passes and is stored as
      // -128, while 129 is refused.
      if (m > 0ull - static_cast<unsigned long long>(min)) return false;
      out = static_cast<long long>(0ull - m);
    } else {
      if (m > static_cast<unsigned long long>(max)) return false;
      out = static_cast<long long>(m);
    }
    return true;
  });
}

bool readUnsigned(Reader& r, int prec, unsigned long long max, unsigned long long& out) {
  return parens(r, prec, [&](Reader& rd, int p) {
    bool negative;
    unsigned long long m;
    if (!readMagnitude(rd, p, negative, m)) return false;
    // A minus is tolerated only before zero: "-0" reads as 0 and "-1" fails.
    if (m > max || (negative && m != 0)) return false;
    out = m;
    return true;
  });
}

}  // namespace detail

RecordReader::RecordReader(Reader& r, int prec, std::string_view name) : r_(r), start_(r.position()) {
  // A record never starts with a parenthesis, so every one here encloses it.
  while (r_.punct("(")) ++parens_;
  // A bare record is still accepted at precedence 11, where RecordWriter would add parentheses;
  // above that at least one pair is required.
  if (parens_ == 0 && prec > kAppPrec) ok_ = false;
  if (ok_ && !r_.ident(name)) ok_ = false;
}

bool RecordReader::beginField(std::string_view name) {
  if (!ok_) return false;
  // The first field is introduced by the brace and later ones by a comma, so fields must be asked
  // for in the order they are written. Once ok_ is false, later calls return at once without
  // reading.
  ok_ = r_.punct(started_ ? "," : "{") && r_.ident(name) && r_.punct("=");
  started_ = true;
  return ok_;
}

bool RecordReader::finish() {
  // A record without fields is just its name, so a closing brace is expected only after a field
  // was begun.
  if (ok_ && started_) ok_ = r_.punct("}");
  for (std::size_t i = 0; ok_ && i < parens_; ++i) ok_ = r_.punct(")");
  // Any earlier failure is undone here in one step, back to before the opening parentheses, so
  // finish must be called even after beginField returned false.
  if (!ok_) r_.restore(start_);
  return ok_;
}

std::optional<std::size_t> readConstructorName(Reader& r, std::span<const std::string_view> names) {
  std::optional<std::size_t> found;
  bool ok = parens(r, 0, [&](Reader& rd, int) {
    auto id = rd.identifier();
    if (!id) return false;
    std::size_t i = 0;
    for (auto n : names) {
      // The whole identifier has to match, and if a name is listed twice the first index wins.
      if (n == *id) {
        found = i;
        return true;
      }
      ++i;
    }
    return false;
  });
  // A name matched inside the lambda counts only if parens as a whole succeeds.
  return ok ? found : std::nullopt;
}

}  // namespace lumo
