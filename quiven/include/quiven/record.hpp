#pragma once
// The printed and read forms of the prober's values, driven by one
// description per type.  A record lists its constructor name, its layout and
// its fields once; display, reading and the field-by-field walk all come from
// that list.
//
//   template <> struct Describe<Nm> {
//     static constexpr auto shape = record<Nm>("Nm", Layout::Inline, field("nmProgram", &Nm::nmProgram));
//   };
//   std::string s = quiven::show(nm);                 // Nm {nmProgram = Program { ... }}
//   std::optional<Nm> back = quiven::read<Nm>(s);     // equal to nm (paths normalised)
//
// | value                 | printed at precedence d                               |
// |-----------------------|-------------------------------------------------------|
// | Bool                  | True / False                                          |
// | string                | a string literal with the language's escapes          |
// | list                  | [a,b,c] (elements at precedence 0, no blanks)         |
// | optional              | Nothing / Just x (x at 11); (Just x) when d >= 11     |
// | enumeration           | its constructor name, never in parentheses            |
// | Inline record         | Name {f = v, g = w}; in parentheses when d >= 11      |
// | Block record          | "Name\n{ f = v\n, g = w\n}\n", never in parentheses   |
//
// Reading skips white space (Unicode spaces and line breaks included) between
// lexemes, accepts any number of parentheses around any value, and accepts a
// record only at a precedence of at most 11 (so after Just, bare or in
// parentheses).  Fields must come all, once, in order and spelt exactly.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "quiven/export.hpp"

namespace quiven {

// ---------------------------------------------------------------------------
// Descriptions

enum class Layout {
  Inline,  // one line, parenthesised at precedence 11 and above
  Block,   // one line per field, each ended by a line feed; precedence ignored
};

template <class R, class F>
struct Field {
  std::string_view name;
  F R::*member;
};

template <class R, class F>
constexpr Field<R, F> field(std::string_view name, F R::*member) {
  return Field<R, F>{name, member};
}

template <class R, class... F>
struct RecordShape {
  std::string_view name;
  Layout layout;
  std::tuple<Field<R, F>...> fields;
};

template <class R, class... F>
constexpr RecordShape<R, F...> record(std::string_view name, Layout layout, Field<R, F>... fields) {
  return RecordShape<R, F...>{name, layout, std::tuple<Field<R, F>...>{fields...}};
}

template <class E, std::size_t N>
struct EnumShape {
  std::array<std::string_view, N> names;  // in constructor order
};

template <class E, class... S>
constexpr EnumShape<E, sizeof...(S)> enumeration(S... names) {
  return EnumShape<E, sizeof...(S)>{{std::string_view(names)...}};
}

// Specialised per type: either `shape` (a record or an enumeration), or the
// hand-written pair `showsPrec(out, d, v)` / `readPrec(lexer, d) -> optional`.
template <class T>
struct Describe;

// ---------------------------------------------------------------------------
// Lexemes

// A lexeme of the language's reading: identifiers, punctuation, operator
// symbols and string literals.  Numbers and character literals are lexed so
// that they give no parse cleanly rather than being misread.
class QUIVEN_API Lexer {
 public:
  enum class Kind { End, Ident, Punct, Symbol, String, Other };
  struct Token {
    Kind kind = Kind::End;
    std::string text;  // for String: the decoded contents
  };

  explicit Lexer(std::string_view text) : text_(text) {}

  // The next lexeme, white space before it skipped; Other for text that is no
  // lexeme (an unterminated string, a stray byte).
  Token next();
  Token peek() {
    const std::size_t save = pos_;
    Token t = next();
    pos_ = save;
    return t;
  }
  bool nextIs(Kind kind, std::string_view text) {
    const std::size_t save = pos_;
    Token t = next();
    if (t.kind == kind && t.text == text) return true;
    pos_ = save;
    return false;
  }
  bool punct(char c) { return nextIs(Kind::Punct, std::string_view(&c, 1)); }
  bool ident(std::string_view name) { return nextIs(Kind::Ident, name); }
  bool symbol(std::string_view s) { return nextIs(Kind::Symbol, s); }

  std::size_t position() const noexcept { return pos_; }
  void reset(std::size_t pos) noexcept { pos_ = pos; }
  std::string_view rest() const noexcept { return text_.substr(pos_); }
  // True when only white space remains.
  bool atEnd();

 private:
  void skipSpace();
  std::string_view text_;
  std::size_t pos_ = 0;
};

namespace detail {
QUIVEN_API void appendStringLiteral(std::string& out, std::string_view s);
}  // namespace detail

// ---------------------------------------------------------------------------
// Display

template <class T>
concept HandWritten = requires(std::string& out, const T& v, Lexer& lx) {
  Describe<T>::showsPrec(out, 0, v);
  { Describe<T>::readPrec(lx, 0) } -> std::same_as<std::optional<T>>;
};

template <class T>
concept DescribedRecord = requires { Describe<T>::shape.fields; };

template <class T>
concept DescribedEnum = std::is_enum_v<T> && requires { Describe<T>::shape.names; };

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
void showsPrec(std::string& out, int d, const T& v);

namespace detail {

template <class R, class... F>
void showRecord(std::string& out, int d, const RecordShape<R, F...>& shape, const R& v) {
  if (shape.layout == Layout::Block) {
    out += shape.name;
    out += '\n';
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          ((out += first ? "{ " : ", ", first = false, out += f.name, out += " = ",
            showsPrec(out, 0, v.*(f.member)), out += '\n'),
           ...);
        },
        shape.fields);
    out += "}\n";
    return;
  }
  if (d >= 11) out += '(';
  out += shape.name;
  out += " {";
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        ((out += first ? "" : ", ", first = false, out += f.name, out += " = ",
          showsPrec(out, 0, v.*(f.member))),
         ...);
      },
      shape.fields);
  out += '}';
  if (d >= 11) out += ')';
}

}  // namespace detail

// Appends v displayed at precedence d.
template <class T>
void showsPrec(std::string& out, int d, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? "True" : "False";
  } else if constexpr (std::is_same_v<T, std::string>) {
    detail::appendStringLiteral(out, v);
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      showsPrec(out, 0, v[i]);
    }
    out += ']';
  } else if constexpr (IsOptional<T>::value) {
    if (!v) {
      out += "Nothing";
    } else {
      if (d >= 11) out += '(';
      out += "Just ";
      showsPrec(out, 11, *v);
      if (d >= 11) out += ')';
    }
  } else if constexpr (HandWritten<T>) {
    Describe<T>::showsPrec(out, d, v);
  } else if constexpr (DescribedEnum<T>) {
    out += Describe<T>::shape.names[static_cast<std::size_t>(v)];
  } else if constexpr (DescribedRecord<T>) {
    detail::showRecord(out, d, Describe<T>::shape, v);
  } else {
    static_assert(sizeof(T) == 0, "no display for this type");
  }
}

// The value displayed at precedence 0.
template <class T>
  requires(DescribedRecord<T> || DescribedEnum<T> || HandWritten<T> || IsOptional<T>::value || IsVector<T>::value)
std::string show(const T& v) {
  std::string out;
  showsPrec(out, 0, v);
  return out;
}

// "[", the elements at precedence 0 separated by ",", "]".
template <class T>
std::string showList(const std::vector<T>& xs) {
  std::string out;
  showsPrec(out, 0, xs);
  return out;
}

// ---------------------------------------------------------------------------
// Reading

template <class T>
std::optional<T> readPrec(Lexer& lx, int d);

namespace detail {

// The value without enclosing parentheses, at precedence d.
template <class T>
std::optional<T> readBare(Lexer& lx, int d);

template <class R, class... F>
std::optional<R> readRecord(Lexer& lx, int d, const RecordShape<R, F...>& shape) {
  if (d > 11) return std::nullopt;
  if (!lx.ident(shape.name) || !lx.punct('{')) return std::nullopt;
  R r{};
  bool ok = true;
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        (([&] {
           if (!ok) return;
           if (!first && !lx.punct(',')) return void(ok = false);
           first = false;
           if (!lx.ident(f.name) || !lx.symbol("=")) return void(ok = false);
           using V = std::remove_cvref_t<decltype(r.*(f.member))>;
           std::optional<V> value = readPrec<V>(lx, 0);
           if (!value) return void(ok = false);
           r.*(f.member) = std::move(*value);
         }()),
         ...);
      },
      shape.fields);
  if (!ok || !lx.punct('}')) return std::nullopt;
  return r;
}

template <class T>
std::optional<T> readBare(Lexer& lx, int d) {
  if constexpr (std::is_same_v<T, bool>) {
    if (lx.ident("True")) return true;
    if (lx.ident("False")) return false;
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, std::string>) {
    Lexer::Token t = lx.next();
    if (t.kind != Lexer::Kind::String) return std::nullopt;
    return std::move(t.text);
  } else if constexpr (IsVector<T>::value) {
    using E = typename T::value_type;
    if (!lx.punct('[')) return std::nullopt;
    T xs;
    if (lx.punct(']')) return xs;
    for (;;) {
      std::optional<E> x = readPrec<E>(lx, 0);
      if (!x) return std::nullopt;
      xs.push_back(std::move(*x));
      if (lx.punct(']')) return xs;
      if (!lx.punct(',')) return std::nullopt;
    }
  } else if constexpr (IsOptional<T>::value) {
    using E = typename T::value_type;
    if (lx.ident("Nothing")) return T{};
    if (d > 10 || !lx.ident("Just")) return std::nullopt;
    std::optional<E> x = readPrec<E>(lx, 11);
    if (!x) return std::nullopt;
    return T{std::move(*x)};
  } else if constexpr (HandWritten<T>) {
    return Describe<T>::readPrec(lx, d);
  } else if constexpr (DescribedEnum<T>) {
    Lexer::Token t = lx.next();
    if (t.kind != Lexer::Kind::Ident) return std::nullopt;
    const auto& names = Describe<T>::shape.names;
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == t.text) return static_cast<T>(i);
    return std::nullopt;
  } else if constexpr (DescribedRecord<T>) {
    return readRecord(lx, d, Describe<T>::shape);
  } else {
    static_assert(sizeof(T) == 0, "no reader for this type");
  }
}

}  // namespace detail

// Reads one T at precedence d, inside any number of parentheses (each pair
// resets the precedence to 0).  On no parse the lexer's position is restored.
template <class T>
std::optional<T> readPrec(Lexer& lx, int d) {
  const std::size_t start = lx.position();
  if (lx.punct('(')) {
    std::optional<T> inner = readPrec<T>(lx, 0);
    if (inner && lx.punct(')')) return inner;
    lx.reset(start);
    return std::nullopt;
  }
  std::optional<T> v = detail::readBare<T>(lx, d);
  if (!v) lx.reset(start);
  return v;
}

// The way of reading one T from the start of text at precedence d, with a
// copy of the text after it (so it outlives a temporary text); the grammar
// admits at most one.
template <class T>
[[nodiscard]] std::optional<std::pair<T, std::string>> readsPrec(int d, std::string_view text) {
  Lexer lx(text);
  std::optional<T> v = readPrec<T>(lx, d);
  if (!v) return std::nullopt;
  return std::pair<T, std::string>{std::move(*v), std::string(lx.rest())};
}

// The T that the whole text is, white space around it allowed; nullopt on no
// parse (including any text left over).
template <class T>
[[nodiscard]] std::optional<T> read(std::string_view text) {
  Lexer lx(text);
  std::optional<T> v = readPrec<T>(lx, 0);
  if (!v || !lx.atEnd()) return std::nullopt;
  return v;
}

}  // namespace quiven
