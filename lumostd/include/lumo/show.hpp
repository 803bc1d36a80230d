#pragma once
// Display of values in Lumo's own syntax, with a precedence argument, the way
// Lumo programs print them.  Every function appends to the caller's string.
//
//   std::string s;
//   lumo::showsPrec(s, 11, std::optional<int>(-3));     // s == "(Just (-3))"
//   lumo::show(std::vector<std::string>{"a\n", "b"});   // "[\"a\\n\",\"b\"]"
//
// A type of your own joins by declaring, in its own namespace (found by ADL),
//
//   void showsPrec(std::string& out, int prec, const Point& p) {
//     lumo::RecordWriter(out, prec, "Point").field("x", p.x).field("y", p.y).finish();
//   }                                               // Point {x = 1, y = -2}
//
// A type whose namespace is not yours (another library's enumeration, say)
// joins by specialising lumo::Form<T> with a static showsPrec of the same
// shape (and, for reading, a static readsPrec; see lumo/read.hpp):
//
//   template <> struct lumo::Form<other::Colour> {
//     static void showsPrec(std::string& out, int prec, other::Colour c);
//   };
//
// Precedence rules (prec is the precedence of the surrounding context; 11 is
// the argument of a constructor):
//
//   value              prec 0            prec 7              prec 11
//   -5                 -5                (-5)                (-5)
//   -0.0               -0.0              (-0.0)              (-0.0)
//   Just 3             Just 3            Just 3              (Just 3)
//   Point {x = 1}      Point {x = 1}     Point {x = 1}       (Point {x = 1})
//
// Floating-point numbers take the shortest digits that read back:
//
//   0.1 -> 0.1     5 -> 5.0     0.01 -> 1.0e-2     12345000 -> 1.2345e7
//   1e7 -> 1.0e7   9999999 -> 9999999.0            inf -> Infinity   nan -> NaN
//
// Literals (UTF-8 in; a code point from 128 up is a decimal escape, so an
// invalid byte b, decoded as U+DC00+b, prints as \56448 and friends):
//
//   'a' -> 'a'    '\'' -> '\''    '"' -> '"'    U+00E9 -> '\233'
//   "a\"b" -> "a\"b"   "\x0e" "H" -> "\SO\&H"   "\x80" "1" -> "\56448\&1"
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

#include "lumo/export.hpp"

namespace lumo {

// A machine address, shown as "0x" and 16 lower-case hex digits.
struct Addr {
  std::uintptr_t value = 0;
  friend bool operator==(const Addr&, const Addr&) = default;
  friend auto operator<=>(const Addr&, const Addr&) = default;
};

// The precedence of a constructor's argument: a value shown at this precedence
// that is not atomic is put in parentheses.
inline constexpr int kAppPrec = 11;

// The display (and reading) of a type that cannot join through its own
// namespace; left undefined for every type nobody specialises it for.
template <class T>
struct Form;

// Literal text, escaped as Lumo writes it, with its quotes.
LUMO_API void showStringLiteral(std::string& out, std::string_view utf8);
LUMO_API void showStringLiteral(std::string& out, std::u32string_view codePoints);
LUMO_API void showCharLiteral(std::string& out, char32_t c);

// The basic values.
LUMO_API void showsPrec(std::string& out, int prec, bool v);
LUMO_API void showsPrec(std::string& out, int prec, char32_t c);
LUMO_API void showsPrec(std::string& out, int prec, double v);
LUMO_API void showsPrec(std::string& out, int prec, float v);
LUMO_API void showsPrec(std::string& out, int prec, Addr a);
inline void showsPrec(std::string& out, int, std::string_view s) { showStringLiteral(out, s); }
inline void showsPrec(std::string& out, int, const std::string& s) { showStringLiteral(out, s); }
inline void showsPrec(std::string& out, int, const char* s) { showStringLiteral(out, std::string_view(s)); }
inline void showsPrec(std::string& out, int, char* s) { showStringLiteral(out, std::string_view(s)); }
inline void showsPrec(std::string& out, int, std::u32string_view s) { showStringLiteral(out, s); }
inline void showsPrec(std::string& out, int, const std::u32string& s) { showStringLiteral(out, s); }
// A plain char is a byte of UTF-8 text, not a character: say which you mean
// (char32_t for a character, an integer type for a number).
void showsPrec(std::string& out, int prec, char c) = delete;
// Any other pointer would silently turn into a bool: show an Addr instead.
template <class T>
void showsPrec(std::string& out, int prec, T* p) = delete;

namespace detail {
LUMO_API void showSigned(std::string& out, int prec, long long v);
LUMO_API void showUnsigned(std::string& out, unsigned long long v);

template <class T>
inline constexpr bool isCharType = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
                                   std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
                                   std::is_same_v<T, char32_t>;
}  // namespace detail

// Integers of every width, in decimal.
template <std::integral T>
  requires(!std::is_same_v<T, bool> && !detail::isCharType<T>)
void showsPrec(std::string& out, int prec, T v) {
  if constexpr (std::is_signed_v<T>)
    detail::showSigned(out, prec, static_cast<long long>(v));
  else
    detail::showUnsigned(out, static_cast<unsigned long long>(v));
}

// A type displayed through its Form specialisation.
template <class T>
  requires requires(std::string& out, int prec, const T& v) { Form<T>::showsPrec(out, prec, v); }
void showsPrec(std::string& out, int prec, const T& v) {
  Form<T>::showsPrec(out, prec, v);
}

// The containers; declared before they are defined so that they nest.
template <class T> void showsPrec(std::string& out, int prec, const std::optional<T>& v);
template <class T, class A> void showsPrec(std::string& out, int prec, const std::vector<T, A>& v);
template <class A, class B> void showsPrec(std::string& out, int prec, const std::pair<A, B>& v);
template <class... T> void showsPrec(std::string& out, int prec, const std::tuple<T...>& v);

// A type that can be shown: its showsPrec is found here or by ADL.
template <class T>
concept Showable = requires(std::string& s, const T& v) { showsPrec(s, 0, v); };

template <class T>
void showsPrec(std::string& out, int prec, const std::optional<T>& v) {
  if (!v) {
    out += "Nothing";
    return;
  }
  bool paren = prec >= kAppPrec;
  if (paren) out += '(';
  out += "Just ";
  showsPrec(out, kAppPrec, *v);
  if (paren) out += ')';
}

// Any sequence in the list form: "[", the elements at precedence 0
// separated by ",", "]".
template <class Range>
void showListOf(std::string& out, const Range& v) {
  out += '[';
  bool first = true;
  for (const auto& x : v) {
    if (!first) out += ',';
    first = false;
    showsPrec(out, 0, x);
  }
  out += ']';
}

template <class T, class A>
void showsPrec(std::string& out, int, const std::vector<T, A>& v) {
  showListOf(out, v);
}

template <class A, class B>
void showsPrec(std::string& out, int, const std::pair<A, B>& v) {
  out += '(';
  showsPrec(out, 0, v.first);
  out += ',';
  showsPrec(out, 0, v.second);
  out += ')';
}

template <class... T>
void showsPrec(std::string& out, int, const std::tuple<T...>& v) {
  out += '(';
  std::apply(
      [&out](const auto&... xs) {
        bool first = true;
        ((out += first ? "" : ",", first = false, showsPrec(out, 0, xs)), ...);
      },
      v);
  out += ')';
}

// The whole display of a value, at precedence 0.
template <class T>
[[nodiscard]] std::string show(const T& v) {
  std::string out;
  showsPrec(out, 0, v);
  return out;
}

// Appends body's output, in parentheses when `paren` holds.
template <class F>
void showParen(std::string& out, bool paren, F&& body) {
  if (paren) out += '(';
  std::forward<F>(body)();
  if (paren) out += ')';
}

// Record syntax: "Name {a = 1, b = 2}", fields at precedence 0, the whole in
// parentheses at precedence 11 and above.  A record without fields is its name.
//
//   lumo::RecordWriter(out, prec, "Nm").field("nmProgram", p).finish();
class RecordWriter {
 public:
  RecordWriter(std::string& out, int prec, std::string_view name)
      : out_(out), name_(name), paren_(prec >= kAppPrec) {}

  template <class T>
  RecordWriter& field(std::string_view name, const T& value) {
    beginField(name);
    showsPrec(out_, 0, value);
    return *this;
  }

  // A field whose value the caller writes: body(out) appends it.
  template <class F>
  RecordWriter& fieldWith(std::string_view name, F&& body) {
    beginField(name);
    std::forward<F>(body)(out_);
    return *this;
  }

  void finish() {
    if (!started_) {
      out_ += name_;
      return;
    }
    out_ += '}';
    if (paren_) out_ += ')';
  }

 private:
  void beginField(std::string_view name) {
    if (!started_) {
      if (paren_) out_ += '(';
      out_ += name_;
      out_ += " {";
      started_ = true;
    } else {
      out_ += ", ";
    }
    out_ += name;
    out_ += " = ";
  }

  std::string& out_;
  std::string_view name_;
  bool paren_;
  bool started_ = false;
};

// A constructor applied to positional arguments: "Foo a b", each argument at
// precedence 11, the whole in parentheses at precedence 11 and above; without
// arguments just the name, never in parentheses.
//
//   showConstructor(out, 11, "WhatNextUnknownValue", 7)  appends "(WhatNextUnknownValue 7)"
template <class... Args>
void showConstructor(std::string& out, int prec, std::string_view name, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    (void)prec;
    out += name;
  } else {
    bool paren = prec >= kAppPrec;
    if (paren) out += '(';
    out += name;
    ((out += ' ', showsPrec(out, kAppPrec, args)), ...);
    if (paren) out += ')';
  }
}

}  // namespace lumo
