#pragma once
// One description of a record's fields, written once per record, from which
// display, equality, ordering, the generic view and (for the closure model)
// mapping, folding and traversal are all derived.
//
//   struct Point {
//     Int x; Word64 y;
//     static constexpr std::string_view kName = "Point";
//     static constexpr std::string_view kModule = "Main";
//     TOLMER_FIELDS(Point, (x, Plain), (y, Word64))   // field descriptions named after the members
//   };
//   tolmer::record::show(p);   // "Point {x = 1, y = 2}"
//
//   role        what the field is            printed as
//   Plain       any value with a showsPrec   its display at precedence 0
//   Word64      a 64-bit unsigned count      through the Integer display
//   Int64       a 64-bit signed count        through the Integer display
//   Pos         one reference b              b's display; one element position
//   PosList     a list of b                  a list; one position per element
//   PosOpt      an optional b                Nothing / Just b; a position when present
//   Nested      a record over b              its display; its own positions
//   NestedList  a list of records over b     a list; their positions in order
#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tolmer/show.hpp"

// The members every alternative of a closure sum declares, over its element
// type B: its name, its rebinding to another element type and its field
// descriptions, one (member, role) pair per field, the field named after its
// member.
//
//   template <class B>
//   struct Thunk {
//     StgInfoTable info;
//     std::vector<B> payload;
//     TOLMER_RECORD(Thunk, (info, Plain), (payload, PosList))
//   };
#define TOLMER_RECORD(Name, ...)                          \
  static constexpr std::string_view kName = #Name;        \
  using element_type = B;                                 \
  template <class C>                                      \
  using rebind = Name<C>;                                 \
  TOLMER_FIELDS(Name, __VA_ARGS__)

// The field descriptions alone, for a record that is not over an element type.
#define TOLMER_FIELDS(Name, ...)                          \
  static constexpr auto fields() {                        \
    using S = Name;                                       \
    return std::tuple{TOLMER_RECORD_FIELDS_(__VA_ARGS__)}; \
  }

// A field list of any length, expanded by rescanning (up to 256 fields).
#define TOLMER_RECORD_FIELDS_(...) __VA_OPT__(TOLMER_EXPAND_(TOLMER_FIELDS_HELPER_(__VA_ARGS__)))
#define TOLMER_FIELDS_HELPER_(f, ...) TOLMER_FIELD_ f __VA_OPT__(, TOLMER_FIELDS_AGAIN_ TOLMER_PARENS_(__VA_ARGS__))
#define TOLMER_FIELDS_AGAIN_() TOLMER_FIELDS_HELPER_
#define TOLMER_PARENS_ ()
#define TOLMER_FIELD_(member, role) ::tolmer::record::field<&S::member, ::tolmer::record::Role::role>(#member)
#define TOLMER_EXPAND_(...) TOLMER_EXPAND3_(TOLMER_EXPAND3_(TOLMER_EXPAND3_(TOLMER_EXPAND3_(__VA_ARGS__))))
#define TOLMER_EXPAND3_(...) TOLMER_EXPAND2_(TOLMER_EXPAND2_(TOLMER_EXPAND2_(TOLMER_EXPAND2_(__VA_ARGS__))))
#define TOLMER_EXPAND2_(...) TOLMER_EXPAND1_(TOLMER_EXPAND1_(TOLMER_EXPAND1_(TOLMER_EXPAND1_(__VA_ARGS__))))
#define TOLMER_EXPAND1_(...) __VA_ARGS__

namespace tolmer {

// A present value shared among records (never absent).
template <class T>
class Shared {
 public:
  Shared() : p_(std::make_shared<const T>()) {}
  Shared(T v) : p_(std::make_shared<const T>(std::move(v))) {}  // NOLINT: implicit from a value
  explicit Shared(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  const T& operator*() const noexcept { return *p_; }
  const T* operator->() const noexcept { return p_.get(); }
  const std::shared_ptr<const T>& ptr() const noexcept { return p_; }
  friend bool operator==(const Shared& a, const Shared& b) { return a.p_ == b.p_ || *a.p_ == *b.p_; }
  friend auto operator<=>(const Shared& a, const Shared& b) {
    using R = decltype(*a.p_ <=> *b.p_);
    if (a.p_ == b.p_) return R(std::strong_ordering::equal);
    return *a.p_ <=> *b.p_;
  }

 private:
  std::shared_ptr<const T> p_;
};
template <class T>
void showsPrec(std::string& out, int prec, const Shared<T>& s) { showsPrec(out, prec, *s); }

// The link of T that long chains run through; a chain is taken apart without
// recursion when its last owner lets go.
template <class T>
struct ChainLink { static constexpr bool kHas = false; };

// An optional value shared among records: absent, or present with a record.
// Equal when both are absent or both hold equal records; absent orders first.
template <class T>
class Opt {
 public:
  Opt() noexcept = default;
  Opt(std::nullopt_t) noexcept {}  // NOLINT
  Opt(T v) : p_(std::make_shared<const T>(std::move(v))) {}  // NOLINT: implicit from a value
  explicit Opt(std::shared_ptr<const T> p) noexcept : p_(std::move(p)) {}
  Opt(const Opt&) = default;
  Opt(Opt&&) noexcept = default;
  Opt& operator=(const Opt&) = default;
  Opt& operator=(Opt&& o) noexcept { p_.swap(o.p_); return *this; }
  ~Opt() {
    if constexpr (ChainLink<T>::kHas) {
      // Unlink a chain whose cells nobody else holds one cell at a time.
      while (p_ && p_.use_count() == 1) {
        auto& link = const_cast<T&>(*p_).*(ChainLink<T>::member);
        std::shared_ptr<const T> next = std::move(link.p_);
        p_ = std::move(next);
      }
    }
  }

  explicit operator bool() const noexcept { return p_ != nullptr; }
  bool has_value() const noexcept { return p_ != nullptr; }
  const T& operator*() const noexcept { return *p_; }
  const T* operator->() const noexcept { return p_.get(); }
  const T& value() const { if (!p_) throw std::bad_optional_access(); return *p_; }
  const std::shared_ptr<const T>& ptr() const noexcept { return p_; }

  friend bool operator==(const Opt& a, const Opt& b) {
    if (a.p_ == b.p_) return true;
    if (!a.p_ || !b.p_) return false;
    return *a.p_ == *b.p_;
  }
  friend std::strong_ordering operator<=>(const Opt& a, const Opt& b) {
    if (a.p_ == b.p_) return std::strong_ordering::equal;
    if (!a.p_) return std::strong_ordering::less;
    if (!b.p_) return std::strong_ordering::greater;
    return *a.p_ <=> *b.p_;
  }

 private:
  template <class>
  friend class Opt;
  std::shared_ptr<const T> p_;
};
template <class T>
void showsPrec(std::string& out, int prec, const Opt<T>& o) {
  if (!o) { out += "Nothing"; return; }
  lumo::showConstructor(out, prec, "Just", *o);
}

namespace record {

enum class Role { Plain, Word64, Int64, Pos, PosList, PosOpt, Nested, NestedList };

template <auto M, Role R>
struct Field {
  std::string_view name;
  static constexpr auto member = M;
  static constexpr Role role = R;
};
template <auto M, Role R = Role::Plain>
constexpr Field<M, R> field(std::string_view name) { return {name}; }

template <class T>
constexpr std::size_t fieldCount() { return std::tuple_size_v<decltype(T::fields())>; }

// Calls f(fieldDescriptor) for each field in declaration order.
template <class T, class F>
constexpr void forEachField(F&& f) {
  std::apply([&](auto... d) { (f(d), ...); }, T::fields());
}

template <class D, class V>
void showField(lumo::RecordWriter& w, D d, const V& v) {
  constexpr Role r = D::role;
  if constexpr (r == Role::Word64) {
    w.fieldWith(d.name, [&](std::string& out) { showWord64(out, 0, v); });
  } else if constexpr (r == Role::Int64) {
    w.fieldWith(d.name, [&](std::string& out) { showInt64(out, 0, v); });
  } else {
    w.fieldWith(d.name, [&](std::string& out) { showsPrec(out, 0, v); });
  }
}

// "Name {f1 = v1, f2 = v2}", in parentheses at precedence 11 or more.
template <class T>
void showRecord(std::string& out, int prec, const T& r, std::string_view name = T::kName) {
  lumo::RecordWriter w(out, prec, name);
  forEachField<T>([&](auto d) { showField(w, d, r.*(decltype(d)::member)); });
  w.finish();
}
template <class T>
std::string show(const T& r) {
  std::string s;
  showRecord(s, 0, r);
  return s;
}

// Field by field in declaration order, stopping at the first difference.
template <class T, std::size_t N = fieldCount<T>()>
bool equalFields(const T& a, const T& b) {
  bool eq = true;
  std::size_t i = 0;
  forEachField<T>([&](auto d) {
    if (eq && i++ < N) eq = a.*(decltype(d)::member) == b.*(decltype(d)::member);
  });
  return eq;
}
template <class T, std::size_t N = fieldCount<T>()>
std::strong_ordering compareFields(const T& a, const T& b) {
  std::strong_ordering r = std::strong_ordering::equal;
  std::size_t i = 0;
  forEachField<T>([&](auto d) {
    if (r == 0 && i++ < N) r = a.*(decltype(d)::member) <=> b.*(decltype(d)::member);
  });
  return r;
}

// The generic view of a single-constructor record: its fields as a product in
// declaration order; the names are those of fields().
template <class T>
auto from(const T& r) {
  return std::apply([&](auto... d) { return std::make_tuple(r.*(decltype(d)::member)...); }, T::fields());
}
template <class T, class Tuple>
T to(const Tuple& t) {
  T r{};
  std::apply(
      [&](auto... d) {
        std::size_t i = 0;
        (void)i;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
          ((r.*(std::tuple_element_t<I, std::tuple<decltype(d)...>>::member) = std::get<I>(t)), ...);
        }(std::index_sequence_for<decltype(d)...>{});
      },
      T::fields());
  return r;
}
template <class T>
std::vector<std::string_view> fieldNames() {
  std::vector<std::string_view> names;
  forEachField<T>([&](auto d) { names.push_back(d.name); });
  return names;
}

}  // namespace record
}  // namespace tolmer
