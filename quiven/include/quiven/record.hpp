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
//
// Every described type joins lumostd's display and reading (through
// lumo::Form), so it nests in lumo's containers and lumo::show / lumo::read
// take it as they take an int; quiven::show and quiven::read are those.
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

#include <lumo/read.hpp>
#include <lumo/show.hpp>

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
// hand-written pair `showsPrec(out, d, v)` / `readsPrec(reader, d, v) -> bool`
// (the reader follows enclosing parentheses itself, as lumo::parens does).
template <class T>
struct Describe;

// ---------------------------------------------------------------------------
// Display and reading

template <class T>
concept HandWritten = requires(std::string& out, const T& v, lumo::Reader& r, T& into) {
  Describe<T>::showsPrec(out, 0, v);
  { Describe<T>::readsPrec(r, 0, into) } -> std::same_as<bool>;
};

template <class T>
concept DescribedRecord = requires { Describe<T>::shape.fields; };

template <class T>
concept DescribedEnum = std::is_enum_v<T> && requires { Describe<T>::shape.names; };

template <class T>
concept Described = HandWritten<T> || DescribedRecord<T> || DescribedEnum<T>;

// The prober's values print and read as lumostd's do: showsPrec(out, d, v),
// show(v), read<T>(text), readsPrec(reader, d, v).
using lumo::read;
using lumo::readsPrec;
using lumo::show;
using lumo::showsPrec;

namespace detail {

template <class R, class... F>
void showRecord(std::string& out, int d, const RecordShape<R, F...>& shape, const R& v) {
  if (shape.layout == Layout::Inline) {
    lumo::RecordWriter w(out, d, shape.name);
    std::apply([&](const auto&... f) { (w.field(f.name, v.*(f.member)), ...); }, shape.fields);
    w.finish();
    return;
  }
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
}

// Either layout reads the same record syntax.  The fields go into a fresh
// value, so that out is untouched on no parse.
template <class R, class... F>
bool readRecord(lumo::Reader& r, int d, const RecordShape<R, F...>& shape, R& out) {
  R value{};
  lumo::RecordReader rr(r, d, shape.name);
  std::apply([&](const auto&... f) { (rr.field(f.name, value.*(f.member)), ...); }, shape.fields);
  if (!rr.finish()) return false;
  out = std::move(value);
  return true;
}

template <Described T>
void showDescribed(std::string& out, int d, const T& v) {
  if constexpr (HandWritten<T>) {
    Describe<T>::showsPrec(out, d, v);
  } else if constexpr (DescribedEnum<T>) {
    out += Describe<T>::shape.names[static_cast<std::size_t>(v)];
  } else {
    showRecord(out, d, Describe<T>::shape, v);
  }
}

template <Described T>
bool readDescribed(lumo::Reader& r, int d, T& out) {
  if constexpr (HandWritten<T>) {
    return Describe<T>::readsPrec(r, d, out);
  } else if constexpr (DescribedEnum<T>) {
    std::optional<std::size_t> i = lumo::readConstructorName(r, Describe<T>::shape.names);
    if (!i) return false;
    out = static_cast<T>(*i);
    return true;
  } else {
    return readRecord(r, d, Describe<T>::shape, out);
  }
}

}  // namespace detail

// "[", the elements at precedence 0 separated by ",", "]".
template <class T>
std::string showList(const std::vector<T>& xs) {
  return show(xs);
}

// The way of reading one T from the start of text at precedence d, with a
// copy of the text after it (so it outlives a temporary text); the grammar
// admits at most one.
template <class T>
[[nodiscard]] std::optional<std::pair<T, std::string>> readsPrec(int d, std::string_view text) {
  lumo::Reader r(text);
  T value{};
  if (!readsPrec(r, d, value)) return std::nullopt;
  return std::pair<T, std::string>{std::move(value), std::string(r.rest())};
}

}  // namespace quiven

// The described types, those of other namespaces (the platform's) included,
// print and read through their description.
template <class T>
  requires quiven::Described<T>
struct lumo::Form<T> {
  static void showsPrec(std::string& out, int d, const T& v) { quiven::detail::showDescribed(out, d, v); }
  static bool readsPrec(lumo::Reader& r, int d, T& v) { return quiven::detail::readDescribed(r, d, v); }
};
