#pragma once
// The printed and read forms of the prober's values.  Every record is
// described once, inside it, with LUMO_RECORD (lumo/record.hpp) and every
// enumeration with LUMO_ENUM, so that display, reading, equality and
// ordering come from that one list and the field names are the members'.
// What Quiven adds is its two layouts over the same description:
//
//   struct Ar {
//     Program arMkArchive;
//     bool arIsGnu = false;
//     LUMO_RECORD(Ar, arMkArchive, arIsGnu)
//   };
//   inline void showsPrec(std::string& out, int, const Ar& a) { quiven::showBlock(out, a); }
//
// | value                 | printed at precedence d                               |
// |-----------------------|-------------------------------------------------------|
// | Bool                  | True / False                                          |
// | string                | a string literal with the language's escapes          |
// | list                  | [a,b,c] (elements at precedence 0, no blanks)         |
// | optional              | Nothing / Just x (x at 11); (Just x) when d >= 11     |
// | enumeration           | its constructor name, never in parentheses            |
// | record                | Name {f = v, g = w}; in parentheses when d >= 11      |
// | Block layout          | "Name\n{ f = v\n, g = w\n}\n", never in parentheses   |
// | spaced layout         | "Name { f = v , g = w }", never in parentheses        |
//
// Reading skips white space (Unicode spaces and line breaks included) between
// lexemes, accepts any number of parentheses around any value, and accepts a
// record only at a precedence of at most 11 (so after Just, bare or in
// parentheses).  Fields must come all, once, in order and spelt exactly.
// Every layout reads back with the same record reader.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <lumo/enum.hpp>
#include <lumo/read.hpp>
#include <lumo/record.hpp>
#include <lumo/show.hpp>

namespace quiven {

// The prober's values print and read as lumostd's do: showsPrec(out, d, v),
// show(v), read<T>(text), readsPrec(reader, d, v).
using lumo::read;
using lumo::readsPrec;
using lumo::show;
using lumo::showsPrec;

namespace detail {

// One field's value at precedence 0, through its tag when the tag writes it.
template <class D, class V>
void showLayoutField(std::string& out, const V& v) {
  using Tag = typename D::tag;
  if constexpr (requires { Tag::showsPrec(out, 0, v); })
    Tag::showsPrec(out, 0, v);
  else
    showsPrec(out, 0, v);
}

// The fields of r, each after its separator: open before the first, sep
// before the others, then close.
template <lumo::Record R>
void showLaidOut(std::string& out, const R& r, std::string_view open, std::string_view sep,
                 std::string_view close) {
  out += lumo::recordName<R>;
  bool first = true;
  lumo::visitFields(r, [&](const auto& d, const auto& v) {
    out += first ? open : sep;
    first = false;
    out += d.name;
    out += " = ";
    showLayoutField<std::remove_cvref_t<decltype(d)>>(out, v);
  });
  out += close;
}

}  // namespace detail

// The Block layout: the name on a line of its own, then one line per field
// ("{ f = v", ", g = w") and "}", each ended by a line feed; never in
// parentheses, whatever the precedence.
template <lumo::Record R>
void showBlock(std::string& out, const R& r) {
  static_assert(lumo::fieldCount<R> > 0, "a block lists at least one field");
  detail::showLaidOut(out, r, "\n{ ", "\n, ", "\n}\n");
}

// The spaced layout: "Name { f = v , g = w }" on one line; never in
// parentheses, whatever the precedence.
template <lumo::Record R>
void showSpaced(std::string& out, const R& r) {
  static_assert(lumo::fieldCount<R> > 0, "a spaced record lists at least one field");
  detail::showLaidOut(out, r, " { ", " , ", " }");
}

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
