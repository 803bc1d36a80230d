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
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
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
  LUMO_RECORD(ConstrClosure, info, (ptrArgs, record::PosList), dataArgs, pkg, modl, name)
};

template <class B>
struct FunClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  LUMO_RECORD(FunClosure, info, (ptrArgs, record::PosList), dataArgs)
};

template <class B>
struct ThunkClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  LUMO_RECORD(ThunkClosure, info, (ptrArgs, record::PosList), dataArgs)
};

template <class B>
struct SelectorClosure {
  StgInfoTable info;
  B selectee;
  LUMO_RECORD(SelectorClosure, info, (selectee, record::Pos))
};

template <class B>
struct PAPClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  std::vector<B> payload;
  LUMO_RECORD(PAPClosure, info, arity, n_args, (fun, record::Pos), (payload, record::PosList))
};

template <class B>
struct APClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  std::vector<B> payload;
  LUMO_RECORD(APClosure, info, arity, n_args, (fun, record::Pos), (payload, record::PosList))
};

template <class B>
struct APStackClosure {
  StgInfoTable info;
  B fun;
  std::vector<B> payload;
  LUMO_RECORD(APStackClosure, info, (fun, record::Pos), (payload, record::PosList))
};

template <class B>
struct IndClosure {
  StgInfoTable info;
  B indirectee;
  LUMO_RECORD(IndClosure, info, (indirectee, record::Pos))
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
  LUMO_RECORD(BCOClosure,
              info, (instrs, record::Pos), (literals, record::Pos), (bcoptrs, record::Pos), arity, size, bitmap)
};

template <class B>
struct BlackholeClosure {
  StgInfoTable info;
  B indirectee;
  LUMO_RECORD(BlackholeClosure, info, (indirectee, record::Pos))
};

template <class B>
struct ArrWordsClosure {
  StgInfoTable info;
  Word bytes = 0;
  std::vector<Word> arrWords;
  LUMO_RECORD(ArrWordsClosure, info, bytes, arrWords)
};

template <class B>
struct MutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  Word mccSize = 0;
  std::vector<B> mccPayload;
  LUMO_RECORD(MutArrClosure, info, mccPtrs, mccSize, (mccPayload, record::PosList))
};

template <class B>
struct SmallMutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  std::vector<B> mccPayload;
  LUMO_RECORD(SmallMutArrClosure, info, mccPtrs, (mccPayload, record::PosList))
};

template <class B>
struct MVarClosure {
  StgInfoTable info;
  B queueHead;
  B queueTail;
  B value;
  LUMO_RECORD(MVarClosure, info, (queueHead, record::Pos), (queueTail, record::Pos), (value, record::Pos))
};

template <class B>
struct IOPortClosure {
  StgInfoTable info;
  B queueHead;
  B queueTail;
  B value;
  LUMO_RECORD(IOPortClosure, info, (queueHead, record::Pos), (queueTail, record::Pos), (value, record::Pos))
};

template <class B>
struct MutVarClosure {
  StgInfoTable info;
  B var;
  LUMO_RECORD(MutVarClosure, info, (var, record::Pos))
};

template <class B>
struct BlockingQueueClosure {
  StgInfoTable info;
  B link;
  B blackHole;
  B owner;
  B queue;
  LUMO_RECORD(BlockingQueueClosure,
              info, (link, record::Pos), (blackHole, record::Pos), (owner, record::Pos), (queue, record::Pos))
};

template <class B>
struct WeakClosure {
  StgInfoTable info;
  B cfinalizers;
  B key;
  B value;
  B finalizer;
  std::optional<B> weakLink;
  LUMO_RECORD(WeakClosure,
              info, (cfinalizers, record::Pos), (key, record::Pos), (value, record::Pos), (finalizer, record::Pos),
              (weakLink, record::PosOpt))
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
  LUMO_RECORD(TSOClosure,
              info, (link, record::Pos), (global_link, record::Pos), (tsoStack, record::Pos), (trec, record::Pos),
              (blocked_exceptions, record::Pos), (bq, record::Pos), (thread_label, record::PosOpt), what_next,
              why_blocked, flags, (threadId, record::AsWord64), saved_errno, tso_dirty,
              (alloc_limit, record::AsInt64), tot_stack_size, prof)
};

template <class B>
struct StackClosure {
  StgInfoTable info;
  Word32 stack_size = 0;
  Word8 stack_dirty = 0;
  Word8 stack_marking = 0;
  LUMO_RECORD(StackClosure, info, stack_size, stack_dirty, stack_marking)
};

template <class B>
struct IntClosure {
  Deferred<PrimType> ptipe;
  Int intVal = 0;
  LUMO_RECORD(IntClosure, ptipe, intVal)
};

template <class B>
struct WordClosure {
  Deferred<PrimType> ptipe;
  Word wordVal = 0;
  LUMO_RECORD(WordClosure, ptipe, wordVal)
};

template <class B>
struct Int64Closure {
  Deferred<PrimType> ptipe;
  Int64 int64Val = 0;
  LUMO_RECORD(Int64Closure, ptipe, (int64Val, record::AsInt64))
};

template <class B>
struct Word64Closure {
  Deferred<PrimType> ptipe;
  Word64 word64Val = 0;
  LUMO_RECORD(Word64Closure, ptipe, (word64Val, record::AsWord64))
};

template <class B>
struct AddrClosure {
  Deferred<PrimType> ptipe;
  Addr addrVal;
  LUMO_RECORD(AddrClosure, ptipe, addrVal)
};

template <class B>
struct FloatClosure {
  Deferred<PrimType> ptipe;
  float floatVal = 0;
  LUMO_RECORD(FloatClosure, ptipe, floatVal)
};

template <class B>
struct DoubleClosure {
  Deferred<PrimType> ptipe;
  double doubleVal = 0;
  LUMO_RECORD(DoubleClosure, ptipe, doubleVal)
};

template <class B>
struct OtherClosure {
  StgInfoTable info;
  std::vector<B> hvalues;
  std::vector<Word> rawWords;
  LUMO_RECORD(OtherClosure, info, (hvalues, record::PosList), rawWords)
};

template <class B>
struct UnsupportedClosure {
  StgInfoTable info;
  LUMO_RECORD(UnsupportedClosure, info)
};

template <class B>
struct UnknownTypeWordSizedPrimitive {
  Word wordVal = 0;
  LUMO_RECORD(UnknownTypeWordSizedPrimitive, wordVal)
};

template <class B>
struct StackWord {
  Word word = 0;
  LUMO_RECORD(StackWord, word)
};
template <class B>
struct StackBox {
  B box{};
  LUMO_RECORD(StackBox, (box, record::Pos))
};
// The slots have no field names: "StackWord 7" / "StackBox " and b at
// precedence 11; in parentheses at 11 or more.  (More specialised than the
// record display, so these are the ones chosen.)
template <class B>
void showsPrec(std::string& out, int prec, const StackWord<B>& w) {
  lumo::showConstructor(out, prec, "StackWord", w.word);
}
template <class B>
void showsPrec(std::string& out, int prec, const StackBox<B>& b) {
  lumo::showConstructor(out, prec, "StackBox", b.box);
}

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
  // The alternative A built in place from its fields.
  template <class A, class... Args>
  explicit Sum(std::in_place_type_t<A> t, Args&&... fields) : v_(t, std::forward<Args>(fields)...) {}

  const Variant& variant() const noexcept { return v_; }
  std::size_t index() const noexcept { return v_.index(); }
  template <class A>
  const A* get_if() const noexcept { return std::get_if<A>(&v_); }
  template <class F>
  decltype(auto) visit(F&& f) const { return std::visit(std::forward<F>(f), v_); }
  std::string_view alternativeName() const {
    return visit([](const auto& a) { return lumo::recordName<std::decay_t<decltype(a)>>; });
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
  LUMO_RECORD(UpdateFrame, info_tbl, (updatee, record::Pos))
};

template <class B>
struct CatchFrame {
  StgInfoTable info_tbl;
  B handler;
  LUMO_RECORD(CatchFrame, info_tbl, (handler, record::Pos))
};

template <class B>
struct CatchStmFrame {
  StgInfoTable info_tbl;
  B catchFrameCode;
  B handler;
  LUMO_RECORD(CatchStmFrame, info_tbl, (catchFrameCode, record::Pos), (handler, record::Pos))
};

template <class B>
struct CatchRetryFrame {
  StgInfoTable info_tbl;
  Word running_alt_code = 0;
  B first_code;
  B alt_code;
  LUMO_RECORD(CatchRetryFrame, info_tbl, running_alt_code, (first_code, record::Pos), (alt_code, record::Pos))
};

template <class B>
struct AtomicallyFrame {
  StgInfoTable info_tbl;
  B atomicallyFrameCode;
  B result;
  LUMO_RECORD(AtomicallyFrame, info_tbl, (atomicallyFrameCode, record::Pos), (result, record::Pos))
};

template <class B>
struct UnderflowFrame {
  StgInfoTable info_tbl;
  Shared<GenStgStackClosure<B>> nextChunk;
  LUMO_RECORD(UnderflowFrame, info_tbl, (nextChunk, record::Nested))
};

template <class B>
struct StopFrame {
  StgInfoTable info_tbl;
  LUMO_RECORD(StopFrame, info_tbl)
};

template <class B>
struct RetSmall {
  StgInfoTable info_tbl;
  std::vector<GenStackField<B>> stack_payload;
  LUMO_RECORD(RetSmall, info_tbl, (stack_payload, record::NestedList))
};

template <class B>
struct RetBig {
  StgInfoTable info_tbl;
  std::vector<GenStackField<B>> stack_payload;
  LUMO_RECORD(RetBig, info_tbl, (stack_payload, record::NestedList))
};

template <class B>
struct RetFun {
  StgInfoTable info_tbl;
  Word retFunSize = 0;
  B retFunFun;
  std::vector<GenStackField<B>> retFunPayload;
  LUMO_RECORD(RetFun, info_tbl, retFunSize, (retFunFun, record::Pos), (retFunPayload, record::NestedList))
};

template <class B>
struct RetBCO {
  StgInfoTable info_tbl;
  B bco;
  std::vector<GenStackField<B>> bcoArgs;
  LUMO_RECORD(RetBCO, info_tbl, (bco, record::Pos), (bcoArgs, record::NestedList))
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

// ---- Frame lists ----------------------------------------------------------

namespace detail {
// Deletes through a queue on the releasing thread, so that a long chain of
// lists (each holding the next through a shared tail, or through a frame
// that holds a whole stack) is taken apart in a loop, never by recursion.
template <class Node>
struct QueuedDelete {
  void operator()(const Node* n) const noexcept {
    thread_local const Node* queue = nullptr;
    thread_local bool draining = false;
    n->queued_ = queue;
    queue = n;
    if (draining) return;
    draining = true;
    while (queue) {
      const Node* next = queue;
      queue = next->queued_;
      delete next;  // may queue more nodes
    }
    draining = false;
  }
};
}  // namespace detail

// An immutable list made of shared segments: a segment of its own followed
// by the cells of another list, shared rather than copied.  A stack chunk's
// frame list is its own frames followed by the next chunk's list, so a
// snapshot of many chunks holds every frame once.  Indexing walks the
// segments by skips of 1, 2, 4, ... segments (logarithmic in their number);
// iteration visits the cells in order.
template <class T>
class SegmentList {
  struct Node {
    std::vector<T> items;
    std::shared_ptr<const Node> tail;
    std::size_t size = 0;             // items.size() + the tail's size
    std::vector<const Node*> skips;   // skips[k]: the node 2^k segments on
    mutable const Node* queued_ = nullptr;
  };

 public:
  using value_type = T;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    const_iterator() = default;
    reference operator*() const { return node_->items[i_]; }
    pointer operator->() const { return &node_->items[i_]; }
    const_iterator& operator++() {
      if (++i_ == node_->items.size()) settle(node_->tail.get());
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.node_ == b.node_ && a.i_ == b.i_;
    }

   private:
    friend class SegmentList;
    explicit const_iterator(const Node* n) { settle(n); }
    // The first cell at or after the start of n (empty segments skipped).
    void settle(const Node* n) {
      while (n && n->items.empty()) n = n->tail.get();
      node_ = n;
      i_ = 0;
    }
    const Node* node_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = const_iterator;

  SegmentList() = default;
  SegmentList(std::vector<T> items) : SegmentList(std::move(items), SegmentList()) {}  // NOLINT: from a list
  SegmentList(std::initializer_list<T> items) : SegmentList(std::vector<T>(items)) {}
  // `items` followed by the cells of `tail`, which are shared, not copied.
  SegmentList(std::vector<T> items, SegmentList tail) {
    if (items.empty()) {
      head_ = std::move(tail.head_);
      return;
    }
    auto* n = new Node{std::move(items), std::move(tail.head_), 0, {}};
    n->size = n->items.size() + (n->tail ? n->tail->size : 0);
    // skips[k + 1] is skips[k]'s own skips[k]: twice as far.
    if (n->tail) n->skips.push_back(n->tail.get());
    while (!n->skips.empty() && n->skips.size() - 1 < n->skips.back()->skips.size())
      n->skips.push_back(n->skips.back()->skips[n->skips.size() - 1]);
    head_ = std::shared_ptr<const Node>(n, detail::QueuedDelete<Node>{});
  }

  size_type size() const noexcept { return head_ ? head_->size : 0; }
  bool empty() const noexcept { return !head_; }
  const_iterator begin() const { return const_iterator(head_.get()); }
  const_iterator end() const { return const_iterator(); }
  const T& front() const { return *begin(); }

  const T& operator[](size_type i) const {
    const Node* n = head_.get();
    while (i >= n->items.size()) {
      // The farthest skip that does not pass cell i.
      std::size_t k = n->skips.size();
      while (k > 1 && n->size - n->skips[k - 1]->size > i) --k;
      i -= n->size - n->skips[k - 1]->size;
      n = n->skips[k - 1];
    }
    return n->items[i];
  }
  const T& at(size_type i) const {
    if (i >= size()) throw std::out_of_range("SegmentList::at");
    return (*this)[i];
  }
  const T& back() const { return (*this)[size() - 1]; }

 private:
  std::shared_ptr<const Node> head_;
};

template <class T>
void showsPrec(std::string& out, int, const SegmentList<T>& v) {
  lumo::showListOf(out, v);
}

template <class B>
struct GenStgStackClosure {
  StgInfoTable ssc_info;
  Word32 ssc_stack_size = 0;
  SegmentList<GenStackFrame<B>> ssc_stack;
  static constexpr std::string_view kModule = "OLVEX.Exts.Heap.Closures";
  LUMO_RECORD(GenStgStackClosure, ssc_info, ssc_stack_size, (ssc_stack, record::NestedList))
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

#define TOLMER_ACCESSOR(Sum, Type, name)                 \
  template <class B>                                     \
  const Type& name(const Sum<B>& c) {                    \
    return c.visit([](const auto& a) -> const Type& {    \
      if constexpr (requires { a.name; }) return a.name; \
      else throw lumo::RecordFieldError(#name);          \
    });                                                  \
  }

TOLMER_ACCESSOR(GenClosure, StgInfoTable, info)
TOLMER_ACCESSOR(GenClosure, std::vector<B>, ptrArgs)
TOLMER_ACCESSOR(GenClosure, std::vector<Word>, dataArgs)
TOLMER_ACCESSOR(GenClosure, std::string, pkg)
TOLMER_ACCESSOR(GenClosure, std::string, modl)
TOLMER_ACCESSOR(GenClosure, std::string, name)
TOLMER_ACCESSOR(GenClosure, B, selectee)
TOLMER_ACCESSOR(GenClosure, Word32, arity)
TOLMER_ACCESSOR(GenClosure, Word32, n_args)
TOLMER_ACCESSOR(GenClosure, B, fun)
TOLMER_ACCESSOR(GenClosure, std::vector<B>, payload)
TOLMER_ACCESSOR(GenClosure, B, indirectee)
TOLMER_ACCESSOR(GenClosure, B, instrs)
TOLMER_ACCESSOR(GenClosure, B, literals)
TOLMER_ACCESSOR(GenClosure, B, bcoptrs)
TOLMER_ACCESSOR(GenClosure, Word32, size)
TOLMER_ACCESSOR(GenClosure, std::vector<Word>, bitmap)
TOLMER_ACCESSOR(GenClosure, Word, bytes)
TOLMER_ACCESSOR(GenClosure, std::vector<Word>, arrWords)
TOLMER_ACCESSOR(GenClosure, Word, mccPtrs)
TOLMER_ACCESSOR(GenClosure, Word, mccSize)
TOLMER_ACCESSOR(GenClosure, std::vector<B>, mccPayload)
TOLMER_ACCESSOR(GenClosure, B, queueHead)
TOLMER_ACCESSOR(GenClosure, B, queueTail)
TOLMER_ACCESSOR(GenClosure, B, value)
TOLMER_ACCESSOR(GenClosure, B, var)
TOLMER_ACCESSOR(GenClosure, B, link)
TOLMER_ACCESSOR(GenClosure, B, blackHole)
TOLMER_ACCESSOR(GenClosure, B, owner)
TOLMER_ACCESSOR(GenClosure, B, queue)
TOLMER_ACCESSOR(GenClosure, B, cfinalizers)
TOLMER_ACCESSOR(GenClosure, B, key)
TOLMER_ACCESSOR(GenClosure, B, finalizer)
TOLMER_ACCESSOR(GenClosure, std::optional<B>, weakLink)
TOLMER_ACCESSOR(GenClosure, B, global_link)
TOLMER_ACCESSOR(GenClosure, B, tsoStack)
TOLMER_ACCESSOR(GenClosure, B, trec)
TOLMER_ACCESSOR(GenClosure, B, blocked_exceptions)
TOLMER_ACCESSOR(GenClosure, B, bq)
TOLMER_ACCESSOR(GenClosure, std::optional<B>, thread_label)
TOLMER_ACCESSOR(GenClosure, WhatNext, what_next)
TOLMER_ACCESSOR(GenClosure, WhyBlocked, why_blocked)
TOLMER_ACCESSOR(GenClosure, std::vector<TsoFlags>, flags)
TOLMER_ACCESSOR(GenClosure, Word64, threadId)
TOLMER_ACCESSOR(GenClosure, Word32, saved_errno)
TOLMER_ACCESSOR(GenClosure, Word32, tso_dirty)
TOLMER_ACCESSOR(GenClosure, Int64, alloc_limit)
TOLMER_ACCESSOR(GenClosure, Word32, tot_stack_size)
TOLMER_ACCESSOR(GenClosure, std::optional<StgTSOProfInfo>, prof)
TOLMER_ACCESSOR(GenClosure, Word32, stack_size)
TOLMER_ACCESSOR(GenClosure, Word8, stack_dirty)
TOLMER_ACCESSOR(GenClosure, Word8, stack_marking)
template <class B>
PrimType ptipe(const GenClosure<B>& c) {
  return c.visit([](const auto& a) -> PrimType {
    if constexpr (requires { a.ptipe; }) return a.ptipe.get();
    else throw lumo::RecordFieldError("ptipe");
  });
}
TOLMER_ACCESSOR(GenClosure, Int, intVal)
TOLMER_ACCESSOR(GenClosure, Word, wordVal)
TOLMER_ACCESSOR(GenClosure, Int64, int64Val)
TOLMER_ACCESSOR(GenClosure, Word64, word64Val)
TOLMER_ACCESSOR(GenClosure, Addr, addrVal)
TOLMER_ACCESSOR(GenClosure, float, floatVal)
TOLMER_ACCESSOR(GenClosure, double, doubleVal)
TOLMER_ACCESSOR(GenClosure, std::vector<B>, hvalues)
TOLMER_ACCESSOR(GenClosure, std::vector<Word>, rawWords)

TOLMER_ACCESSOR(GenStackFrame, StgInfoTable, info_tbl)
TOLMER_ACCESSOR(GenStackFrame, B, updatee)
TOLMER_ACCESSOR(GenStackFrame, B, handler)
TOLMER_ACCESSOR(GenStackFrame, B, catchFrameCode)
TOLMER_ACCESSOR(GenStackFrame, Word, running_alt_code)
TOLMER_ACCESSOR(GenStackFrame, B, first_code)
TOLMER_ACCESSOR(GenStackFrame, B, alt_code)
TOLMER_ACCESSOR(GenStackFrame, B, atomicallyFrameCode)
TOLMER_ACCESSOR(GenStackFrame, B, result)
TOLMER_ACCESSOR(GenStackFrame, Shared<GenStgStackClosure<B>>, nextChunk)
TOLMER_ACCESSOR(GenStackFrame, std::vector<GenStackField<B>>, stack_payload)
TOLMER_ACCESSOR(GenStackFrame, Word, retFunSize)
TOLMER_ACCESSOR(GenStackFrame, B, retFunFun)
TOLMER_ACCESSOR(GenStackFrame, std::vector<GenStackField<B>>, retFunPayload)
TOLMER_ACCESSOR(GenStackFrame, B, bco)
TOLMER_ACCESSOR(GenStackFrame, std::vector<GenStackField<B>>, bcoArgs)

#undef TOLMER_ACCESSOR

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

template <class X>
void showRecordOrSum(std::string& out, int prec, const X& x) {
  if constexpr (SumRecord<X>)
    x.visit([&](const auto& a) { lumo::showRecord(out, prec, a); });
  else
    lumo::showRecord(out, prec, x);
}

[[noreturn]] TOLMER_API void emptyStructure(const char* what);

}  // namespace detail

// ---- Display ------------------------------------------------------------------

template <class B>
void showsPrec(std::string& out, int prec, const GenClosure<B>& c) { detail::showRecordOrSum(out, prec, c); }
template <class B>
void showsPrec(std::string& out, int prec, const GenStackFrame<B>& f) { detail::showRecordOrSum(out, prec, f); }
template <class B>
void showsPrec(std::string& out, int prec, const GenStackField<B>& f) {
  f.visit([&](const auto& slot) { showsPrec(out, prec, slot); });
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
// Of several greatest (least) elements the earliest wins.
template <class X>
record::ElementType<X> maximum(const X& x) {
  auto es = toList(x);
  if (es.empty()) detail::emptyStructure("maximum");
  auto best = es.front();
  for (std::size_t i = 1; i < es.size(); ++i)
    if (!(best >= es[i])) best = es[i];
  return best;
}
template <class X>
record::ElementType<X> minimum(const X& x) {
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
