/*
 * Represents a decoded heap object, a stack frame or a stack slot as one value that holds exactly
 * one of a fixed set of plain structs. Each struct lists its fields once more in LUMO_RECORD, and
 * that description supplies its name and its display. Sum wraps a std::variant of those structs
 * and provides construction, copying, read-only access and destruction; the three unions derive
 * from it and add only their names and a rebind alias. Stacks nest: a stack holds frames, and an
 * UnderflowFrame among them holds a further stack.
 */
#pragma once
// The closure model's types over a reference type B: GenClosure (one heap
// object) and its 30 alternatives, GenStgStackClosure, GenStackFrame and its
// 11 alternatives, GenStackField (a stack and its frames), each alternative
// described once (LUMO_RECORD, with Tolmer's field roles as tags), and their
// display.
//
//   tolmer::GenClosure<tolmer::Box> c = tolmer::getBoxedClosureData(box);
//   c.alternativeName();                   // "ConstrClosure"
//   c.get_if<tolmer::ConstrClosure<tolmer::Box>>()->name;
//   tolmer::show(c);                       // "ConstrClosure {info = StgInfoTable {...}, ptrArgs = [0x4a10/1], ..."
//
// Records print "Name {f = v, ...}", in parentheses at precedence 11 and
// above; the slots of a stack print "StackWord 7" and "StackBox 0x4a10".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lumo/record.hpp"
#include "tolmer/box.hpp"
#include "tolmer/enums.hpp"
#include "tolmer/export.hpp"
#include "tolmer/info_table.hpp"
#include "tolmer/prof_info.hpp"
#include "tolmer/record.hpp"
#include "tolmer/segment_list.hpp"
#include "tolmer/small_list.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

// UnderflowFrame names this type ahead of its definition, while the definition needs
// GenStackFrame, which has UnderflowFrame as an alternative. Declaring it here opens that cycle.
template <class B>
struct GenStgStackClosure;

// The tagging pattern followed throughout: a field of type B is marked Pos, a SmallList<B>
// PosList, an optional B PosOpt, and a field holding further sums or stacks Nested or NestedList.
// Fields that do not involve B stay untagged, except that Word64 and Int64 ones carry AsWord64 or
// AsInt64. A new field needs the mark that fits its type.
template <class B>
struct ConstrClosure {
  StgInfoTable info;
  SmallList<B> ptrArgs;
  SmallList<Word> dataArgs;
  std::string pkg;
  std::string modl;
  std::string name;
  LUMO_RECORD(ConstrClosure, info, (ptrArgs, record::PosList), dataArgs, pkg, modl, name)
};

template <class B>
struct FunClosure {
  StgInfoTable info;
  SmallList<B> ptrArgs;
  SmallList<Word> dataArgs;
  LUMO_RECORD(FunClosure, info, (ptrArgs, record::PosList), dataArgs)
};

template <class B>
struct ThunkClosure {
  StgInfoTable info;
  SmallList<B> ptrArgs;
  SmallList<Word> dataArgs;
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
  SmallList<B> payload;
  LUMO_RECORD(PAPClosure, info, arity, n_args, (fun, record::Pos), (payload, record::PosList))
};

template <class B>
struct APClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  SmallList<B> payload;
  LUMO_RECORD(APClosure, info, arity, n_args, (fun, record::Pos), (payload, record::PosList))
};

// Unlike PAPClosure and APClosure this has no arity or n_args, so those accessors throw on it,
// while fun and payload work on all three.
template <class B>
struct APStackClosure {
  StgInfoTable info;
  B fun;
  SmallList<B> payload;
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
  SmallList<Word> bitmap;
  LUMO_RECORD(BCOClosure,
              info, (instrs, record::Pos), (literals, record::Pos), (bcoptrs, record::Pos), arity, size, bitmap)
};

// Same fields as IndClosure but a type of its own, so that get_if and the displayed name tell the
// two apart; the indirectee accessor serves both.
template <class B>
struct BlackholeClosure {
  StgInfoTable info;
  B indirectee;
  LUMO_RECORD(BlackholeClosure, info, (indirectee, record::Pos))
};

template <class B>
struct ArrWordsClosure {
  StgInfoTable info;
  // Nothing in the type ties this number to the length of arrWords; whoever builds the record sets
  // both. The same holds for mccPtrs, mccSize and mccPayload in the array types below.
  Word bytes = 0;
  SmallList<Word> arrWords;
  LUMO_RECORD(ArrWordsClosure, info, bytes, arrWords)
};

template <class B>
struct MutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  Word mccSize = 0;
  SmallList<B> mccPayload;
  LUMO_RECORD(MutArrClosure, info, mccPtrs, mccSize, (mccPayload, record::PosList))
};

template <class B>
struct SmallMutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  SmallList<B> mccPayload;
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
  // Empty when there is no reference to give, which a plain B could not express. Code reading it
  // must test the optional first, unlike the four references above.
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
  // Optional like thread_label but left untagged, because StgTSOProfInfo does not depend on B.
  std::optional<StgTSOProfInfo> prof;
  LUMO_RECORD(TSOClosure,
              info, (link, record::Pos), (global_link, record::Pos), (tsoStack, record::Pos), (trec, record::Pos),
              (blocked_exceptions, record::Pos), (bq, record::Pos), (thread_label, record::PosOpt), what_next,
              why_blocked, flags, (threadId, record::AsWord64), saved_errno, tso_dirty,
              (alloc_limit, record::AsInt64), tot_stack_size, prof)
};

// Carries no frames, only these numbers; a stack together with its frames is a GenStgStackClosure.
// B is unused by the fields, yet the type must still be a template, since Sum takes its
// alternatives as templates and instantiates each with B.
template <class B>
struct StackClosure {
  StgInfoTable info;
  Word32 stack_size = 0;
  Word8 stack_dirty = 0;
  Word8 stack_marking = 0;
  LUMO_RECORD(StackClosure, info, stack_size, stack_dirty, stack_marking)
};

// This and the six primitive types after it have a ptipe in place of an info table, so the info
// accessor throws on them.
template <class B>
struct IntClosure {
  // Kept deferred, so the kind is worked out when get() is called, as the ptipe accessor does, and
  // not while the closure is being built.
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
  SmallList<B> hvalues;
  SmallList<Word> rawWords;
  LUMO_RECORD(OtherClosure, info, (hvalues, record::PosList), rawWords)
};

// Holds the info table alone, so every field accessor except info throws on it.
template <class B>
struct UnsupportedClosure {
  StgInfoTable info;
  LUMO_RECORD(UnsupportedClosure, info)
};

// Has neither info nor ptipe: the value is a bare word whose kind is not recorded.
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
  // Passes the bare value without its field name: word 7 gives "StackWord 7" at precedence 0 and
  // "(StackWord 7)" at 11.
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
  // Gives 2 for GenStackField, 11 for GenStackFrame and 30 for GenClosure.
  static constexpr std::size_t kAlternatives = sizeof...(Alts);

  // Without the constraint this forwarding constructor would be a better match than the copy
  // constructor for a non-const Sum and would try to build the variant from a whole Sum.
  template <class A>
    requires(std::is_constructible_v<Variant, A &&>)
  Sum(A&& a) : s_(std::forward<A>(a)) {}  // NOLINT: an alternative converts implicitly
  // The alternative A built in place from its fields.
  template <class A, class... Args>
  explicit Sum(std::in_place_type_t<A> t, Args&&... fields) : s_(t, std::forward<Args>(fields)...) {}
  // Written out because Store, a union with a non-trivial member, has no usable copy or move
  // constructor. The inner variant o.s_.v is passed on, and Store builds its own v from it.
  Sum(const Sum& o) : s_(o.s_.v) {}
  // The noexcept matters to std::vector, which moves its elements when it grows only if the move
  // cannot throw, and copies them otherwise. The source still holds a moved-from alternative, so
  // its destructor runs as usual.
  Sum(Sum&& o) noexcept(std::is_nothrow_move_constructible_v<Variant>) : s_(std::move(o.s_.v)) {}
  // v is alive from construction until ~Sum, so plain variant assignment is enough: it ends the
  // old alternative and starts the new one when the two differ.
  Sum& operator=(const Sum& o) {
    s_.v = o.s_.v;
    return *this;
  }
  Sum& operator=(Sum&& o) noexcept(std::is_nothrow_move_assignable_v<Variant>) {
    s_.v = std::move(o.s_.v);
    return *this;
  }
  // The first alternative (the usual one: a constructor, a word) is
  // destroyed in line; the variant's own destructor reaches every
  // alternative through a table of calls.
  ~Sum() {
    // Exactly one branch may run: after destroy_at, calling the variant's destructor would destroy
    // the same alternative twice. A variant left valueless by an assignment that threw gives null
    // here and takes the else branch.
    if (auto* first = std::get_if<0>(&s_.v))
      std::destroy_at(first);
    else
      s_.v.~Variant();
  }

  const Variant& variant() const noexcept { return s_.v; }
  // Counts from 0 in the order of the alternatives: in GenClosure a ConstrClosure is 0 and an
  // UnknownTypeWordSizedPrimitive is 29. Reordering the list changes these numbers and also which
  // alternative ~Sum destroys in line.
  std::size_t index() const noexcept { return s_.v.index(); }
  // A is the full type, such as ConstrClosure<Box>; the result is null when another alternative is
  // held. Access here and in visit is const, so a held alternative changes only when the whole Sum
  // is assigned.
  template <class A>
  const A* get_if() const noexcept { return std::get_if<A>(&s_.v); }
  // The callable must return the same type for every alternative. decltype(auto) lets a reference
  // through unchanged, which the field accessors need in order to return a field without copying
  // it.
  template <class F>
  decltype(auto) visit(F&& f) const { return std::visit(std::forward<F>(f), s_.v); }
  std::string_view alternativeName() const {
    return visit([](const auto& a) { return lumo::recordName<std::decay_t<decltype(a)>>; });
  }

 private:
  // Holds the variant without destroying it, so that ~Sum chooses how.
  union Store {
    Variant v;
    // One constructor serves three uses by forwarding to the variant: an alternative, an
    // in_place_type tag followed by fields, or another variant when copying and moving.
    template <class... Args>
    explicit Store(Args&&... args) : v(std::forward<Args>(args)...) {}
    // Has to be written, as a union with a non-trivial member otherwise gets a deleted destructor.
    // It stays empty because ~Sum has already ended the alternative by the time members are
    // destroyed.
    ~Store() {}
  };
  Store s_;
};

template <class B>
class GenStackField : public Sum<GenStackField, B, StackWord, StackBox> {
 public:
  using Sum<GenStackField, B, StackWord, StackBox>::Sum;
  // The same union over another reference type: GenStackField<Box>::rebind<C> is GenStackField<C>.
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
  // The one frame field that holds a whole decoded stack and not a B. A stack in several chunks
  // thus becomes a chain, followed from one UnderflowFrame to the next.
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

// Has the same fields as RetSmall; only the type tells them apart, and stack_payload reads either.
// Each slot in the payload says for itself whether it is a plain word or a reference.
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

// The list of alternatives appears twice, as the base and in the using declaration, and must agree
// in content and order, or the second would name a class that is not a base. UpdateFrame comes
// first and so is the one ~Sum destroys in line.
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

// Stands apart from GenClosure and is not one of its alternatives; a StackClosure there carries no
// frames. It needs no kName of its own, since LUMO_RECORD already names it.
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

// The struct converts implicitly through Sum's constructor: stackWord(7) yields a slot with index
// 0, and stackBox one with index 1.
inline GenStackField<Box> stackWord(Word w) { return StackWord<Box>{w}; }
inline GenStackField<Box> stackBox(Box b) { return StackBox<Box>{b}; }

// ---- Display ------------------------------------------------------------------

template <class B>
void showsPrec(std::string& out, int prec, const GenClosure<B>& c) {
  // The union adds no text of its own and passes the precedence on, so the output starts with the
  // alternative's name and never with "GenClosure".
  c.visit([&](const auto& a) { lumo::showRecord(out, prec, a); });
}
template <class B>
void showsPrec(std::string& out, int prec, const GenStackFrame<B>& f) {
  f.visit([&](const auto& a) { lumo::showRecord(out, prec, a); });
}
template <class B>
void showsPrec(std::string& out, int prec, const GenStackField<B>& f) {
  // Calls showsPrec and not showRecord, so that the slot overloads above are used; the record form
  // would print "StackWord {word = 7}" where "StackWord 7" is wanted.
  f.visit([&](const auto& slot) { showsPrec(out, prec, slot); });
}

}  // namespace tolmer
