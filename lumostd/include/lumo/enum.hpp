#pragma once
// The one table of an enumeration's constructor names, from which its
// display, its reading and the enumeration operations come.
//
//   namespace colours {
//   enum class Colour { Red, Green, Blue };
//   LUMO_ENUM(Colour, Red, Green, Blue)   // at namespace scope, after the enum
//   }
//   lumo::show(colours::Colour::Green)              // "Green", at every precedence
//   lumo::read<colours::Colour>("((Blue))")         // Colour::Blue
//   lumo::succ(colours::Colour::Red)                // Colour::Green
//   lumo::toEnum<colours::Colour>(7)                // throws lumo::EnumRangeError
//
// The names are the enumerators themselves (Colour::Red must exist), and the
// table checks when it is compiled that the n-th name is the enumerator of
// value n, so the names cannot drift from the enumeration.
//
//   operation          result                      failure
//   fromEnum(e)        its position, from 0
//   toEnum<E>(n)       the value at position n     EnumRangeError outside 0..count-1
//   succ(e), pred(e)   the next / previous value   ErrorCall at the last / first
//   minBound<E>, maxBound<E>, enumCount<E>, enumName(e), enumNames<E>()
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "lumo/detail/for_each.hpp"
#include "lumo/exceptions.hpp"
#include "lumo/read.hpp"
#include "lumo/show.hpp"

// Defines the table of enumeration E (a scoped or unscoped enum, possibly a
// member of a class) and its showsPrec and readsPrec beside it.
#define LUMO_ENUM(E, ...)                                                                          \
  [[maybe_unused]] constexpr auto lumoEnumTable(::lumo::EnumTag<E>) noexcept {                     \
    using LumoEnum_ = E;                                                                           \
    return ::lumo::detail::makeEnumTable<E>(#E, LUMO_FOR_EACH_(LUMO_ENUM_ENTRY_, __VA_ARGS__));    \
  }                                                                                                \
  static_assert(::lumo::detail::inOrder(lumoEnumTable(::lumo::EnumTag<E>{})),                     \
                "LUMO_ENUM(" #E ", ...): the n-th name must be the enumerator of value n");       \
  [[maybe_unused]] inline void showsPrec(std::string& out, int prec, E v) {                        \
    ::lumo::showEnum(out, prec, v);                                                                \
  }                                                                                                \
  [[maybe_unused]] inline bool readsPrec(::lumo::Reader& r, int prec, E& v) {                      \
    return ::lumo::readEnum(r, prec, v);                                                           \
  }
#define LUMO_ENUM_ENTRY_(a) ::lumo::detail::EnumEntry<LumoEnum_>{LumoEnum_::a, #a}

namespace lumo {

template <class E>
struct EnumTag {};

template <class E, std::size_t N>
struct EnumTable {
  std::string_view type;
  std::array<std::string_view, N> names;
  std::array<E, N> values;
};

namespace detail {

template <class E>
struct EnumEntry {
  E value;
  std::string_view name;
};

template <class E, class... Entry>
constexpr EnumTable<E, sizeof...(Entry)> makeEnumTable(std::string_view type, Entry... entries) {
  return {type, {entries.name...}, {entries.value...}};
}

template <class E, std::size_t N>
constexpr bool inOrder(const EnumTable<E, N>& t) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(t.values[i]) != i) return false;
  return N > 0;
}

}  // namespace detail

// An enumeration with a LUMO_ENUM table.
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires { lumoEnumTable(EnumTag<E>{}); };

template <NamedEnum E>
inline constexpr auto enumTable = lumoEnumTable(EnumTag<E>{});

template <NamedEnum E>
inline constexpr std::size_t enumCount = enumTable<E>.names.size();

template <NamedEnum E>
inline constexpr E minBound = static_cast<E>(0);

template <NamedEnum E>
inline constexpr E maxBound = static_cast<E>(enumCount<E> - 1);

template <NamedEnum E>
[[nodiscard]] constexpr std::span<const std::string_view> enumNames() noexcept {
  return enumTable<E>.names;
}

// The constructor name of e; empty for a value outside the enumeration (one
// made by a cast).
template <NamedEnum E>
[[nodiscard]] constexpr std::string_view enumName(E e) noexcept {
  const auto i = static_cast<std::size_t>(e);
  return i < enumCount<E> ? enumTable<E>.names[i] : std::string_view();
}

template <NamedEnum E>
[[nodiscard]] constexpr std::int64_t fromEnum(E e) noexcept {
  return static_cast<std::int64_t>(e);
}

template <NamedEnum E>
[[nodiscard]] E toEnum(std::int64_t n) {
  if (n < 0 || static_cast<std::uint64_t>(n) >= enumCount<E>)
    throw EnumRangeError(enumTable<E>.type, n, 0, static_cast<std::int64_t>(enumCount<E>) - 1);
  return static_cast<E>(n);
}

template <NamedEnum E>
[[nodiscard]] E succ(E e) {
  if (fromEnum(e) >= static_cast<std::int64_t>(enumCount<E>) - 1)
    throw ErrorCall("succ{" + std::string(enumTable<E>.type) +
                    "}: tried to take `succ' of last tag in enumeration");
  return static_cast<E>(fromEnum(e) + 1);
}

template <NamedEnum E>
[[nodiscard]] E pred(E e) {
  if (fromEnum(e) <= 0)
    throw ErrorCall("pred{" + std::string(enumTable<E>.type) +
                    "}: tried to take `pred' of first tag in enumeration");
  return static_cast<E>(fromEnum(e) - 1);
}

// The constructor name, never in parentheses.
template <NamedEnum E>
void showEnum(std::string& out, int, E e) {
  out += enumName(e);
}

// One of the constructor names, inside any number of parentheses, at any
// precedence.
template <NamedEnum E>
[[nodiscard]] bool readEnum(Reader& r, int, E& out) {
  const std::optional<std::size_t> i = readConstructorName(r, enumNames<E>());
  if (!i) return false;
  out = static_cast<E>(*i);
  return true;
}

}  // namespace lumo
