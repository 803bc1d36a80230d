#pragma once
// The closure model: GenClosure (one heap object), GenStgStackClosure,
// GenStackFrame and GenStackField (a stack and its frames), over a reference
// type B, with Box as the decoders' reference, and the operations derived
// from the one field description of every alternative: display, mapping,
// folding, traversal and the generic view.
//
//   tolmer::GenClosure<tolmer::Box> c = tolmer::getBoxedClosureData(box);
//   tolmer::show(c);                       // "ConstrClosure {info = StgInfoTable {...}, ptrArgs = [0x4a10/1], ..."
//   tolmer::info(c).ptrs;                  // throws lumo::RecordFieldError("info") on an IntClosure
//   auto addrs = tolmer::fmap([](const tolmer::Box& b) { return tolmer::prim::aToWord(b.ref); }, c);
//   tolmer::toList(addrs);                 // the references, in declaration order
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
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumo/exceptions.hpp"
#include "runtime/heap.hpp"
#include "tolmer/enums.hpp"
#include "tolmer/export.hpp"
#include "tolmer/info_table.hpp"
#include "tolmer/prof_info.hpp"
#include "tolmer/record.hpp"
#include "tolmer/show.hpp"
#include "tolmer/stack_c.hpp"

namespace tolmer {

// ---- Box ------------------------------------------------------------------

// A reference to a heap object, held without computing it.  No equality or
// ordering: areBoxesEqual compares where two references point now.
struct Box {
  rt::HeapRef ref = 0;
};
inline Box asBox(rt::HeapRef r) noexcept { return Box{r}; }
// "0x<address in hex>", then "/<tag>" when the tag is not 0; never in parentheses.
//   0x10a2 -> 0x10a0/2    0x10a0 -> 0x10a0    0 -> 0x0
TOLMER_API void showsPrec(std::string& out, int prec, const Box& b);
inline bool areBoxesEqual(const Box& a, const Box& b) noexcept {
  return prim::reallyUnsafePtrEqualityUpToTag(a.ref, b.ref) == 1;
}
// The size in words of the object the box holds, as the runtime measures it.
inline Int closureSize(const Box& b) { return static_cast<Int>(rt::measureClosure(b.ref)); }

// ---- The alternatives -----------------------------------------------------

template <class B>
struct GenStgStackClosure;

template <class B>
struct ConstrClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  std::string pkg;
  std::string modl;
  std::string name;
  static constexpr std::string_view kName = "ConstrClosure";
  using element_type = B;
  template <class C>
  using rebind = ConstrClosure<C>;
  static constexpr auto fields() {
    using S = ConstrClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::ptrArgs, Role::PosList>("ptrArgs"),
        record::field<&S::dataArgs, Role::Plain>("dataArgs"),
        record::field<&S::pkg, Role::Plain>("pkg"),
        record::field<&S::modl, Role::Plain>("modl"),
        record::field<&S::name, Role::Plain>("name")};
  }
};

template <class B>
struct FunClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  static constexpr std::string_view kName = "FunClosure";
  using element_type = B;
  template <class C>
  using rebind = FunClosure<C>;
  static constexpr auto fields() {
    using S = FunClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::ptrArgs, Role::PosList>("ptrArgs"),
        record::field<&S::dataArgs, Role::Plain>("dataArgs")};
  }
};

template <class B>
struct ThunkClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  static constexpr std::string_view kName = "ThunkClosure";
  using element_type = B;
  template <class C>
  using rebind = ThunkClosure<C>;
  static constexpr auto fields() {
    using S = ThunkClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::ptrArgs, Role::PosList>("ptrArgs"),
        record::field<&S::dataArgs, Role::Plain>("dataArgs")};
  }
};

template <class B>
struct SelectorClosure {
  StgInfoTable info;
  B selectee;
  static constexpr std::string_view kName = "SelectorClosure";
  using element_type = B;
  template <class C>
  using rebind = SelectorClosure<C>;
  static constexpr auto fields() {
    using S = SelectorClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::selectee, Role::Pos>("selectee")};
  }
};

template <class B>
struct PAPClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  std::vector<B> payload;
  static constexpr std::string_view kName = "PAPClosure";
  using element_type = B;
  template <class C>
  using rebind = PAPClosure<C>;
  static constexpr auto fields() {
    using S = PAPClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::arity, Role::Plain>("arity"),
        record::field<&S::n_args, Role::Plain>("n_args"),
        record::field<&S::fun, Role::Pos>("fun"),
        record::field<&S::payload, Role::PosList>("payload")};
  }
};

template <class B>
struct APClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  std::vector<B> payload;
  static constexpr std::string_view kName = "APClosure";
  using element_type = B;
  template <class C>
  using rebind = APClosure<C>;
  static constexpr auto fields() {
    using S = APClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::arity, Role::Plain>("arity"),
        record::field<&S::n_args, Role::Plain>("n_args"),
        record::field<&S::fun, Role::Pos>("fun"),
        record::field<&S::payload, Role::PosList>("payload")};
  }
};

template <class B>
struct APStackClosure {
  StgInfoTable info;
  B fun;
  std::vector<B> payload;
  static constexpr std::string_view kName = "APStackClosure";
  using element_type = B;
  template <class C>
  using rebind = APStackClosure<C>;
  static constexpr auto fields() {
    using S = APStackClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::fun, Role::Pos>("fun"),
        record::field<&S::payload, Role::PosList>("payload")};
  }
};

template <class B>
struct IndClosure {
  StgInfoTable info;
  B indirectee;
  static constexpr std::string_view kName = "IndClosure";
  using element_type = B;
  template <class C>
  using rebind = IndClosure<C>;
  static constexpr auto fields() {
    using S = IndClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::indirectee, Role::Pos>("indirectee")};
  }
};

template <class B>
struct BCOClosure {
  StgInfoTable info;
  B instrs;
  B literals;
  B bcoptrs;
  Word32 arity = 0;
  Word32 size = 0;
  std::vector<Word> bitmap;
  static constexpr std::string_view kName = "BCOClosure";
  using element_type = B;
  template <class C>
  using rebind = BCOClosure<C>;
  static constexpr auto fields() {
    using S = BCOClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::instrs, Role::Pos>("instrs"),
        record::field<&S::literals, Role::Pos>("literals"),
        record::field<&S::bcoptrs, Role::Pos>("bcoptrs"),
        record::field<&S::arity, Role::Plain>("arity"),
        record::field<&S::size, Role::Plain>("size"),
        record::field<&S::bitmap, Role::Plain>("bitmap")};
  }
};

template <class B>
struct BlackholeClosure {
  StgInfoTable info;
  B indirectee;
  static constexpr std::string_view kName = "BlackholeClosure";
  using element_type = B;
  template <class C>
  using rebind = BlackholeClosure<C>;
  static constexpr auto fields() {
    using S = BlackholeClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::indirectee, Role::Pos>("indirectee")};
  }
};

template <class B>
struct ArrWordsClosure {
  StgInfoTable info;
  Word bytes = 0;
  std::vector<Word> arrWords;
  static constexpr std::string_view kName = "ArrWordsClosure";
  using element_type = B;
  template <class C>
  using rebind = ArrWordsClosure<C>;
  static constexpr auto fields() {
    using S = ArrWordsClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::bytes, Role::Plain>("bytes"),
        record::field<&S::arrWords, Role::Plain>("arrWords")};
  }
};

template <class B>
struct MutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  Word mccSize = 0;
  std::vector<B> mccPayload;
  static constexpr std::string_view kName = "MutArrClosure";
  using element_type = B;
  template <class C>
  using rebind = MutArrClosure<C>;
  static constexpr auto fields() {
    using S = MutArrClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::mccPtrs, Role::Plain>("mccPtrs"),
        record::field<&S::mccSize, Role::Plain>("mccSize"),
        record::field<&S::mccPayload, Role::PosList>("mccPayload")};
  }
};

template <class B>
struct SmallMutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  std::vector<B> mccPayload;
  static constexpr std::string_view kName = "SmallMutArrClosure";
  using element_type = B;
  template <class C>
  using rebind = SmallMutArrClosure<C>;
  static constexpr auto fields() {
    using S = SmallMutArrClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::mccPtrs, Role::Plain>("mccPtrs"),
        record::field<&S::mccPayload, Role::PosList>("mccPayload")};
  }
};

template <class B>
struct MVarClosure {
  StgInfoTable info;
  B queueHead;
  B queueTail;
  B value;
  static constexpr std::string_view kName = "MVarClosure";
  using element_type = B;
  template <class C>
  using rebind = MVarClosure<C>;
  static constexpr auto fields() {
    using S = MVarClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::queueHead, Role::Pos>("queueHead"),
        record::field<&S::queueTail, Role::Pos>("queueTail"),
        record::field<&S::value, Role::Pos>("value")};
  }
};

template <class B>
struct IOPortClosure {
  StgInfoTable info;
  B queueHead;
  B queueTail;
  B value;
  static constexpr std::string_view kName = "IOPortClosure";
  using element_type = B;
  template <class C>
  using rebind = IOPortClosure<C>;
  static constexpr auto fields() {
    using S = IOPortClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::queueHead, Role::Pos>("queueHead"),
        record::field<&S::queueTail, Role::Pos>("queueTail"),
        record::field<&S::value, Role::Pos>("value")};
  }
};

template <class B>
struct MutVarClosure {
  StgInfoTable info;
  B var;
  static constexpr std::string_view kName = "MutVarClosure";
  using element_type = B;
  template <class C>
  using rebind = MutVarClosure<C>;
  static constexpr auto fields() {
    using S = MutVarClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::var, Role::Pos>("var")};
  }
};

template <class B>
struct BlockingQueueClosure {
  StgInfoTable info;
  B link;
  B blackHole;
  B owner;
  B queue;
  static constexpr std::string_view kName = "BlockingQueueClosure";
  using element_type = B;
  template <class C>
  using rebind = BlockingQueueClosure<C>;
  static constexpr auto fields() {
    using S = BlockingQueueClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::link, Role::Pos>("link"),
        record::field<&S::blackHole, Role::Pos>("blackHole"),
        record::field<&S::owner, Role::Pos>("owner"),
        record::field<&S::queue, Role::Pos>("queue")};
  }
};

template <class B>
struct WeakClosure {
  StgInfoTable info;
  B cfinalizers;
  B key;
  B value;
  B finalizer;
  std::optional<B> weakLink;
  static constexpr std::string_view kName = "WeakClosure";
  using element_type = B;
  template <class C>
  using rebind = WeakClosure<C>;
  static constexpr auto fields() {
    using S = WeakClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::cfinalizers, Role::Pos>("cfinalizers"),
        record::field<&S::key, Role::Pos>("key"),
        record::field<&S::value, Role::Pos>("value"),
        record::field<&S::finalizer, Role::Pos>("finalizer"),
        record::field<&S::weakLink, Role::PosOpt>("weakLink")};
  }
};

template <class B>
struct TSOClosure {
  StgInfoTable info;
  B link;
  B global_link;
  B tsoStack;
  B trec;
  B blocked_exceptions;
  B bq;
  std::optional<B> thread_label;
  WhatNext what_next{WhatNext::ThreadRunOLVEX};
  WhyBlocked why_blocked{WhyBlocked::NotBlocked};
  std::vector<TsoFlags> flags;
  Word64 threadId = 0;
  Word32 saved_errno = 0;
  Word32 tso_dirty = 0;
  Int64 alloc_limit = 0;
  Word32 tot_stack_size = 0;
  std::optional<StgTSOProfInfo> prof;
  static constexpr std::string_view kName = "TSOClosure";
  using element_type = B;
  template <class C>
  using rebind = TSOClosure<C>;
  static constexpr auto fields() {
    using S = TSOClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::link, Role::Pos>("link"),
        record::field<&S::global_link, Role::Pos>("global_link"),
        record::field<&S::tsoStack, Role::Pos>("tsoStack"),
        record::field<&S::trec, Role::Pos>("trec"),
        record::field<&S::blocked_exceptions, Role::Pos>("blocked_exceptions"),
        record::field<&S::bq, Role::Pos>("bq"),
        record::field<&S::thread_label, Role::PosOpt>("thread_label"),
        record::field<&S::what_next, Role::Plain>("what_next"),
        record::field<&S::why_blocked, Role::Plain>("why_blocked"),
        record::field<&S::flags, Role::Plain>("flags"),
        record::field<&S::threadId, Role::Word64>("threadId"),
        record::field<&S::saved_errno, Role::Plain>("saved_errno"),
        record::field<&S::tso_dirty, Role::Plain>("tso_dirty"),
        record::field<&S::alloc_limit, Role::Int64>("alloc_limit"),
        record::field<&S::tot_stack_size, Role::Plain>("tot_stack_size"),
        record::field<&S::prof, Role::Plain>("prof")};
  }
};

template <class B>
struct StackClosure {
  StgInfoTable info;
  Word32 stack_size = 0;
  Word8 stack_dirty = 0;
  Word8 stack_marking = 0;
  static constexpr std::string_view kName = "StackClosure";
  using element_type = B;
  template <class C>
  using rebind = StackClosure<C>;
  static constexpr auto fields() {
    using S = StackClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::stack_size, Role::Plain>("stack_size"),
        record::field<&S::stack_dirty, Role::Plain>("stack_dirty"),
        record::field<&S::stack_marking, Role::Plain>("stack_marking")};
  }
};

template <class B>
struct IntClosure {
  Deferred<PrimType> ptipe;
  Int intVal = 0;
  static constexpr std::string_view kName = "IntClosure";
  using element_type = B;
  template <class C>
  using rebind = IntClosure<C>;
  static constexpr auto fields() {
    using S = IntClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::intVal, Role::Plain>("intVal")};
  }
};

template <class B>
struct WordClosure {
  Deferred<PrimType> ptipe;
  Word wordVal = 0;
  static constexpr std::string_view kName = "WordClosure";
  using element_type = B;
  template <class C>
  using rebind = WordClosure<C>;
  static constexpr auto fields() {
    using S = WordClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::wordVal, Role::Plain>("wordVal")};
  }
};

template <class B>
struct Int64Closure {
  Deferred<PrimType> ptipe;
  Int64 int64Val = 0;
  static constexpr std::string_view kName = "Int64Closure";
  using element_type = B;
  template <class C>
  using rebind = Int64Closure<C>;
  static constexpr auto fields() {
    using S = Int64Closure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::int64Val, Role::Int64>("int64Val")};
  }
};

template <class B>
struct Word64Closure {
  Deferred<PrimType> ptipe;
  Word64 word64Val = 0;
  static constexpr std::string_view kName = "Word64Closure";
  using element_type = B;
  template <class C>
  using rebind = Word64Closure<C>;
  static constexpr auto fields() {
    using S = Word64Closure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::word64Val, Role::Word64>("word64Val")};
  }
};

template <class B>
struct AddrClosure {
  Deferred<PrimType> ptipe;
  Addr addrVal;
  static constexpr std::string_view kName = "AddrClosure";
  using element_type = B;
  template <class C>
  using rebind = AddrClosure<C>;
  static constexpr auto fields() {
    using S = AddrClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::addrVal, Role::Plain>("addrVal")};
  }
};

template <class B>
struct FloatClosure {
  Deferred<PrimType> ptipe;
  float floatVal = 0;
  static constexpr std::string_view kName = "FloatClosure";
  using element_type = B;
  template <class C>
  using rebind = FloatClosure<C>;
  static constexpr auto fields() {
    using S = FloatClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::floatVal, Role::Plain>("floatVal")};
  }
};

template <class B>
struct DoubleClosure {
  Deferred<PrimType> ptipe;
  double doubleVal = 0;
  static constexpr std::string_view kName = "DoubleClosure";
  using element_type = B;
  template <class C>
  using rebind = DoubleClosure<C>;
  static constexpr auto fields() {
    using S = DoubleClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::ptipe, Role::Plain>("ptipe"),
        record::field<&S::doubleVal, Role::Plain>("doubleVal")};
  }
};

template <class B>
struct OtherClosure {
  StgInfoTable info;
  std::vector<B> hvalues;
  std::vector<Word> rawWords;
  static constexpr std::string_view kName = "OtherClosure";
  using element_type = B;
  template <class C>
  using rebind = OtherClosure<C>;
  static constexpr auto fields() {
    using S = OtherClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info"),
        record::field<&S::hvalues, Role::PosList>("hvalues"),
        record::field<&S::rawWords, Role::Plain>("rawWords")};
  }
};

template <class B>
struct UnsupportedClosure {
  StgInfoTable info;
  static constexpr std::string_view kName = "UnsupportedClosure";
  using element_type = B;
  template <class C>
  using rebind = UnsupportedClosure<C>;
  static constexpr auto fields() {
    using S = UnsupportedClosure;
    using record::Role;
    return std::tuple{
        record::field<&S::info, Role::Plain>("info")};
  }
};

template <class B>
struct UnknownTypeWordSizedPrimitive {
  Word wordVal = 0;
  static constexpr std::string_view kName = "UnknownTypeWordSizedPrimitive";
  using element_type = B;
  template <class C>
  using rebind = UnknownTypeWordSizedPrimitive<C>;
  static constexpr auto fields() {
    using S = UnknownTypeWordSizedPrimitive;
    using record::Role;
    return std::tuple{
        record::field<&S::wordVal, Role::Plain>("wordVal")};
  }
};


template <class B>
struct StackWord {
  Word word = 0;
  static constexpr std::string_view kName = "StackWord";
  using element_type = B;
  template <class C>
  using rebind = StackWord<C>;
  static constexpr auto fields() { return std::tuple{record::field<&StackWord::word>("")}; }
};
template <class B>
struct StackBox {
  B box{};
  static constexpr std::string_view kName = "StackBox";
  using element_type = B;
  template <class C>
  using rebind = StackBox<C>;
  static constexpr auto fields() { return std::tuple{record::field<&StackBox::box, record::Role::Pos>("")}; }
};

// A tagged union over its alternatives, in declaration order.
template <template <class> class Self, class B, template <class> class... Alts>
class Sum {
 public:
  using Variant = std::variant<Alts<B>...>;
  using element_type = B;
  static constexpr std::size_t kAlternatives = sizeof...(Alts);

  template <class A>
    requires(std::is_constructible_v<Variant, A &&>)
  Sum(A&& a) : v_(std::forward<A>(a)) {}  // NOLINT: an alternative converts implicitly

  const Variant& variant() const noexcept { return v_; }
  std::size_t index() const noexcept { return v_.index(); }
  template <class A>
  const A* get_if() const noexcept { return std::get_if<A>(&v_); }
  template <class F>
  decltype(auto) visit(F&& f) const { return std::visit(std::forward<F>(f), v_); }
  std::string_view alternativeName() const {
    return visit([](const auto& a) { return std::decay_t<decltype(a)>::kName; });
  }

 private:
  Variant v_;
};

template <class B>
class GenStackField : public Sum<GenStackField, B, StackWord, StackBox> {
 public:
  using Sum<GenStackField, B, StackWord, StackBox>::Sum;
  template <class C>
  using rebind = GenStackField<C>;
  static constexpr std::string_view kName = "GenStackField";
  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.Closures";
};

template <class B>
struct UpdateFrame {
  StgInfoTable info_tbl;
  B updatee;
  static constexpr std::string_view kName = "UpdateFrame";
  using element_type = B;
  template <class C>
  using rebind = UpdateFrame<C>;
  static constexpr auto fields() {
    using S = UpdateFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::updatee, Role::Pos>("updatee")};
  }
};

template <class B>
struct CatchFrame {
  StgInfoTable info_tbl;
  B handler;
  static constexpr std::string_view kName = "CatchFrame";
  using element_type = B;
  template <class C>
  using rebind = CatchFrame<C>;
  static constexpr auto fields() {
    using S = CatchFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::handler, Role::Pos>("handler")};
  }
};

template <class B>
struct CatchStmFrame {
  StgInfoTable info_tbl;
  B catchFrameCode;
  B handler;
  static constexpr std::string_view kName = "CatchStmFrame";
  using element_type = B;
  template <class C>
  using rebind = CatchStmFrame<C>;
  static constexpr auto fields() {
    using S = CatchStmFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::catchFrameCode, Role::Pos>("catchFrameCode"),
        record::field<&S::handler, Role::Pos>("handler")};
  }
};

template <class B>
struct CatchRetryFrame {
  StgInfoTable info_tbl;
  Word running_alt_code = 0;
  B first_code;
  B alt_code;
  static constexpr std::string_view kName = "CatchRetryFrame";
  using element_type = B;
  template <class C>
  using rebind = CatchRetryFrame<C>;
  static constexpr auto fields() {
    using S = CatchRetryFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::running_alt_code, Role::Plain>("running_alt_code"),
        record::field<&S::first_code, Role::Pos>("first_code"),
        record::field<&S::alt_code, Role::Pos>("alt_code")};
  }
};

template <class B>
struct AtomicallyFrame {
  StgInfoTable info_tbl;
  B atomicallyFrameCode;
  B result;
  static constexpr std::string_view kName = "AtomicallyFrame";
  using element_type = B;
  template <class C>
  using rebind = AtomicallyFrame<C>;
  static constexpr auto fields() {
    using S = AtomicallyFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::atomicallyFrameCode, Role::Pos>("atomicallyFrameCode"),
        record::field<&S::result, Role::Pos>("result")};
  }
};

template <class B>
struct UnderflowFrame {
  StgInfoTable info_tbl;
  Shared<GenStgStackClosure<B>> nextChunk;
  static constexpr std::string_view kName = "UnderflowFrame";
  using element_type = B;
  template <class C>
  using rebind = UnderflowFrame<C>;
  static constexpr auto fields() {
    using S = UnderflowFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::nextChunk, Role::Nested>("nextChunk")};
  }
};

template <class B>
struct StopFrame {
  StgInfoTable info_tbl;
  static constexpr std::string_view kName = "StopFrame";
  using element_type = B;
  template <class C>
  using rebind = StopFrame<C>;
  static constexpr auto fields() {
    using S = StopFrame;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl")};
  }
};

template <class B>
struct RetSmall {
  StgInfoTable info_tbl;
  std::vector<GenStackField<B>> stack_payload;
  static constexpr std::string_view kName = "RetSmall";
  using element_type = B;
  template <class C>
  using rebind = RetSmall<C>;
  static constexpr auto fields() {
    using S = RetSmall;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::stack_payload, Role::NestedList>("stack_payload")};
  }
};

template <class B>
struct RetBig {
  StgInfoTable info_tbl;
  std::vector<GenStackField<B>> stack_payload;
  static constexpr std::string_view kName = "RetBig";
  using element_type = B;
  template <class C>
  using rebind = RetBig<C>;
  static constexpr auto fields() {
    using S = RetBig;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::stack_payload, Role::NestedList>("stack_payload")};
  }
};

template <class B>
struct RetFun {
  StgInfoTable info_tbl;
  Word retFunSize = 0;
  B retFunFun;
  std::vector<GenStackField<B>> retFunPayload;
  static constexpr std::string_view kName = "RetFun";
  using element_type = B;
  template <class C>
  using rebind = RetFun<C>;
  static constexpr auto fields() {
    using S = RetFun;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::retFunSize, Role::Plain>("retFunSize"),
        record::field<&S::retFunFun, Role::Pos>("retFunFun"),
        record::field<&S::retFunPayload, Role::NestedList>("retFunPayload")};
  }
};

template <class B>
struct RetBCO {
  StgInfoTable info_tbl;
  B bco;
  std::vector<GenStackField<B>> bcoArgs;
  static constexpr std::string_view kName = "RetBCO";
  using element_type = B;
  template <class C>
  using rebind = RetBCO<C>;
  static constexpr auto fields() {
    using S = RetBCO;
    using record::Role;
    return std::tuple{
        record::field<&S::info_tbl, Role::Plain>("info_tbl"),
        record::field<&S::bco, Role::Pos>("bco"),
        record::field<&S::bcoArgs, Role::NestedList>("bcoArgs")};
  }
};


template <class B>
class GenStackFrame
    : public Sum<GenStackFrame, B, UpdateFrame, CatchFrame, CatchStmFrame, CatchRetryFrame, AtomicallyFrame,
                 UnderflowFrame, StopFrame, RetSmall, RetBig, RetFun, RetBCO> {
 public:
  using Sum<GenStackFrame, B, UpdateFrame, CatchFrame, CatchStmFrame, CatchRetryFrame, AtomicallyFrame,
            UnderflowFrame, StopFrame, RetSmall, RetBig, RetFun, RetBCO>::Sum;
  template <class C>
  using rebind = GenStackFrame<C>;
  static constexpr std::string_view kName = "GenStackFrame";
  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.Closures";
};

template <class B>
struct GenStgStackClosure {
  StgInfoTable ssc_info;
  Word32 ssc_stack_size = 0;
  std::vector<GenStackFrame<B>> ssc_stack;
  static constexpr std::string_view kName = "GenStgStackClosure";
  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.Closures";
  using element_type = B;
  template <class C>
  using rebind = GenStgStackClosure<C>;
  static constexpr auto fields() {
    using S = GenStgStackClosure;
    using record::Role;
    return std::tuple{record::field<&S::ssc_info>("ssc_info"), record::field<&S::ssc_stack_size>("ssc_stack_size"),
                      record::field<&S::ssc_stack, Role::NestedList>("ssc_stack")};
  }
};

template <class B>
class GenClosure
    : public Sum<GenClosure, B, ConstrClosure, FunClosure, ThunkClosure, SelectorClosure, PAPClosure, APClosure,
                 APStackClosure, IndClosure, BCOClosure, BlackholeClosure, ArrWordsClosure, MutArrClosure,
                 SmallMutArrClosure, MVarClosure, IOPortClosure, MutVarClosure, BlockingQueueClosure, WeakClosure,
                 TSOClosure, StackClosure, IntClosure, WordClosure, Int64Closure, Word64Closure, AddrClosure,
                 FloatClosure, DoubleClosure, OtherClosure, UnsupportedClosure, UnknownTypeWordSizedPrimitive> {
  using Base = Sum<GenClosure, B, ConstrClosure, FunClosure, ThunkClosure, SelectorClosure, PAPClosure, APClosure,
                   APStackClosure, IndClosure, BCOClosure, BlackholeClosure, ArrWordsClosure, MutArrClosure,
                   SmallMutArrClosure, MVarClosure, IOPortClosure, MutVarClosure, BlockingQueueClosure, WeakClosure,
                   TSOClosure, StackClosure, IntClosure, WordClosure, Int64Closure, Word64Closure, AddrClosure,
                   FloatClosure, DoubleClosure, OtherClosure, UnsupportedClosure, UnknownTypeWordSizedPrimitive>;

 public:
  using Base::Base;
  template <class C>
  using rebind = GenClosure<C>;
  static constexpr std::string_view kName = "GenClosure";
  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.Closures";
};

using Closure = GenClosure<Box>;
using StackFrame = GenStackFrame<Box>;
using StgStackClosure = GenStgStackClosure<Box>;
using StackField = GenStackField<Box>;

inline GenStackField<Box> stackWord(Word w) { return StackWord<Box>{w}; }
inline GenStackField<Box> stackBox(Box b) { return StackBox<Box>{b}; }

// ---- Accessors --------------------------------------------------------------
// Each fails with lumo::RecordFieldError naming the field on an alternative
// that lacks it.

template <class B>
const StgInfoTable& info(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const StgInfoTable& {
    if constexpr (requires { a.info; }) return a.info;
    else throw lumo::RecordFieldError("info");
  });
}
template <class B>
const std::vector<B>& ptrArgs(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<B>& {
    if constexpr (requires { a.ptrArgs; }) return a.ptrArgs;
    else throw lumo::RecordFieldError("ptrArgs");
  });
}
template <class B>
const std::vector<Word>& dataArgs(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<Word>& {
    if constexpr (requires { a.dataArgs; }) return a.dataArgs;
    else throw lumo::RecordFieldError("dataArgs");
  });
}
template <class B>
const std::string& pkg(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::string& {
    if constexpr (requires { a.pkg; }) return a.pkg;
    else throw lumo::RecordFieldError("pkg");
  });
}
template <class B>
const std::string& modl(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::string& {
    if constexpr (requires { a.modl; }) return a.modl;
    else throw lumo::RecordFieldError("modl");
  });
}
template <class B>
const std::string& name(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::string& {
    if constexpr (requires { a.name; }) return a.name;
    else throw lumo::RecordFieldError("name");
  });
}
template <class B>
const B& selectee(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.selectee; }) return a.selectee;
    else throw lumo::RecordFieldError("selectee");
  });
}
template <class B>
const Word32& arity(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.arity; }) return a.arity;
    else throw lumo::RecordFieldError("arity");
  });
}
template <class B>
const Word32& n_args(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.n_args; }) return a.n_args;
    else throw lumo::RecordFieldError("n_args");
  });
}
template <class B>
const B& fun(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.fun; }) return a.fun;
    else throw lumo::RecordFieldError("fun");
  });
}
template <class B>
const std::vector<B>& payload(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<B>& {
    if constexpr (requires { a.payload; }) return a.payload;
    else throw lumo::RecordFieldError("payload");
  });
}
template <class B>
const B& indirectee(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.indirectee; }) return a.indirectee;
    else throw lumo::RecordFieldError("indirectee");
  });
}
template <class B>
const B& instrs(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.instrs; }) return a.instrs;
    else throw lumo::RecordFieldError("instrs");
  });
}
template <class B>
const B& literals(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.literals; }) return a.literals;
    else throw lumo::RecordFieldError("literals");
  });
}
template <class B>
const B& bcoptrs(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.bcoptrs; }) return a.bcoptrs;
    else throw lumo::RecordFieldError("bcoptrs");
  });
}
template <class B>
const Word32& size(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.size; }) return a.size;
    else throw lumo::RecordFieldError("size");
  });
}
template <class B>
const std::vector<Word>& bitmap(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<Word>& {
    if constexpr (requires { a.bitmap; }) return a.bitmap;
    else throw lumo::RecordFieldError("bitmap");
  });
}
template <class B>
const Word& bytes(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word& {
    if constexpr (requires { a.bytes; }) return a.bytes;
    else throw lumo::RecordFieldError("bytes");
  });
}
template <class B>
const std::vector<Word>& arrWords(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<Word>& {
    if constexpr (requires { a.arrWords; }) return a.arrWords;
    else throw lumo::RecordFieldError("arrWords");
  });
}
template <class B>
const Word& mccPtrs(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word& {
    if constexpr (requires { a.mccPtrs; }) return a.mccPtrs;
    else throw lumo::RecordFieldError("mccPtrs");
  });
}
template <class B>
const Word& mccSize(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word& {
    if constexpr (requires { a.mccSize; }) return a.mccSize;
    else throw lumo::RecordFieldError("mccSize");
  });
}
template <class B>
const std::vector<B>& mccPayload(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<B>& {
    if constexpr (requires { a.mccPayload; }) return a.mccPayload;
    else throw lumo::RecordFieldError("mccPayload");
  });
}
template <class B>
const B& queueHead(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.queueHead; }) return a.queueHead;
    else throw lumo::RecordFieldError("queueHead");
  });
}
template <class B>
const B& queueTail(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.queueTail; }) return a.queueTail;
    else throw lumo::RecordFieldError("queueTail");
  });
}
template <class B>
const B& value(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.value; }) return a.value;
    else throw lumo::RecordFieldError("value");
  });
}
template <class B>
const B& var(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.var; }) return a.var;
    else throw lumo::RecordFieldError("var");
  });
}
template <class B>
const B& link(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.link; }) return a.link;
    else throw lumo::RecordFieldError("link");
  });
}
template <class B>
const B& blackHole(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.blackHole; }) return a.blackHole;
    else throw lumo::RecordFieldError("blackHole");
  });
}
template <class B>
const B& owner(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.owner; }) return a.owner;
    else throw lumo::RecordFieldError("owner");
  });
}
template <class B>
const B& queue(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.queue; }) return a.queue;
    else throw lumo::RecordFieldError("queue");
  });
}
template <class B>
const B& cfinalizers(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.cfinalizers; }) return a.cfinalizers;
    else throw lumo::RecordFieldError("cfinalizers");
  });
}
template <class B>
const B& key(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.key; }) return a.key;
    else throw lumo::RecordFieldError("key");
  });
}
template <class B>
const B& finalizer(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.finalizer; }) return a.finalizer;
    else throw lumo::RecordFieldError("finalizer");
  });
}
template <class B>
const std::optional<B>& weakLink(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::optional<B>& {
    if constexpr (requires { a.weakLink; }) return a.weakLink;
    else throw lumo::RecordFieldError("weakLink");
  });
}
template <class B>
const B& global_link(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.global_link; }) return a.global_link;
    else throw lumo::RecordFieldError("global_link");
  });
}
template <class B>
const B& tsoStack(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.tsoStack; }) return a.tsoStack;
    else throw lumo::RecordFieldError("tsoStack");
  });
}
template <class B>
const B& trec(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.trec; }) return a.trec;
    else throw lumo::RecordFieldError("trec");
  });
}
template <class B>
const B& blocked_exceptions(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.blocked_exceptions; }) return a.blocked_exceptions;
    else throw lumo::RecordFieldError("blocked_exceptions");
  });
}
template <class B>
const B& bq(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.bq; }) return a.bq;
    else throw lumo::RecordFieldError("bq");
  });
}
template <class B>
const std::optional<B>& thread_label(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::optional<B>& {
    if constexpr (requires { a.thread_label; }) return a.thread_label;
    else throw lumo::RecordFieldError("thread_label");
  });
}
template <class B>
const WhatNext& what_next(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const WhatNext& {
    if constexpr (requires { a.what_next; }) return a.what_next;
    else throw lumo::RecordFieldError("what_next");
  });
}
template <class B>
const WhyBlocked& why_blocked(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const WhyBlocked& {
    if constexpr (requires { a.why_blocked; }) return a.why_blocked;
    else throw lumo::RecordFieldError("why_blocked");
  });
}
template <class B>
const std::vector<TsoFlags>& flags(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<TsoFlags>& {
    if constexpr (requires { a.flags; }) return a.flags;
    else throw lumo::RecordFieldError("flags");
  });
}
template <class B>
const Word64& threadId(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word64& {
    if constexpr (requires { a.threadId; }) return a.threadId;
    else throw lumo::RecordFieldError("threadId");
  });
}
template <class B>
const Word32& saved_errno(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.saved_errno; }) return a.saved_errno;
    else throw lumo::RecordFieldError("saved_errno");
  });
}
template <class B>
const Word32& tso_dirty(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.tso_dirty; }) return a.tso_dirty;
    else throw lumo::RecordFieldError("tso_dirty");
  });
}
template <class B>
const Int64& alloc_limit(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Int64& {
    if constexpr (requires { a.alloc_limit; }) return a.alloc_limit;
    else throw lumo::RecordFieldError("alloc_limit");
  });
}
template <class B>
const Word32& tot_stack_size(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.tot_stack_size; }) return a.tot_stack_size;
    else throw lumo::RecordFieldError("tot_stack_size");
  });
}
template <class B>
const std::optional<StgTSOProfInfo>& prof(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::optional<StgTSOProfInfo>& {
    if constexpr (requires { a.prof; }) return a.prof;
    else throw lumo::RecordFieldError("prof");
  });
}
template <class B>
const Word32& stack_size(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word32& {
    if constexpr (requires { a.stack_size; }) return a.stack_size;
    else throw lumo::RecordFieldError("stack_size");
  });
}
template <class B>
const Word8& stack_dirty(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word8& {
    if constexpr (requires { a.stack_dirty; }) return a.stack_dirty;
    else throw lumo::RecordFieldError("stack_dirty");
  });
}
template <class B>
const Word8& stack_marking(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word8& {
    if constexpr (requires { a.stack_marking; }) return a.stack_marking;
    else throw lumo::RecordFieldError("stack_marking");
  });
}
template <class B>
PrimType ptipe(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> PrimType {
    if constexpr (requires { a.ptipe; }) return a.ptipe.get();
    else throw lumo::RecordFieldError("ptipe");
  });
}
template <class B>
const Int& intVal(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Int& {
    if constexpr (requires { a.intVal; }) return a.intVal;
    else throw lumo::RecordFieldError("intVal");
  });
}
template <class B>
const Word& wordVal(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word& {
    if constexpr (requires { a.wordVal; }) return a.wordVal;
    else throw lumo::RecordFieldError("wordVal");
  });
}
template <class B>
const Int64& int64Val(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Int64& {
    if constexpr (requires { a.int64Val; }) return a.int64Val;
    else throw lumo::RecordFieldError("int64Val");
  });
}
template <class B>
const Word64& word64Val(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Word64& {
    if constexpr (requires { a.word64Val; }) return a.word64Val;
    else throw lumo::RecordFieldError("word64Val");
  });
}
template <class B>
const Addr& addrVal(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const Addr& {
    if constexpr (requires { a.addrVal; }) return a.addrVal;
    else throw lumo::RecordFieldError("addrVal");
  });
}
template <class B>
const float& floatVal(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const float& {
    if constexpr (requires { a.floatVal; }) return a.floatVal;
    else throw lumo::RecordFieldError("floatVal");
  });
}
template <class B>
const double& doubleVal(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const double& {
    if constexpr (requires { a.doubleVal; }) return a.doubleVal;
    else throw lumo::RecordFieldError("doubleVal");
  });
}
template <class B>
const std::vector<B>& hvalues(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<B>& {
    if constexpr (requires { a.hvalues; }) return a.hvalues;
    else throw lumo::RecordFieldError("hvalues");
  });
}
template <class B>
const std::vector<Word>& rawWords(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<Word>& {
    if constexpr (requires { a.rawWords; }) return a.rawWords;
    else throw lumo::RecordFieldError("rawWords");
  });
}


template <class B>
const StgInfoTable& info_tbl(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const StgInfoTable& {
    if constexpr (requires { a.info_tbl; }) return a.info_tbl;
    else throw lumo::RecordFieldError("info_tbl");
  });
}
template <class B>
const B& updatee(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.updatee; }) return a.updatee;
    else throw lumo::RecordFieldError("updatee");
  });
}
template <class B>
const B& handler(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.handler; }) return a.handler;
    else throw lumo::RecordFieldError("handler");
  });
}
template <class B>
const B& catchFrameCode(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.catchFrameCode; }) return a.catchFrameCode;
    else throw lumo::RecordFieldError("catchFrameCode");
  });
}
template <class B>
const Word& running_alt_code(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const Word& {
    if constexpr (requires { a.running_alt_code; }) return a.running_alt_code;
    else throw lumo::RecordFieldError("running_alt_code");
  });
}
template <class B>
const B& first_code(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.first_code; }) return a.first_code;
    else throw lumo::RecordFieldError("first_code");
  });
}
template <class B>
const B& alt_code(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.alt_code; }) return a.alt_code;
    else throw lumo::RecordFieldError("alt_code");
  });
}
template <class B>
const B& atomicallyFrameCode(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.atomicallyFrameCode; }) return a.atomicallyFrameCode;
    else throw lumo::RecordFieldError("atomicallyFrameCode");
  });
}
template <class B>
const B& result(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.result; }) return a.result;
    else throw lumo::RecordFieldError("result");
  });
}
template <class B>
const Shared<GenStgStackClosure<B>>& nextChunk(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const Shared<GenStgStackClosure<B>>& {
    if constexpr (requires { a.nextChunk; }) return a.nextChunk;
    else throw lumo::RecordFieldError("nextChunk");
  });
}
template <class B>
const std::vector<GenStackField<B>>& stack_payload(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<GenStackField<B>>& {
    if constexpr (requires { a.stack_payload; }) return a.stack_payload;
    else throw lumo::RecordFieldError("stack_payload");
  });
}
template <class B>
const Word& retFunSize(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const Word& {
    if constexpr (requires { a.retFunSize; }) return a.retFunSize;
    else throw lumo::RecordFieldError("retFunSize");
  });
}
template <class B>
const B& retFunFun(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.retFunFun; }) return a.retFunFun;
    else throw lumo::RecordFieldError("retFunFun");
  });
}
template <class B>
const std::vector<GenStackField<B>>& retFunPayload(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<GenStackField<B>>& {
    if constexpr (requires { a.retFunPayload; }) return a.retFunPayload;
    else throw lumo::RecordFieldError("retFunPayload");
  });
}
template <class B>
const B& bco(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const B& {
    if constexpr (requires { a.bco; }) return a.bco;
    else throw lumo::RecordFieldError("bco");
  });
}
template <class B>
const std::vector<GenStackField<B>>& bcoArgs(const GenStackFrame<B>& c) {
  return c.visit([](const auto& a) -> const std::vector<GenStackField<B>>& {
    if constexpr (requires { a.bcoArgs; }) return a.bcoArgs;
    else throw lumo::RecordFieldError("bcoArgs");
  });
}


template <class B>
const Word& word(const GenStackField<B>& f) {
  if (auto* w = f.template get_if<StackWord<B>>()) return w->word;
  throw lumo::RecordFieldError("word");
}

// ---- The engine over the field descriptions ---------------------------------

namespace detail {

template <class T>
concept SumRecord = requires(const T& t) { t.variant(); };
template <class T>
concept ProductRecord = requires { T::fields(); };

template <class T>
const T& deref(const T& v) { return v; }
template <class T>
const T& deref(const Shared<T>& v) { return *v; }

template <class X, class F>
void forEachPos(const X& x, F& f);

template <class D, class V, class F>
void posField(const V& v, F& f) {
  using record::Role;
  if constexpr (D::role == Role::Pos) {
    f(v);
  } else if constexpr (D::role == Role::PosList) {
    for (const auto& e : v) f(e);
  } else if constexpr (D::role == Role::PosOpt) {
    if (v) f(*v);
  } else if constexpr (D::role == Role::Nested) {
    forEachPos(deref(v), f);
  } else if constexpr (D::role == Role::NestedList) {
    for (const auto& e : v) forEachPos(e, f);
  }
}

template <class X, class F>
void forEachPos(const X& x, F& f) {
  if constexpr (SumRecord<X>) {
    x.visit([&](const auto& a) { forEachPos(a, f); });
  } else {
    record::forEachField<X>([&](auto d) { posField<decltype(d)>(x.*(decltype(d)::member), f); });
  }
}

template <class X, class F>
auto mapRecord(const X& x, F& f);

template <class D, class V, class F>
auto mapField(const V& v, F& f) {
  using record::Role;
  if constexpr (D::role == Role::Pos) {
    return f(v);
  } else if constexpr (D::role == Role::PosList) {
    std::vector<std::decay_t<decltype(f(v.front()))>> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(f(e));
    return out;
  } else if constexpr (D::role == Role::PosOpt) {
    using C = std::decay_t<decltype(f(*v))>;
    return v ? std::optional<C>(f(*v)) : std::optional<C>();
  } else if constexpr (D::role == Role::Nested) {
    using R = decltype(mapRecord(deref(v), f));
    if constexpr (std::is_same_v<V, std::decay_t<decltype(deref(v))>>)
      return mapRecord(v, f);
    else
      return Shared<R>(mapRecord(deref(v), f));
  } else if constexpr (D::role == Role::NestedList) {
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
  using B = typename X::element_type;
  using C = std::decay_t<std::invoke_result_t<F&, const B&>>;
  using R = typename X::template rebind<C>;
  if constexpr (SumRecord<X>) {
    return x.visit([&](const auto& a) -> R { return R(mapRecord(a, f)); });
  } else {
    R r{};
    constexpr auto from = X::fields();
    constexpr auto to = R::fields();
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

template <class X>
void showRecordOrSum(std::string& out, int prec, const X& x) {
  if constexpr (SumRecord<X>)
    x.visit([&](const auto& a) { record::showRecord(out, prec, a); });
  else
    record::showRecord(out, prec, x);
}

[[noreturn]] TOLMER_API void emptyStructure(const char* what);

}  // namespace detail

// ---- Display ------------------------------------------------------------------

template <class B>
void showsPrec(std::string& out, int prec, const GenClosure<B>& c) { detail::showRecordOrSum(out, prec, c); }
template <class B>
void showsPrec(std::string& out, int prec, const GenStackFrame<B>& f) { detail::showRecordOrSum(out, prec, f); }
template <class B>
void showsPrec(std::string& out, int prec, const GenStgStackClosure<B>& s) { record::showRecord(out, prec, s); }
// "StackWord 7" / "StackBox " and b at precedence 11; in parentheses at 11 or more.
template <class B>
void showsPrec(std::string& out, int prec, const GenStackField<B>& f) {
  if (auto* w = f.template get_if<StackWord<B>>())
    lumo::showConstructor(out, prec, "StackWord", w->word);
  else
    lumo::showConstructor(out, prec, "StackBox", f.template get_if<StackBox<B>>()->box);
}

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
std::vector<typename X::element_type> toList(const X& x) {
  std::vector<typename X::element_type> out;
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
template <class F, class M, class Combine, class X>
M foldMap(F f, const X& x, M empty, Combine combine) {
  auto es = toList(x);
  if (es.empty()) return empty;
  M acc = f(es.back());
  for (std::size_t i = es.size() - 1; i-- > 0;) acc = combine(f(es[i]), std::move(acc));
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
typename X::element_type foldr1(F f, const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("foldr1");
  auto acc = es.back();
  for (std::size_t i = es.size() - 1; i-- > 0;) acc = f(es[i], std::move(acc));
  return acc;
}
template <class F, class X>
typename X::element_type foldl1(F f, const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("foldl1");
  auto acc = es.front();
  for (std::size_t i = 1; i < es.size(); ++i) acc = f(std::move(acc), es[i]);
  return acc;
}
template <class X, class T>
  requires std::equality_comparable_with<typename X::element_type, T>
bool elem(const T& v, const X& x) {
  bool found = false;
  forEachElement(x, [&](const auto& e) { found = found || e == v; });
  return found;
}
template <class X>
typename X::element_type sum(const X& x) {
  typename X::element_type acc{0};
  forEachElement(x, [&](const auto& e) { acc = acc + e; });
  return acc;
}
template <class X>
typename X::element_type product(const X& x) {
  typename X::element_type acc{1};
  forEachElement(x, [&](const auto& e) { acc = acc * e; });
  return acc;
}
// Of several greatest (least) elements the earliest wins.
template <class X>
typename X::element_type maximum(const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("maximum");
  auto best = es.front();
  for (std::size_t i = 1; i < es.size(); ++i)
    if (!(best >= es[i])) best = es[i];
  return best;
}
template <class X>
typename X::element_type minimum(const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("minimum");
  auto best = es.front();
  for (std::size_t i = 1; i < es.size(); ++i)
    if (!(best <= es[i])) best = es[i];
  return best;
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
