#pragma once
// One description of a record, written once inside it, from which its
// display, reading, equality, ordering and a field-by-field view all come.
// The field names are the members' own names, so they cannot drift.
//
//   struct Point {
//     std::int64_t x = 0;
//     std::int64_t y = 0;
//     LUMO_RECORD(Point, x, y)
//   };
//   lumo::show(Point{1, -2})                  // "Point {x = 1, y = -2}"
//   lumo::read<Point>("(Point {x = 1, y = -2})")
//   Point{1, 2} < Point{1, 3}                 // true: by field, in declaration order
//   static_assert(lumo::fieldCount<Point> == 2);
//
// What the description gives (each only where every field supports it):
//
//   showsPrec   Name {f = v, g = w}, each field at precedence 0, the whole in
//               parentheses at precedence 11 and above (lumo::RecordWriter)
//   readsPrec   the same syntax through lumo::RecordReader: all fields, in
//               order, spelt exactly; at precedence 11 or below
//   == and <=>  field by field in declaration order, the first difference
//               decides (the language's derived equality and ordering)
//
// A field may carry a tag, written (member, Tag).  A tag with a static
// showsPrec(out, prec, value) or readsPrec(reader, prec, value) writes or
// reads that field; any other tag is a mark for generic code to look at
// (visitFields passes it).  The tag lumo::ChainLink (or one derived from it)
// marks a lumo::Link<Self> field as the link of a chain:
//
//   struct Cell {
//     std::int64_t value = 0;
//     lumo::Link<Cell> next;
//     LUMO_RECORD(Cell, value, (next, lumo::ChainLink))
//   };
//
// Display, equality, ordering and destruction follow a chain link in a loop,
// so chains of any length (millions of cells) are printed, compared and
// freed without deep recursion; other fields recurse as usual.
//
// A type that writes its own showsPrec (or ==, <=>, readsPrec) as an
// ordinary function keeps it: the generated ones are templates, which lose to
// it.  Such a layout may walk the same description (forEachField, visitFields).
// The generated functions take exactly the record's type (no conversions),
// and join through argument-dependent lookup, as lumostd's display asks of
// every type of its own: call them unqualified (or through lumo::show and
// lumo::read).
#include <compare>
#include <concepts>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lumo/detail/for_each.hpp"
#include "lumo/read.hpp"
#include "lumo/show.hpp"

// Inside the class body: the description of record Name with the listed
// fields, in declaration order, and its display, reading, equality and
// ordering as friends.
#define LUMO_RECORD(Name, ...)                                                                        \
  friend constexpr auto lumoRecordInfo(::lumo::RecordTag<Name>) noexcept {                            \
    using LumoRecord_ = Name;                                                                         \
    return ::lumo::detail::makeRecordInfo(#Name, LUMO_FOR_EACH_(LUMO_RECORD_FIELD_, __VA_ARGS__));    \
  }                                                                                                   \
  template <class LumoSelf_>                                                                          \
    requires std::same_as<LumoSelf_, Name> && ::lumo::detail::ShowableRecord<LumoSelf_>               \
  friend void showsPrec(std::string& out, int prec, const LumoSelf_& v) {                             \
    ::lumo::showRecord(out, prec, v);                                                                 \
  }                                                                                                   \
  template <class LumoSelf_>                                                                          \
    requires std::same_as<LumoSelf_, Name> && ::lumo::detail::ReadableRecord<LumoSelf_>               \
  friend bool readsPrec(::lumo::Reader& r, int prec, LumoSelf_& v) {                                  \
    return ::lumo::readRecord(r, prec, v);                                                            \
  }                                                                                                   \
  template <class LumoSelf_>                                                                          \
    requires std::same_as<LumoSelf_, Name> && ::lumo::detail::EqualityRecord<LumoSelf_>               \
  friend bool operator==(const LumoSelf_& a, const LumoSelf_& b) {                                    \
    return ::lumo::recordEqual(a, b);                                                                 \
  }                                                                                                   \
  template <class LumoSelf_>                                                                          \
    requires std::same_as<LumoSelf_, Name> && ::lumo::detail::OrderedRecord<LumoSelf_>                \
  friend typename ::lumo::detail::SelfOrdering<LumoSelf_, Name>::type operator<=>(const LumoSelf_& a,  \
                                                                                   const LumoSelf_& b) { \
    return ::lumo::recordCompare(a, b);                                                               \
  }

#define LUMO_RECORD_FIELD_(f) LUMO_CAT_(LUMO_RECORD_FIELD_, LUMO_IS_PAREN_(f))(f)
#define LUMO_RECORD_FIELD_0(m) ::lumo::detail::field<&LumoRecord_::m, void>(#m)
#define LUMO_RECORD_FIELD_1(pair) LUMO_RECORD_FIELD_TAGGED_ pair
#define LUMO_RECORD_FIELD_TAGGED_(m, ...) ::lumo::detail::field<&LumoRecord_::m, __VA_ARGS__>(#m)

namespace lumo {

template <class T>
struct RecordTag {};

// The tag of a field that links a record to the next one of a chain.
struct ChainLink {};

template <class T>
class Link;

// One field of a description: its name, member and tag.
template <auto Member, class Tag>
struct Field {
  std::string_view name;
  using tag = Tag;
  static constexpr auto member = Member;
  static constexpr bool isChainLink = std::is_base_of_v<ChainLink, Tag>;
};

template <class... F>
struct RecordInfo {
  std::string_view name;
  std::tuple<F...> fields;
};

namespace detail {

template <auto Member, class Tag>
constexpr Field<Member, Tag> field(std::string_view name) {
  return {name};
}

template <class... F>
constexpr RecordInfo<F...> makeRecordInfo(std::string_view name, F... fields) {
  return {name, std::tuple<F...>{fields...}};
}

template <class M>
struct MemberOf;
template <class R, class V>
struct MemberOf<V R::*> {
  using type = V;
};

template <class T>
inline constexpr bool isLink = false;
template <class T>
inline constexpr bool isLink<Link<T>> = true;

}  // namespace detail

// A type described by LUMO_RECORD.
template <class T>
concept Record = requires { lumoRecordInfo(RecordTag<T>{}); };

template <Record T>
inline constexpr auto recordInfo = lumoRecordInfo(RecordTag<T>{});

template <Record T>
inline constexpr std::string_view recordName = recordInfo<T>.name;

template <Record T>
inline constexpr std::size_t fieldCount = std::tuple_size_v<decltype(recordInfo<T>.fields)>;

// The type of a field descriptor's member.
template <class F>
using FieldType = typename detail::MemberOf<std::remove_cv_t<decltype(F::member)>>::type;

// Calls f(field) for each field descriptor of T, in declaration order.
template <Record T, class F>
constexpr void forEachField(F&& f) {
  std::apply([&](const auto&... d) { (f(d), ...); }, recordInfo<T>.fields);
}

// Calls f(field, value) for each field of r, in declaration order; the value
// is a reference into r (mutable when r is).
template <class R, class F>
  requires Record<std::remove_const_t<R>>
constexpr void visitFields(R& r, F&& f) {
  forEachField<std::remove_const_t<R>>([&](const auto& d) { f(d, r.*(std::remove_cvref_t<decltype(d)>::member)); });
}

template <Record T>
[[nodiscard]] std::vector<std::string_view> fieldNames() {
  std::vector<std::string_view> names;
  forEachField<T>([&](const auto& d) { names.push_back(d.name); });
  return names;
}

namespace detail {

template <Record T, std::size_t... I>
constexpr std::size_t findChainLink(std::index_sequence<I...>) {
  std::size_t found = sizeof...(I);
  ((std::tuple_element_t<I, decltype(recordInfo<T>.fields)>::isChainLink ? (found = I, 0) : 0), ...);
  return found;
}

template <Record T, std::size_t... I>
constexpr std::size_t countChainLinks(std::index_sequence<I...>) {
  return (std::size_t{0} + ... + (std::tuple_element_t<I, decltype(recordInfo<T>.fields)>::isChainLink ? 1 : 0));
}

}  // namespace detail

// The position of T's chain link, or fieldCount<T> when it has none.
template <Record T>
inline constexpr std::size_t chainLinkIndex = detail::findChainLink<T>(std::make_index_sequence<fieldCount<T>>{});

template <Record T>
inline constexpr bool hasChainLink = chainLinkIndex<T> < fieldCount<T>;

namespace detail {

template <Record T, std::size_t I>
using FieldDesc = std::remove_cvref_t<std::tuple_element_t<I, decltype(recordInfo<T>.fields)>>;

template <Record T>
constexpr bool checkChain() {
  constexpr std::size_t links = countChainLinks<T>(std::make_index_sequence<fieldCount<T>>{});
  static_assert(links <= 1, "a record has at most one chain link");
  if constexpr (links == 1)
    static_assert(std::is_same_v<FieldType<FieldDesc<T, chainLinkIndex<T>>>, Link<T>>,
                  "a chain link is a lumo::Link to a record of the same type");
  return true;
}

template <class Tag, class V>
concept TagShows = requires(std::string& out, const V& v) { Tag::showsPrec(out, 0, v); };
template <class Tag, class V>
concept TagReads = requires(Reader& r, V& v) {
  { Tag::readsPrec(r, 0, v) } -> std::same_as<bool>;
};

// A field that is a Link is taken as able: the record it leads to may be
// this one, and asking would make the answer depend on itself.
template <class D>
constexpr bool fieldShowable() {
  using V = FieldType<D>;
  if constexpr (isLink<V>) return true;
  else if constexpr (!std::is_void_v<typename D::tag> && TagShows<typename D::tag, V>) return true;
  else return Showable<V>;
}
template <class D>
constexpr bool fieldReadable() {
  using V = FieldType<D>;
  if constexpr (isLink<V>) return false;
  else if constexpr (!std::is_void_v<typename D::tag> && TagReads<typename D::tag, V>) return true;
  else return Readable<V>;
}
template <class D>
constexpr bool fieldEqualityComparable() {
  using V = FieldType<D>;
  if constexpr (isLink<V>) return true;
  else return std::equality_comparable<V>;
}
template <class D>
constexpr bool fieldOrdered() {
  using V = FieldType<D>;
  if constexpr (isLink<V>) return true;
  else return std::three_way_comparable<V>;
}

// The ordering category of a field; a Link stands for the record it leads
// to, whose category its other fields bring in.
template <class D>
constexpr auto fieldOrdering() {
  using V = FieldType<D>;
  if constexpr (isLink<V>) return std::type_identity<std::strong_ordering>{};
  else if constexpr (std::three_way_comparable<V>) return std::type_identity<std::compare_three_way_result_t<V>>{};
  else return std::type_identity<void>{};  // no ordering: the record has none either
}

template <class T, std::size_t... I>
constexpr bool allShowable(std::index_sequence<I...>) { return (fieldShowable<FieldDesc<T, I>>() && ...); }
template <class T, std::size_t... I>
constexpr bool allReadable(std::index_sequence<I...>) { return (fieldReadable<FieldDesc<T, I>>() && ...); }
template <class T, std::size_t... I>
constexpr bool allEqualityComparable(std::index_sequence<I...>) {
  return (fieldEqualityComparable<FieldDesc<T, I>>() && ...);
}
template <class T, std::size_t... I>
constexpr bool allOrdered(std::index_sequence<I...>) { return (fieldOrdered<FieldDesc<T, I>>() && ...); }

template <class T>
concept ShowableRecord = Record<T> && allShowable<T>(std::make_index_sequence<fieldCount<T>>{});
template <class T>
concept ReadableRecord = Record<T> && std::is_default_constructible_v<T> &&
                         allReadable<T>(std::make_index_sequence<fieldCount<T>>{});
template <class T>
concept EqualityRecord = Record<T> && allEqualityComparable<T>(std::make_index_sequence<fieldCount<T>>{});

template <class T, std::size_t... I>
constexpr auto orderingOf(std::index_sequence<I...>) {
  return std::type_identity<std::common_comparison_category_t<
      std::strong_ordering, typename decltype(fieldOrdering<FieldDesc<T, I>>())::type...>>{};
}

template <class T>
struct OrderingOfImpl {
  using type = std::compare_three_way_result_t<T>;
};
template <Record T>
struct OrderingOfImpl<T> {
  using type = typename decltype(orderingOf<T>(std::make_index_sequence<fieldCount<T>>{}))::type;
};

}  // namespace detail

// The comparison category of T's <=>: the common one of its fields.
template <class T>
using OrderingOf = typename detail::OrderingOfImpl<T>::type;

namespace detail {
// The result of a record's <=>, for the record itself only: deducing the
// operator for any other argument type fails quietly, before its category
// is asked for.
template <class S, class R>
struct SelfOrdering {};
template <class R>
struct SelfOrdering<R, R> : OrderingOfImpl<R> {};
}  // namespace detail

namespace detail {

template <class T>
concept OrderedRecord = Record<T> && allOrdered<T>(std::make_index_sequence<fieldCount<T>>{});

// Writes one field's value at precedence 0, through its tag when it has one.
template <class D, class V>
void showFieldValue(std::string& out, const V& v) {
  if constexpr (!std::is_void_v<typename D::tag> && TagShows<typename D::tag, V>)
    D::tag::showsPrec(out, 0, v);
  else
    showsPrec(out, 0, v);
}

template <class D, class V>
bool readFieldValue(Reader& r, V& v) {
  if constexpr (!std::is_void_v<typename D::tag> && TagReads<typename D::tag, V>)
    return D::tag::readsPrec(r, 0, v);
  else
    return readsPrec(r, 0, v);
}

// Calls f(field) for the fields of T at positions [From, To).
template <Record T, std::size_t From, std::size_t To, class F>
constexpr void forFieldsIn(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::get<From + I>(recordInfo<T>.fields)), ...);
  }(std::make_index_sequence<To - From>{});
}

// Writes the fields of r at positions [From, To).
template <Record T, std::size_t From, std::size_t To>
void showFieldsIn(RecordWriter& w, const T& r) {
  forFieldsIn<T, From, To>([&](auto d) {
    using D = decltype(d);
    w.fieldWith(d.name, [&](std::string& o) { showFieldValue<D>(o, r.*(D::member)); });
  });
}

}  // namespace detail

// The inline layout of a record: "Name {f = v, ...}", the fields at
// precedence 0, in parentheses at precedence 11 and above; a record without
// fields is its name.  A chain link is followed in a loop.
template <Record T>
void showRecord(std::string& out, int prec, const T& v) {
  static_assert(detail::checkChain<T>());
  if constexpr (!hasChainLink<T>) {
    RecordWriter w(out, prec, recordName<T>);
    detail::showFieldsIn<T, 0, fieldCount<T>>(w, v);
    w.finish();
  } else {
    constexpr std::size_t k = chainLinkIndex<T>;
    constexpr std::size_t n = fieldCount<T>;
    using L = detail::FieldDesc<T, k>;
    // Each cell but the last is left open after "Just (" and closed, with the
    // fields after its link, once the chain has ended.
    std::vector<std::pair<RecordWriter, const T*>> open;
    showParen(out, prec >= kAppPrec, [&] {
      const T* cell = &v;
      for (;;) {
        RecordWriter w(out, 0, recordName<T>);
        detail::showFieldsIn<T, 0, k>(w, *cell);
        const Link<T>& next = cell->*(L::member);
        const std::string_view linkName = std::get<k>(recordInfo<T>.fields).name;
        if (!next) {
          w.fieldWith(linkName, [](std::string& o) { o += "Nothing"; });
          detail::showFieldsIn<T, k + 1, n>(w, *cell);
          w.finish();
          break;
        }
        w.fieldWith(linkName, [](std::string& o) { o += "Just ("; });
        open.emplace_back(w, cell);
        cell = next.get();
      }
      while (!open.empty()) {
        out += ')';
        auto& [w, c] = open.back();
        detail::showFieldsIn<T, k + 1, n>(w, *c);
        w.finish();
        open.pop_back();
      }
    });
  }
}

// Reads the record syntax into a fresh value; out is untouched on no parse.
template <Record T>
[[nodiscard]] bool readRecord(Reader& r, int prec, T& out) {
  T value{};
  RecordReader rr(r, prec, recordName<T>);
  visitFields(value, [&](const auto& d, auto& field) {
    using D = std::remove_cvref_t<decltype(d)>;
    rr.fieldWith(d.name, [&](Reader& rd) { return detail::readFieldValue<D>(rd, field); });
  });
  if (!rr.finish()) return false;
  out = std::move(value);
  return true;
}

namespace detail {

// Compares the fields [From, To) of a and b with cmp(x, y) -> R, stopping at
// the first result that is not `same`.
template <Record T, std::size_t From, std::size_t To, class R, class Cmp>
R compareRange(const T& a, const T& b, R same, Cmp cmp) {
  R r = same;
  forFieldsIn<T, From, To>([&](auto d) {
    using D = decltype(d);
    if (r == same) r = cmp(a.*(D::member), b.*(D::member));
  });
  return r;
}

// The chain walk shared by equality and ordering: the fields before the link
// level by level going down, then the fields after it from the deepest level
// back up.  linkResult(x, y) decides two links that do not both lead on.
template <Record T, class R, class Cmp, class Missing>
R compareChain(const T& a, const T& b, R same, Cmp cmp, Missing missing) {
  constexpr std::size_t k = chainLinkIndex<T>;
  constexpr std::size_t n = fieldCount<T>;
  using L = FieldDesc<T, k>;
  std::vector<std::pair<const T*, const T*>> levels;
  const T* x = &a;
  const T* y = &b;
  R r = same;
  for (;;) {
    r = compareRange<T, 0, k>(*x, *y, same, cmp);
    if (r != same) break;
    levels.emplace_back(x, y);
    const Link<T>& nx = x->*(L::member);
    const Link<T>& ny = y->*(L::member);
    if (!nx || !ny) {
      r = missing(static_cast<bool>(nx), static_cast<bool>(ny));
      break;
    }
    x = nx.get();
    y = ny.get();
  }
  for (auto it = levels.rbegin(); it != levels.rend() && r == same; ++it)
    r = compareRange<T, k + 1, n>(*it->first, *it->second, same, cmp);
  return r;
}

}  // namespace detail

// Field by field in declaration order, stopping at the first difference.
template <Record T>
[[nodiscard]] bool recordEqual(const T& a, const T& b) {
  static_assert(detail::checkChain<T>());
  auto eq = [](const auto& x, const auto& y) -> bool { return x == y; };
  if constexpr (!hasChainLink<T>) {
    return detail::compareRange<T, 0, fieldCount<T>>(a, b, true, eq);
  } else {
    return detail::compareChain<T>(a, b, true, eq, [](bool x, bool y) { return x == y; });
  }
}

// Lexicographic over the fields in declaration order.
template <Record T>
[[nodiscard]] OrderingOf<T> recordCompare(const T& a, const T& b) {
  static_assert(detail::checkChain<T>());
  using R = OrderingOf<T>;
  auto cmp = [](const auto& x, const auto& y) -> R { return x <=> y; };
  if constexpr (!hasChainLink<T>) {
    return detail::compareRange<T, 0, fieldCount<T>>(a, b, R::equivalent, cmp);
  } else {
    return detail::compareChain<T>(a, b, R(R::equivalent), cmp, [](bool x, bool y) -> R { return x <=> y; });
  }
}

// An optional link to an immutable record, shared by every copy: absent
// ("Nothing") or present ("Just" and the record at precedence 11).  Equal
// when both are absent or both hold equal records; absent orders first.
// When T's chain link is a Link<T>, a chain whose cells nobody else holds is
// freed cell by cell, without recursion.
template <class T>
class Link {
 public:
  Link() noexcept = default;
  Link(std::nullopt_t) noexcept {}                               // NOLINT: implicit, as for optional
  Link(T value) : p_(std::make_shared<T>(std::move(value))) {}  // NOLINT: implicit, as for optional
  explicit Link(std::shared_ptr<T> p) noexcept : p_(std::move(p)) {}
  Link(const Link&) = default;
  Link(Link&&) noexcept = default;
  Link& operator=(const Link&) = default;
  Link& operator=(Link&&) noexcept = default;
  ~Link() { release(); }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  [[nodiscard]] bool has_value() const noexcept { return p_ != nullptr; }
  const T& operator*() const noexcept { return *p_; }
  const T* operator->() const noexcept { return p_.get(); }
  [[nodiscard]] const T* get() const noexcept { return p_.get(); }
  [[nodiscard]] const T& value() const {
    if (!p_) throw std::bad_optional_access();
    return *p_;
  }

  friend bool operator==(const Link& a, const Link& b) {
    if (a.p_ == b.p_) return true;
    if (!a.p_ || !b.p_) return false;
    return *a.p_ == *b.p_;
  }
  template <class U = T>
  friend OrderingOf<U> operator<=>(const Link& a, const Link& b) {
    if (!a.p_ || !b.p_) return static_cast<bool>(a.p_) <=> static_cast<bool>(b.p_);
    return *a.p_ <=> *b.p_;
  }
  friend void showsPrec(std::string& out, int prec, const Link& l) {
    if (!l) {
      out += "Nothing";
      return;
    }
    showConstructor(out, prec, "Just", *l);
  }

 private:
  void release() noexcept {
    if constexpr (requires { requires hasChainLink<T>; }) {
      using L = detail::FieldDesc<T, chainLinkIndex<T>>;
      while (p_ && p_.use_count() == 1) {
        // The cell is ours alone: take its link out before it goes.
        std::shared_ptr<T> rest = std::move((p_.get()->*(L::member)).p_);
        p_ = std::move(rest);
      }
    }
    p_.reset();
  }

  std::shared_ptr<T> p_;
};

}  // namespace lumo
