#pragma once
// Mapping, folding and traversal of the closure model, and its generic
// view, all over the element positions that the field roles name.
//
//   auto addrs = tolmer::fmap([](const tolmer::Box& b) { return tolmer::prim::aToWord(b.ref); }, c);
//   tolmer::toList(addrs);                 // the references, in declaration order
//   tolmer::allClosures(c);                // the same, but none for a thread object
//
// Element positions (what mapping, folding and traversal visit), by field:
//
//   field type              positions
//   B                       one
//   list of B               one per element, in order
//   optional B              one when present
//   stack record(s)         that record's own positions, in order
//   anything else           none
//
// Folds that need an element (maximum, minimum, foldr1, foldl1) fail on a
// record without positions with the error call "<name>: empty structure".
// foldl', foldr' and foldMap' are foldlStrict, foldrStrict and foldMapStrict;
// `<$` is fmapConst.  Traversal applies its function in position order, its
// effects being those of C++ itself.
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumo/record.hpp"
#include "tolmer/closure_alternatives.hpp"
#include "tolmer/export.hpp"
#include "tolmer/record.hpp"

namespace tolmer {

// ---- The engine over the field descriptions ---------------------------------

namespace detail {

template <class T>
concept SumRecord = requires(const T& t) { t.variant(); };
template <class T>
concept ProductRecord = lumo::Record<T>;

template <class T>
const T& deref(const T& v) { return v; }
template <class T>
const T& deref(const Shared<T>& v) { return *v; }

template <class X, class F>
void forEachPos(const X& x, F& f);

template <class D, class V, class F>
void posField(const V& v, F& f) {
  using record::Role;
  if constexpr (record::role<D> == Role::Pos) {
    f(v);
  } else if constexpr (record::role<D> == Role::PosList) {
    for (const auto& e : v) f(e);
  } else if constexpr (record::role<D> == Role::PosOpt) {
    if (v) f(*v);
  } else if constexpr (record::role<D> == Role::Nested) {
    forEachPos(deref(v), f);
  } else if constexpr (record::role<D> == Role::NestedList) {
    for (const auto& e : v) forEachPos(e, f);
  }
}

template <class X, class F>
void forEachPos(const X& x, F& f) {
  if constexpr (SumRecord<X>) {
    x.visit([&](const auto& a) { forEachPos(a, f); });
  } else {
    lumo::forEachField<X>([&](auto d) { posField<decltype(d)>(x.*(decltype(d)::member), f); });
  }
}

template <class X, class F>
auto mapRecord(const X& x, F& f);

template <class D, class V, class F>
auto mapField(const V& v, F& f) {
  using record::Role;
  if constexpr (record::role<D> == Role::Pos) {
    return f(v);
  } else if constexpr (record::role<D> == Role::PosList) {
    std::vector<std::decay_t<decltype(f(v.front()))>> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(f(e));
    return out;
  } else if constexpr (record::role<D> == Role::PosOpt) {
    using C = std::decay_t<decltype(f(*v))>;
    return v ? std::optional<C>(f(*v)) : std::optional<C>();
  } else if constexpr (record::role<D> == Role::Nested) {
    using R = decltype(mapRecord(deref(v), f));
    if constexpr (std::is_same_v<V, std::decay_t<decltype(deref(v))>>)
      return mapRecord(v, f);
    else
      return Shared<R>(mapRecord(deref(v), f));
  } else if constexpr (record::role<D> == Role::NestedList) {
    using R = decltype(mapRecord(v.front(), f));
    std::vector<R> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(mapRecord(e, f));
    return out;
  } else {
    return v;
  }
}

template <class X, class F>
auto mapRecord(const X& x, F& f) {
  using B = record::ElementType<X>;
  using C = std::decay_t<std::invoke_result_t<F&, const B&>>;
  using R = record::Rebind<X, C>;
  if constexpr (SumRecord<X>) {
    return x.visit([&](const auto& a) -> R { return R(mapRecord(a, f)); });
  } else {
    R r{};
    constexpr auto from = lumo::recordInfo<X>.fields;
    constexpr auto to = lumo::recordInfo<R>.fields;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      // The comma fold maps the fields left to right.
      ((r.*(std::tuple_element_t<I, decltype(to)>::member) =
            mapField<std::tuple_element_t<I, decltype(from)>>(x.*(std::tuple_element_t<I, decltype(from)>::member),
                                                              f)),
       ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(from)>>{});
    return r;
  }
}

[[noreturn]] TOLMER_API void emptyStructure(const char* what);

}  // namespace detail

// ---- Mapping, folding, traversal ---------------------------------------------

template <class F, class X>
  requires detail::SumRecord<X> || detail::ProductRecord<X>
auto fmap(F&& f, const X& x) {
  return detail::mapRecord(x, f);
}
template <class C, class X>
auto fmapConst(const C& c, const X& x) {
  return fmap([&](const auto&) { return c; }, x);
}

template <class X, class F>
void forEachElement(const X& x, F&& f) { detail::forEachPos(x, f); }

template <class X>
std::vector<record::ElementType<X>> toList(const X& x) {
  std::vector<record::ElementType<X>> out;
  forEachElement(x, [&](const auto& e) { out.push_back(e); });
  return out;
}
template <class X>
std::size_t length(const X& x) {
  std::size_t n = 0;
  forEachElement(x, [&](const auto&) { ++n; });
  return n;
}
template <class X>
bool null(const X& x) { return length(x) == 0; }

template <class F, class Z, class X>
Z foldr(F f, Z z, const X& x) {
  auto es = toList(x);
  for (auto it = es.rbegin(); it != es.rend(); ++it) z = f(*it, std::move(z));
  return z;
}
template <class F, class Z, class X>
Z foldl(F f, Z z, const X& x) {
  forEachElement(x, [&](const auto& e) { z = f(std::move(z), e); });
  return z;
}
template <class F, class Z, class X>
Z foldlStrict(F f, Z z, const X& x) { return foldl(f, std::move(z), x); }
template <class F, class Z, class X>
Z foldrStrict(F f, Z z, const X& x) { return foldr(f, std::move(z), x); }
// Combines f e1, ..., f en with `combine`, from `empty` when there is none.
// f is applied from the first position to the last; the results combine
// from the right, f e1 <> (f e2 <> ... f en).
template <class F, class M, class Combine, class X>
M foldMap(F f, const X& x, M empty, Combine combine) {
  std::vector<M> parts;
  forEachElement(x, [&](const auto& e) { parts.push_back(f(e)); });
  if (parts.empty()) return empty;
  M acc = std::move(parts.back());
  for (std::size_t i = parts.size() - 1; i-- > 0;) acc = combine(std::move(parts[i]), std::move(acc));
  return acc;
}
template <class F, class M, class Combine, class X>
M foldMapStrict(F f, const X& x, M empty, Combine combine) {
  forEachElement(x, [&](const auto& e) { empty = combine(std::move(empty), f(e)); });
  return empty;
}
template <class X, class M, class Combine>
M fold(const X& x, M empty, Combine combine) {
  return foldMap([](const auto& e) { return M(e); }, x, std::move(empty), combine);
}
template <class F, class X>
record::ElementType<X> foldr1(F f, const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("foldr1");
  auto acc = es.back();
  for (std::size_t i = es.size() - 1; i-- > 0;) acc = f(es[i], std::move(acc));
  return acc;
}
template <class F, class X>
record::ElementType<X> foldl1(F f, const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("foldl1");
  auto acc = es.front();
  for (std::size_t i = 1; i < es.size(); ++i) acc = f(std::move(acc), es[i]);
  return acc;
}
template <class X, class T>
  requires std::equality_comparable_with<record::ElementType<X>, T>
bool elem(const T& v, const X& x) {
  bool found = false;
  forEachElement(x, [&](const auto& e) { found = found || e == v; });
  return found;
}
template <class X>
record::ElementType<X> sum(const X& x) {
  record::ElementType<X> acc{0};
  forEachElement(x, [&](const auto& e) { acc = acc + e; });
  return acc;
}
template <class X>
record::ElementType<X> product(const X& x) {
  record::ElementType<X> acc{1};
  forEachElement(x, [&](const auto& e) { acc = acc * e; });
  return acc;
}
namespace detail {
// The element that every later one fails to replace: keeps(best, e) says
// that best stays against e.
template <class X, class Keeps>
record::ElementType<X> extreme(const X& x, const char* what, Keeps keeps) {
  auto es = toList(x);
  if (es.empty()) emptyStructure(what);
  auto best = es.front();
  for (std::size_t i = 1; i < es.size(); ++i)
    if (!keeps(best, es[i])) best = es[i];
  return best;
}
}  // namespace detail
// Of several greatest (least) elements the earliest wins.
template <class X>
record::ElementType<X> maximum(const X& x) {
  return detail::extreme(x, "maximum", [](const auto& best, const auto& e) { return best >= e; });
}
template <class X>
record::ElementType<X> minimum(const X& x) {
  return detail::extreme(x, "minimum", [](const auto& best, const auto& e) { return best <= e; });
}

// Applies f at every position in order and rebuilds the record.
template <class F, class X>
auto traverse(F&& f, const X& x) { return fmap(std::forward<F>(f), x); }
template <class F, class X>
auto mapM(F&& f, const X& x) { return fmap(std::forward<F>(f), x); }
// Runs the actions held at the positions in order.
template <class X>
auto sequenceA(const X& x) { return fmap([](const auto& act) { return act(); }, x); }
template <class X>
auto sequence(const X& x) { return sequenceA(x); }

// ---- Closure utilities ---------------------------------------------------------

// The references of a record; a thread object gives none here.
template <class B>
std::vector<B> allClosures(const GenClosure<B>& c) {
  if (c.template get_if<TSOClosure<B>>()) return {};
  return toList(c);
}

// ---- Generic view --------------------------------------------------------------
// A sum's view is its variant of alternatives (each a record with its named
// fields, see record::from); a record's view is record::from.

template <class X>
  requires detail::SumRecord<X>
const typename X::Variant& from(const X& x) { return x.variant(); }
template <class X>
  requires detail::SumRecord<X>
X to(const typename X::Variant& v) {
  return std::visit([](const auto& a) -> X { return X(a); }, v);
}

}  // namespace tolmer
