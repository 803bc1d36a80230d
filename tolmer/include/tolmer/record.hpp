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
#include <optional>
#include <type_traits>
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

template <class T>
class Shared;
template <class T>
class Opt;

namespace record {
// Gives up a record's hold on its cell.  When that hold was the last one the
// cell is taken apart without recursion, so a chain of any length through
// its Opt and Shared fields is freed in a loop (see below).
template <class T>
void release(std::shared_ptr<const T>& p) noexcept;
struct LinkAccess;
}  // namespace record

// A present value shared among records (never absent).
template <class T>
class Shared {
 public:
  Shared() : p_(std::make_shared<T>()) {}
  Shared(T v) : p_(std::make_shared<T>(std::move(v))) {}  // NOLINT: implicit from a value
  explicit Shared(std::shared_ptr<const T> p) : p_(std::move(p)) {}
  Shared(const Shared&) = default;
  Shared(Shared&&) noexcept = default;
  Shared& operator=(const Shared&) = default;
  Shared& operator=(Shared&& o) noexcept { p_.swap(o.p_); return *this; }
  ~Shared() { record::release(p_); }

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
  friend struct record::LinkAccess;
  std::shared_ptr<const T> p_;
};
template <class T>
void showsPrec(std::string& out, int prec, const Shared<T>& s) { showsPrec(out, prec, *s); }

// An optional value shared among records: absent, or present with a record.
// Equal when both are absent or both hold equal records; absent orders first.
template <class T>
class Opt {
 public:
  Opt() noexcept = default;
  Opt(std::nullopt_t) noexcept {}  // NOLINT
  Opt(T v) : p_(std::make_shared<T>(std::move(v))) {}  // NOLINT: implicit from a value
  explicit Opt(std::shared_ptr<const T> p) noexcept : p_(std::move(p)) {}
  Opt(const Opt&) = default;
  Opt(Opt&&) noexcept = default;
  Opt& operator=(const Opt&) = default;
  Opt& operator=(Opt&& o) noexcept { p_.swap(o.p_); return *this; }
  ~Opt() { record::release(p_); }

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
  friend struct record::LinkAccess;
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

// The field descriptions, computed once when the program is compiled.
template <class T>
inline constexpr auto fieldsOf = T::fields();

// Calls f(fieldDescriptor) for each field in declaration order.
template <class T, class F>
constexpr void forEachField(F&& f) {
  std::apply([&](auto... d) { (f(d), ...); }, fieldsOf<T>);
}

// A field's value at precedence 0, as its role prints it.
template <class D, class V>
void showFieldValue(std::string& out, D, const V& v) {
  constexpr Role r = D::role;
  if constexpr (r == Role::Word64) showWord64(out, 0, v);
  else if constexpr (r == Role::Int64) showInt64(out, 0, v);
  else showsPrec(out, 0, v);
}
template <class D, class V>
void showField(lumo::RecordWriter& w, D d, const V& v) {
  w.fieldWith(d.name, [&](std::string& out) { showFieldValue(out, d, v); });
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

// ---- Chains ----------------------------------------------------------------
// A record whose fields hold other records through Opt or Shared (its links)
// can stand at the head of a chain of any length or depth: a cost-centre
// stack's parents, an index table's entries and their children.  Display,
// comparison and freeing of such records go through an explicit work list
// instead of the call stack, so their depth is bounded by memory alone.

template <class V>
struct LinkOf {
  static constexpr bool kIs = false;
};
template <class U>
struct LinkOf<Opt<U>> {
  static constexpr bool kIs = true;
  static constexpr bool kOptional = true;
  using type = U;
};
template <class U>
struct LinkOf<Shared<U>> {
  static constexpr bool kIs = true;
  static constexpr bool kOptional = false;
  using type = U;
};

template <class T>
concept Described = requires { T::fields(); };

template <class D, class T>
using FieldType = std::remove_cvref_t<decltype(std::declval<const T&>().*(D::member))>;

// A field that links to a described record.
template <class V>
constexpr bool isLink() {
  if constexpr (LinkOf<V>::kIs) return Described<typename LinkOf<V>::type>;
  else return false;
}
template <class T>
constexpr bool hasLinks() {
  if constexpr (Described<T>) {
    bool any = false;
    std::apply([&](auto... d) { ((any = any || isLink<FieldType<decltype(d), T>>()), ...); }, T::fields());
    return any;
  } else {
    return false;
  }
}

struct LinkAccess {
  template <class L>
  static auto& cell(L& link) noexcept { return link.p_; }
};

namespace chain {

// Freeing: a cell that nobody else holds is emptied of its links before it
// goes, and the links it held uniquely wait on the list for their turn.
struct Doomed {
  std::shared_ptr<const void> cell;
  void (*unlink)(const void*, std::vector<Doomed>&) noexcept;
};
template <class T>
void unlink(const void* cell, std::vector<Doomed>& doomed) noexcept {
  // The cell is about to be destroyed and no one else can reach it.
  T& r = const_cast<T&>(*static_cast<const T*>(cell));
  forEachField<T>([&](auto d) {
    using V = FieldType<decltype(d), T>;
    if constexpr (isLink<V>()) {
      using U = typename LinkOf<V>::type;
      std::shared_ptr<const U> next = std::move(LinkAccess::cell(r.*(decltype(d)::member)));
      if (next && next.use_count() == 1) {
        if constexpr (hasLinks<U>()) doomed.push_back({std::move(next), &unlink<U>});
      }
    }
  });
}

}  // namespace chain

template <class T>
void release(std::shared_ptr<const T>& p) noexcept {
  if constexpr (hasLinks<T>()) {
    if (!p || p.use_count() != 1) return;
    std::vector<chain::Doomed> doomed;
    doomed.push_back({std::move(p), &chain::unlink<T>});
    while (!doomed.empty()) {
      chain::Doomed d = std::move(doomed.back());
      doomed.pop_back();
      d.unlink(d.cell.get(), doomed);
    }
  }
}

namespace chain {

// Display: each record is written up to its next present link; the rest of
// it waits on the list below the linked record.
struct ShowTask {
  const void* rec;
  std::size_t next;  // the first field still to write
  bool paren;
  void (*resume)(std::string&, std::vector<ShowTask>&, ShowTask);
};

template <class T>
void resumeShow(std::string& out, std::vector<ShowTask>& tasks, ShowTask t) {
  const T& r = *static_cast<const T*>(t.rec);
  if (t.next == 0) {
    if (t.paren) out += '(';
    out += T::kName;
    out += " {";
  }
  std::size_t i = 0;
  bool suspended = false;
  forEachField<T>([&](auto d) {
    std::size_t index = i++;
    if (suspended || index < t.next) return;
    if (index > 0) out += ", ";
    out += d.name;
    out += " = ";
    using V = FieldType<decltype(d), T>;
    const V& v = r.*(decltype(d)::member);
    if constexpr (isLink<V>()) {
      using U = typename LinkOf<V>::type;
      if constexpr (LinkOf<V>::kOptional) {
        if (!v) {
          out += "Nothing";
          return;
        }
        out += "Just ";
      }
      tasks.push_back({t.rec, index + 1, t.paren, &resumeShow<T>});
      tasks.push_back({&*v, 0, LinkOf<V>::kOptional, &resumeShow<U>});
      suspended = true;
    } else {
      showFieldValue(out, d, v);
    }
  });
  if (suspended) return;
  out += '}';
  if (t.paren) out += ')';
}

// Comparison: field by field; at a link whose two sides differ the rest of
// the two records waits below the comparison of the linked pair.
struct CompareTask {
  const void* a;
  const void* b;
  std::size_t next;
  std::strong_ordering (*resume)(std::vector<CompareTask>&, CompareTask);
};

template <bool kEquality, class V>
std::strong_ordering compareLeaf(const V& a, const V& b) {
  if constexpr (kEquality) return a == b ? std::strong_ordering::equal : std::strong_ordering::less;
  else return a <=> b;
}

template <class T, bool kEquality>
std::strong_ordering resumeCompare(std::vector<CompareTask>& tasks, CompareTask t) {
  const T& a = *static_cast<const T*>(t.a);
  const T& b = *static_cast<const T*>(t.b);
  std::strong_ordering r = std::strong_ordering::equal;
  std::size_t i = 0;
  bool stop = false;
  forEachField<T>([&](auto d) {
    std::size_t index = i++;
    if (stop || index < t.next) return;
    using V = FieldType<decltype(d), T>;
    const V& x = a.*(decltype(d)::member);
    const V& y = b.*(decltype(d)::member);
    if constexpr (isLink<V>()) {
      using U = typename LinkOf<V>::type;
      const auto& px = x.ptr();
      const auto& py = y.ptr();
      if (px == py) return;
      if (!px || !py) {
        r = !px ? std::strong_ordering::less : std::strong_ordering::greater;
        stop = true;
        return;
      }
      tasks.push_back({t.a, t.b, index + 1, &resumeCompare<T, kEquality>});
      tasks.push_back({px.get(), py.get(), 0, &resumeCompare<U, kEquality>});
      stop = true;
    } else {
      r = compareLeaf<kEquality>(x, y);
      if (r != 0) stop = true;
    }
  });
  return r;
}

template <class T, bool kEquality>
std::strong_ordering compare(const T& a, const T& b) {
  if (&a == &b) return std::strong_ordering::equal;
  std::vector<CompareTask> tasks;
  tasks.push_back({&a, &b, 0, &resumeCompare<T, kEquality>});
  while (!tasks.empty()) {
    CompareTask t = tasks.back();
    tasks.pop_back();
    if (auto r = t.resume(tasks, t); r != 0) return r;
  }
  return std::strong_ordering::equal;
}

}  // namespace chain

// The display, equality and ordering of a record with links, to any depth.
template <class T>
void showChain(std::string& out, int prec, const T& r) {
  std::vector<chain::ShowTask> tasks;
  tasks.push_back({&r, 0, prec >= lumo::kAppPrec, &chain::resumeShow<T>});
  while (!tasks.empty()) {
    chain::ShowTask t = tasks.back();
    tasks.pop_back();
    t.resume(out, tasks, t);
  }
}
template <class T>
bool equalChain(const T& a, const T& b) { return chain::compare<T, true>(a, b) == 0; }
template <class T>
std::strong_ordering compareChain(const T& a, const T& b) { return chain::compare<T, false>(a, b); }

}  // namespace record
}  // namespace tolmer
