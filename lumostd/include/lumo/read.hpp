#pragma once
// Reading values back from the text that lumo/show.hpp writes, the way Lumo's
// readers do: a lexer that skips white space (line feeds included) between
// lexemes, any number of enclosing parentheses around a value, and the
// precedence rules of the display.
//
//   std::optional<std::optional<int>> v = lumo::read<std::optional<int>>(" Just (-3)\n");
//   // v == std::optional<int>(-3)
//   lumo::read<int>("Just 3");               // std::nullopt: not an int
//   lumo::read<std::string>("\"a\\SOH\"");  // "a\x01"
//
// A type of your own joins by declaring, in its own namespace (found by ADL),
//
//   bool readsPrec(lumo::Reader& r, int prec, Point& p) {
//     return lumo::RecordReader(r, prec, "Point").field("x", p.x).field("y", p.y).finish();
//   }
//
// A type whose namespace is not yours gives lumo::Form<T> (lumo/show.hpp) a
// static `bool readsPrec(lumo::Reader&, int prec, T&)` instead.
//
// Every readsPrec gives true and stores the value on success; on failure it
// gives false and leaves the reader where it was (a record reader may have
// stored some fields by then: read into a fresh value).
//
//   input (prec 0 unless said)       as                   result
//   -3                               int                  -3
//   Just -3                          optional<int>        no parse (needs parentheses)
//   ((Just (3)))                     optional<int>        Just 3
//   Just 3  at prec 11               optional<int>        no parse
//   P {x = 1}  at prec 11            record               accepted
//   P {y = 2, x = 1}                 record of x, y       no parse (reordered)
//   300                              uint8_t              no parse (out of range)
//   0x1F, 0o17                       int                  31, 15
//   "\x41\o102\67\^C\DEL\SO\&H\   \a"  string           "ABC\x03\x7f\x0eHa"
//   "a<line feed>b"                  string               no parse (a literal ends on its line)
#include <cstddef>
#include <cstdint>
#include <concepts>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumo/export.hpp"
#include "lumo/show.hpp"

namespace lumo {

enum class LexemeKind {
  Char,    // a character literal; value in `ch`
  String,  // a string literal; value (UTF-8) in `str`
  Punct,   // one of ( ) , ; [ ] ` { }, or a run of symbol characters such as = or ->
  Ident,   // a letter or _, then letters, digits, _ and '
  Number,  // decimal with optional fraction and exponent, or 0x / 0o integers
  End,     // the end of the input
};

struct Lexeme {
  LexemeKind kind = LexemeKind::End;
  std::string_view text;  // the lexeme as it stands in the input
  char32_t ch = 0;
  std::string str;
};

// A position in a text, with backtracking: save position() and restore() it.
class LUMO_API Reader {
 public:
  explicit Reader(std::string_view text) noexcept : text_(text) {}

  [[nodiscard]] std::size_t position() const noexcept { return pos_; }
  void restore(std::size_t pos) noexcept { pos_ = pos; }
  [[nodiscard]] std::string_view text() const noexcept { return text_; }
  [[nodiscard]] std::string_view rest() const noexcept { return text_.substr(pos_); }

  void skipSpace() noexcept;
  // Only white space is left.
  [[nodiscard]] bool atEnd() noexcept;

  // The next lexeme after white space; nullopt (position unchanged) when the
  // input there is no lexeme, such as a broken literal.
  [[nodiscard]] std::optional<Lexeme> lex();

  // The next lexeme is the punctuation p / the identifier name; consumed on
  // success, position unchanged on failure.
  [[nodiscard]] bool punct(std::string_view p) noexcept;
  [[nodiscard]] bool ident(std::string_view name) noexcept;
  // The next lexeme if it is an identifier.
  [[nodiscard]] std::optional<std::string_view> identifier() noexcept;

 private:
  std::optional<std::string_view> plainLexeme(LexemeKind& kind) noexcept;
  // The next lexeme if it is a plain one of kind want (spelt text, when
  // given); otherwise nullopt and the position unchanged.
  std::optional<std::string_view> plainOf(LexemeKind want, std::optional<std::string_view> text) noexcept;
  std::optional<Lexeme> lexAfterSpace();

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Reads body at prec, or inside any number of parentheses (inside which the
// precedence is 0 again).  body(Reader&, int prec) -> bool.
//
// The opening parentheses are counted in one pass and the body is tried from
// the innermost one outward, so that neither the depth of the nesting nor a
// body that itself starts with "(" (a pair inside redundant parentheses) makes
// the work grow faster than the text, and nothing recurses per parenthesis.
template <class F>
[[nodiscard]] bool parens(Reader& r, int prec, F&& body) {
  const std::size_t start = r.position();
  if (body(r, prec)) return true;
  r.restore(start);
  // after[k] is the position after the first k + 1 opening parentheses.
  std::vector<std::size_t> after;
  while (r.punct("(")) after.push_back(r.position());
  for (std::size_t depth = after.size(); depth > 0; --depth) {
    r.restore(after[depth - 1]);
    if (!body(r, 0)) continue;
    std::size_t open = depth;
    while (open > 0 && r.punct(")")) --open;
    if (open == 0) return true;
  }
  r.restore(start);
  return false;
}

// The basic values.
LUMO_API bool readsPrec(Reader& r, int prec, bool& out);
LUMO_API bool readsPrec(Reader& r, int prec, char32_t& out);
LUMO_API bool readsPrec(Reader& r, int prec, double& out);
LUMO_API bool readsPrec(Reader& r, int prec, float& out);
LUMO_API bool readsPrec(Reader& r, int prec, Addr& out);
LUMO_API bool readsPrec(Reader& r, int prec, std::string& out);
LUMO_API bool readsPrec(Reader& r, int prec, std::u32string& out);
bool readsPrec(Reader& r, int prec, char& out) = delete;

namespace detail {
LUMO_API bool readSigned(Reader& r, int prec, long long min, long long max, long long& out);
LUMO_API bool readUnsigned(Reader& r, int prec, unsigned long long max, unsigned long long& out);
}  // namespace detail

// Integers of every width: decimal, 0x hex or 0o octal, a leading - at
// precedence 6 or below; a value out of the type's range is no parse.
template <std::integral T>
  requires(!std::is_same_v<T, bool> && !detail::isCharType<T>)
bool readsPrec(Reader& r, int prec, T& out) {
  if constexpr (std::is_signed_v<T>) {
    long long v = 0;
    if (!detail::readSigned(r, prec, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
      return false;
    out = static_cast<T>(v);
  } else {
    unsigned long long v = 0;
    if (!detail::readUnsigned(r, prec, std::numeric_limits<T>::max(), v)) return false;
    out = static_cast<T>(v);
  }
  return true;
}

// A type read through its Form specialisation.
template <class T>
  requires requires(Reader& r, int prec, T& v) {
    { Form<T>::readsPrec(r, prec, v) } -> std::same_as<bool>;
  }
bool readsPrec(Reader& r, int prec, T& out) {
  return Form<T>::readsPrec(r, prec, out);
}

template <class T> bool readsPrec(Reader& r, int prec, std::optional<T>& out);
template <class T, class A> bool readsPrec(Reader& r, int prec, std::vector<T, A>& out);
template <class A, class B> bool readsPrec(Reader& r, int prec, std::pair<A, B>& out);
template <class... T> bool readsPrec(Reader& r, int prec, std::tuple<T...>& out);

// A type that can be read: its readsPrec is found here or by ADL.
template <class T>
concept Readable = requires(Reader& r, T& v) {
  { readsPrec(r, 0, v) } -> std::same_as<bool>;
};

// "Nothing" at any precedence; "Just" and the element at 11, at precedence 10
// or below.
template <class T>
bool readsPrec(Reader& r, int prec, std::optional<T>& out) {
  return parens(r, prec, [&out](Reader& rd, int p) {
    if (rd.ident("Nothing")) {
      out.reset();
      return true;
    }
    if (p > 10 || !rd.ident("Just")) return false;
    T value{};
    if (!readsPrec(rd, kAppPrec, value)) return false;
    out = std::move(value);
    return true;
  });
}

// "[", the elements at precedence 0 separated by ",", "]".
template <class T, class A>
bool readsPrec(Reader& r, int prec, std::vector<T, A>& out) {
  return parens(r, prec, [&out](Reader& rd, int) {
    if (!rd.punct("[")) return false;
    std::vector<T, A> items;
    if (rd.punct("]")) {
      out = std::move(items);
      return true;
    }
    do {
      T value{};
      if (!readsPrec(rd, 0, value)) return false;
      items.push_back(std::move(value));
    } while (rd.punct(","));
    if (!rd.punct("]")) return false;
    out = std::move(items);
    return true;
  });
}

template <class A, class B>
bool readsPrec(Reader& r, int prec, std::pair<A, B>& out) {
  return parens(r, prec, [&out](Reader& rd, int) {
    std::pair<A, B> v{};
    if (!rd.punct("(") || !readsPrec(rd, 0, v.first) || !rd.punct(",") ||
        !readsPrec(rd, 0, v.second) || !rd.punct(")"))
      return false;
    out = std::move(v);
    return true;
  });
}

template <class... T>
bool readsPrec(Reader& r, int prec, std::tuple<T...>& out) {
  return parens(r, prec, [&out](Reader& rd, int) {
    std::tuple<T...> v{};
    bool ok = rd.punct("(");
    std::apply(
        [&](auto&... xs) {
          bool first = true;
          ((ok = ok && (first || rd.punct(",")) && readsPrec(rd, 0, xs), first = false), ...);
        },
        v);
    if (!ok || !rd.punct(")")) return false;
    out = std::move(v);
    return true;
  });
}

// The whole input is one value, with only white space around it.
template <class T>
[[nodiscard]] std::optional<T> read(std::string_view text) {
  Reader r(text);
  T value{};
  if (!readsPrec(r, 0, value) || !r.atEnd()) return std::nullopt;
  return value;
}

// Record syntax: the name, "{", each field as its name, "=" and its value at
// precedence 0, separated by ",", then "}"; accepted at precedence 11 or
// below, inside any number of parentheses.  The fields must come exactly in
// the order they are asked for.  A record without fields is its name alone.
//
//   bool ok = lumo::RecordReader(r, prec, "Nm").field("nmProgram", nm.program).finish();
class LUMO_API RecordReader {
 public:
  RecordReader(Reader& r, int prec, std::string_view name);

  template <class T>
  RecordReader& field(std::string_view name, T& out) {
    if (beginField(name)) ok_ = readsPrec(r_, 0, out);
    return *this;
  }

  // A field whose value the caller reads: body(Reader&) -> bool, at precedence 0.
  template <class F>
  RecordReader& fieldWith(std::string_view name, F&& body) {
    if (beginField(name)) ok_ = std::forward<F>(body)(r_);
    return *this;
  }

  // True when the whole record was read; otherwise the reader is back where
  // it started.
  [[nodiscard]] bool finish();

 private:
  bool beginField(std::string_view name);

  Reader& r_;
  std::size_t start_;
  std::size_t parens_ = 0;
  bool ok_ = true;
  bool started_ = false;
};

// An enumeration value: one of the constructor names, inside any number of
// parentheses.  Gives the index of the name read.
[[nodiscard]] LUMO_API std::optional<std::size_t> readConstructorName(
    Reader& r, std::span<const std::string_view> names);
[[nodiscard]] inline std::optional<std::size_t> readConstructorName(
    Reader& r, std::initializer_list<std::string_view> names) {
  return readConstructorName(r, std::span<const std::string_view>(names.begin(), names.size()));
}

// A constructor applied to positional arguments, "Foo a b", each argument
// read at precedence 11, accepted at precedence 10 or below (any precedence
// without arguments).
template <class... Args>
[[nodiscard]] bool readConstructor(Reader& r, int prec, std::string_view name, Args&... args) {
  return parens(r, prec, [&](Reader& rd, int p) {
    if (sizeof...(Args) > 0 && p > 10) return false;
    if (!rd.ident(name)) return false;
    return (readsPrec(rd, kAppPrec, args) && ...);
  });
}

}  // namespace lumo
