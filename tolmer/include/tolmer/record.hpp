#pragma once
// Tolmer's part of a record's description: the roles of its fields, as tags
// of lumostd's one description (lumo/record.hpp), and the shared links of the
// profiling records with the walker that prints, compares and frees them.
//
//   struct Point {
//     Int x; Word64 y;
//     LUMO_RECORD(Point, x, (y, tolmer::record::AsWord64))
//   };
//   tolmer::show(p);   // "Point {x = 1, y = 2}"
//
//   role (tag)    what the field is            printed as
//   (none)        any value with a showsPrec   its display at precedence 0
//   AsWord64      a 64-bit unsigned count      through the Integer display
//   AsInt64       a 64-bit signed count        through the Integer display
//   Pos           one reference b              b's display; one element position
//   PosList       a list of b                  a list; one position per element
//   PosOpt        an optional b                Nothing / Just b; a position when present
//   Nested        a record over b              its display; its own positions
//   NestedList    a list of records over b     a list; their positions in order
//
// A record over an element type b is a template of one parameter, R<b>; its
// element type and its rebinding to another element type come from that form
// (ElementType, Rebind).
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

#include "lumo/record.hpp"
#include "tolmer/show.hpp"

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

// The tags of the roles.  The two counts write their field; the others are
// marks that mapping, folding and traversal look at.
struct AsWord64 {
  static constexpr Role role = Role::Word64;
  static void showsPrec(std::string& out, int prec, Word64 v) { showWord64(out, prec, v); }
};
struct AsInt64 {
  static constexpr Role role = Role::Int64;
  static void showsPrec(std::string& out, int prec, Int64 v) { showInt64(out, prec, v); }
};
struct Pos { static constexpr Role role = Role::Pos; };
struct PosList { static constexpr Role role = Role::PosList; };
struct PosOpt { static constexpr Role role = Role::PosOpt; };
struct Nested { static constexpr Role role = Role::Nested; };
struct NestedList { static constexpr Role role = Role::NestedList; };

// The role of a field descriptor of lumo's description: its tag's, Plain
// without one.
template <class D>
constexpr Role roleOf() {
  using Tag = typename D::tag;
  if constexpr (requires { Tag::role; }) return Tag::role;
  else return Role::Plain;
}
template <class D>
inline constexpr Role role = roleOf<std::remove_cvref_t<D>>();

// The element type of a record over one (R<B>), and R<C>.
template <class X>
struct Over;
template <template <class> class R, class B>
struct Over<R<B>> {
  using element = B;
  template <class C>
  using rebind = R<C>;
};
template <class X>
using ElementType = typename Over<X>::element;
template <class X, class C>
using Rebind = typename Over<X>::template rebind<C>;

// A field's value at precedence 0, as its role prints it.
template <class D, class V>
void showFieldValue(std::string& out, const V& v) {
  using Tag = typename D::tag;
  if constexpr (requires { Tag::showsPrec(out, 0, v); }) Tag::showsPrec(out, 0, v);
  else showsPrec(out, 0, v);
}

// The generic view of a single-constructor record: its fields as a product in
// declaration order; the names are lumo::fieldNames<T>().
template <lumo::Record T>
auto from(const T& r) {
  return std::apply([&](const auto&... d) { return std::make_tuple(r.*(std::remove_cvref_t<decltype(d)>::member)...); },
                    lumo::recordInfo<T>.fields);
}
template <lumo::Record T, class Tuple>
T to(const Tuple& t) {
  T r{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((r.*(std::tuple_element_t<I, std::remove_cvref_t<decltype(lumo::recordInfo<T>.fields)>>::member) = std::get<I>(t)),
     ...);
  }(std::make_index_sequence<lumo::fieldCount<T>>{});
  return r;
}
template <lumo::Record T>
std::vector<std::string_view> fieldNames() { return lumo::fieldNames<T>(); }

// The balanced view: the fields [From, From + N) as nested pairs, the first
// half (rounded down) on the left, one field alone as itself.
//   6 fields: ((f1, (f2, f3)), (f4, (f5, f6)))
template <lumo::Record T, std::size_t I>
using FieldAt = std::remove_cvref_t<std::tuple_element_t<I, std::remove_cvref_t<decltype(lumo::recordInfo<T>.fields)>>>;

template <lumo::Record T, std::size_t From, std::size_t N>
auto balancedFrom(const T& r) {
  if constexpr (N == 1) return r.*(FieldAt<T, From>::member);
  else return std::pair{balancedFrom<T, From, N / 2>(r), balancedFrom<T, From + N / 2, N - N / 2>(r)};
}
template <lumo::Record T, std::size_t From, std::size_t N, class P>
void balancedTo(T& r, const P& p) {
  if constexpr (N == 1) {
    r.*(FieldAt<T, From>::member) = p;
  } else {
    balancedTo<T, From, N / 2>(r, p.first);
    balancedTo<T, From + N / 2, N - N / 2>(r, p.second);
  }
}
template <lumo::Record T>
using Balanced = decltype(balancedFrom<T, 0, lumo::fieldCount<T>>(std::declval<const T&>()));
template <lumo::Record T>
Balanced<T> fromBalanced(const T& r) { return balancedFrom<T, 0, lumo::fieldCount<T>>(r); }
template <lumo::Record T>
T toBalanced(const Balanced<T>& p) {
  T r{};
  balancedTo<T, 0, lumo::fieldCount<T>>(r, p);
  return r;
}

// ---- Chains ----------------------------------------------------------------
// A record whose fields hold other records through Opt or Shared (its links)
// can stand at the head of a chain of any length or depth: a cost-centre
// stack's parents, an index table's entries and their children.  Display,
// comparison and freeing of such records go through an explicit work list
// instead of the call stack, so their depth is bounded by memory alone.
//
// lumostd's chain link follows one link to a record of the same type; a
// stack reaches other stacks through three (parent, root, and the children
// of its index table, a record of another type), so this walker follows every
// link, over the same description (lumo::forEachField).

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

// A field that links to a record with a description.
template <class V>
constexpr bool isLink() {
  if constexpr (LinkOf<V>::kIs) return lumo::Record<typename LinkOf<V>::type>;
  else return false;
}
template <class T>
constexpr bool hasLinks() {
  if constexpr (lumo::Record<T>) {
    bool any = false;
    lumo::forEachField<T>([&](auto d) { any = any || isLink<lumo::FieldType<decltype(d)>>(); });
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
  lumo::forEachField<T>([&](auto d) {
    using V = lumo::FieldType<decltype(d)>;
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

// Display: each record is written up to its next present link through its
// lumo::RecordWriter; the rest of it, with that writer, waits on the list
// below the linked record.
struct ShowTask {
  const void* rec;
  std::size_t next;  // the first field still to write
  lumo::RecordWriter writer;
  void (*resume)(std::string&, std::vector<ShowTask>&, ShowTask);
};

template <class T>
void resumeShow(std::string& out, std::vector<ShowTask>& tasks, ShowTask t) {
  const T& r = *static_cast<const T*>(t.rec);
  std::size_t i = 0;
  bool suspended = false;
  lumo::forEachField<T>([&](auto d) {
    std::size_t index = i++;
    if (suspended || index < t.next) return;
    using V = lumo::FieldType<decltype(d)>;
    const V& v = r.*(decltype(d)::member);
    if constexpr (isLink<V>()) {
      using U = typename LinkOf<V>::type;
      constexpr bool optional = LinkOf<V>::kOptional;
      if constexpr (optional) {
        if (!v) {
          t.writer.fieldWith(d.name, [](std::string& o) { o += "Nothing"; });
          return;
        }
      }
      // An optional record stands after "Just" in parentheses, a shared one bare.
      t.writer.fieldWith(d.name, [](std::string& o) {
        if constexpr (optional) o += "Just ";
      });
      tasks.push_back({t.rec, index + 1, t.writer, &resumeShow<T>});
      tasks.push_back({&*v, 0, lumo::RecordWriter(out, optional ? lumo::kAppPrec : 0, lumo::recordName<U>),
                       &resumeShow<U>});
      suspended = true;
    } else {
      t.writer.fieldWith(d.name, [&](std::string& o) { showFieldValue<decltype(d)>(o, v); });
    }
  });
  if (!suspended) t.writer.finish();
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
  lumo::forEachField<T>([&](auto d) {
    std::size_t index = i++;
    if (stop || index < t.next) return;
    using V = lumo::FieldType<decltype(d)>;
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
  tasks.push_back({&r, 0, lumo::RecordWriter(out, prec, lumo::recordName<T>), &chain::resumeShow<T>});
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
