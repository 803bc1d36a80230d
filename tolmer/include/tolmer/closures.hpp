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
  TOLMER_RECORD(ConstrClosure,
                (info, Plain),
                (ptrArgs, PosList),
                (dataArgs, Plain),
                (pkg, Plain),
                (modl, Plain),
                (name, Plain))
};

template <class B>
struct FunClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  TOLMER_RECORD(FunClosure, (info, Plain), (ptrArgs, PosList), (dataArgs, Plain))
};

template <class B>
struct ThunkClosure {
  StgInfoTable info;
  std::vector<B> ptrArgs;
  std::vector<Word> dataArgs;
  TOLMER_RECORD(ThunkClosure, (info, Plain), (ptrArgs, PosList), (dataArgs, Plain))
};

template <class B>
struct SelectorClosure {
  StgInfoTable info;
  B selectee;
  TOLMER_RECORD(SelectorClosure, (info, Plain), (selectee, Pos))
};

template <class B>
struct PAPClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  std::vector<B> payload;
  TOLMER_RECORD(PAPClosure, (info, Plain), (arity, Plain), (n_args, Plain), (fun, Pos), (payload, PosList))
};

template <class B>
struct APClosure {
  StgInfoTable info;
  Word32 arity = 0;
  Word32 n_args = 0;
  B fun;
  std::vector<B> payload;
  TOLMER_RECORD(APClosure, (info, Plain), (arity, Plain), (n_args, Plain), (fun, Pos), (payload, PosList))
};

template <class B>
struct APStackClosure {
  StgInfoTable info;
  B fun;
  std::vector<B> payload;
  TOLMER_RECORD(APStackClosure, (info, Plain), (fun, Pos), (payload, PosList))
};

template <class B>
struct IndClosure {
  StgInfoTable info;
  B indirectee;
  TOLMER_RECORD(IndClosure, (info, Plain), (indirectee, Pos))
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
  TOLMER_RECORD(BCOClosure,
                (info, Plain),
                (instrs, Pos),
                (literals, Pos),
                (bcoptrs, Pos),
                (arity, Plain),
                (size, Plain),
                (bitmap, Plain))
};

template <class B>
struct BlackholeClosure {
  StgInfoTable info;
  B indirectee;
  TOLMER_RECORD(BlackholeClosure, (info, Plain), (indirectee, Pos))
};

template <class B>
struct ArrWordsClosure {
  StgInfoTable info;
  Word bytes = 0;
  std::vector<Word> arrWords;
  TOLMER_RECORD(ArrWordsClosure, (info, Plain), (bytes, Plain), (arrWords, Plain))
};

template <class B>
struct MutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  Word mccSize = 0;
  std::vector<B> mccPayload;
  TOLMER_RECORD(MutArrClosure, (info, Plain), (mccPtrs, Plain), (mccSize, Plain), (mccPayload, PosList))
};

template <class B>
struct SmallMutArrClosure {
  StgInfoTable info;
  Word mccPtrs = 0;
  std::vector<B> mccPayload;
  TOLMER_RECORD(SmallMutArrClosure, (info, Plain), (mccPtrs, Plain), (mccPayload, PosList))
};

template <class B>
struct MVarClosure {
  StgInfoTable info;
  B queueHead;
  B queueTail;
  B value;
  TOLMER_RECORD(MVarClosure, (info, Plain), (queueHead, Pos), (queueTail, Pos), (value, Pos))
};

template <class B>
struct IOPortClosure {
  StgInfoTable info;
  B queueHead;
  B queueTail;
  B value;
  TOLMER_RECORD(IOPortClosure, (info, Plain), (queueHead, Pos), (queueTail, Pos), (value, Pos))
};

template <class B>
struct MutVarClosure {
  StgInfoTable info;
  B var;
  TOLMER_RECORD(MutVarClosure, (info, Plain), (var, Pos))
};

template <class B>
struct BlockingQueueClosure {
  StgInfoTable info;
  B link;
  B blackHole;
  B owner;
  B queue;
  TOLMER_RECORD(BlockingQueueClosure,
                (info, Plain),
                (link, Pos),
                (blackHole, Pos),
                (owner, Pos),
                (queue, Pos))
};

template <class B>
struct WeakClosure {
  StgInfoTable info;
  B cfinalizers;
  B key;
  B value;
  B finalizer;
  std::optional<B> weakLink;
  TOLMER_RECORD(WeakClosure,
                (info, Plain),
                (cfinalizers, Pos),
                (key, Pos),
                (value, Pos),
                (finalizer, Pos),
                (weakLink, PosOpt))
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
  TOLMER_RECORD(TSOClosure,
                (info, Plain),
                (link, Pos),
                (global_link, Pos),
                (tsoStack, Pos),
                (trec, Pos),
                (blocked_exceptions, Pos),
                (bq, Pos),
                (thread_label, PosOpt),
                (what_next, Plain),
                (why_blocked, Plain),
                (flags, Plain),
                (threadId, Word64),
                (saved_errno, Plain),
                (tso_dirty, Plain),
                (alloc_limit, Int64),
                (tot_stack_size, Plain),
                (prof, Plain))
};

template <class B>
struct StackClosure {
  StgInfoTable info;
  Word32 stack_size = 0;
  Word8 stack_dirty = 0;
  Word8 stack_marking = 0;
  TOLMER_RECORD(StackClosure,
                (info, Plain),
                (stack_size, Plain),
                (stack_dirty, Plain),
                (stack_marking, Plain))
};

template <class B>
struct IntClosure {
  Deferred<PrimType> ptipe;
  Int intVal = 0;
  TOLMER_RECORD(IntClosure, (ptipe, Plain), (intVal, Plain))
};

template <class B>
struct WordClosure {
  Deferred<PrimType> ptipe;
  Word wordVal = 0;
  TOLMER_RECORD(WordClosure, (ptipe, Plain), (wordVal, Plain))
};

template <class B>
struct Int64Closure {
  Deferred<PrimType> ptipe;
  Int64 int64Val = 0;
  TOLMER_RECORD(Int64Closure, (ptipe, Plain), (int64Val, Int64))
};

template <class B>
struct Word64Closure {
  Deferred<PrimType> ptipe;
  Word64 word64Val = 0;
  TOLMER_RECORD(Word64Closure, (ptipe, Plain), (word64Val, Word64))
};

template <class B>
struct AddrClosure {
  Deferred<PrimType> ptipe;
  Addr addrVal;
  TOLMER_RECORD(AddrClosure, (ptipe, Plain), (addrVal, Plain))
};

template <class B>
struct FloatClosure {
  Deferred<PrimType> ptipe;
  float floatVal = 0;
  TOLMER_RECORD(FloatClosure, (ptipe, Plain), (floatVal, Plain))
};

template <class B>
struct DoubleClosure {
  Deferred<PrimType> ptipe;
  double doubleVal = 0;
  TOLMER_RECORD(DoubleClosure, (ptipe, Plain), (doubleVal, Plain))
};

template <class B>
struct OtherClosure {
  StgInfoTable info;
  std::vector<B> hvalues;
  std::vector<Word> rawWords;
  TOLMER_RECORD(OtherClosure, (info, Plain), (hvalues, PosList), (rawWords, Plain))
};

template <class B>
struct UnsupportedClosure {
  StgInfoTable info;
  TOLMER_RECORD(UnsupportedClosure, (info, Plain))
};

template <class B>
struct UnknownTypeWordSizedPrimitive {
  Word wordVal = 0;
  TOLMER_RECORD(UnknownTypeWordSizedPrimitive, (wordVal, Plain))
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
  TOLMER_RECORD(UpdateFrame, (info_tbl, Plain), (updatee, Pos))
};

template <class B>
struct CatchFrame {
  StgInfoTable info_tbl;
  B handler;
  TOLMER_RECORD(CatchFrame, (info_tbl, Plain), (handler, Pos))
};

template <class B>
struct CatchStmFrame {
  StgInfoTable info_tbl;
  B catchFrameCode;
  B handler;
  TOLMER_RECORD(CatchStmFrame, (info_tbl, Plain), (catchFrameCode, Pos), (handler, Pos))
};

template <class B>
struct CatchRetryFrame {
  StgInfoTable info_tbl;
  Word running_alt_code = 0;
  B first_code;
  B alt_code;
  TOLMER_RECORD(CatchRetryFrame,
                (info_tbl, Plain),
                (running_alt_code, Plain),
                (first_code, Pos),
                (alt_code, Pos))
};

template <class B>
struct AtomicallyFrame {
  StgInfoTable info_tbl;
  B atomicallyFrameCode;
  B result;
  TOLMER_RECORD(AtomicallyFrame, (info_tbl, Plain), (atomicallyFrameCode, Pos), (result, Pos))
};

template <class B>
struct UnderflowFrame {
  StgInfoTable info_tbl;
  Shared<GenStgStackClosure<B>> nextChunk;
  TOLMER_RECORD(UnderflowFrame, (info_tbl, Plain), (nextChunk, Nested))
};

template <class B>
struct StopFrame {
  StgInfoTable info_tbl;
  TOLMER_RECORD(StopFrame, (info_tbl, Plain))
};

template <class B>
struct RetSmall {
  StgInfoTable info_tbl;
  std::vector<GenStackField<B>> stack_payload;
  TOLMER_RECORD(RetSmall, (info_tbl, Plain), (stack_payload, NestedList))
};

template <class B>
struct RetBig {
  StgInfoTable info_tbl;
  std::vector<GenStackField<B>> stack_payload;
  TOLMER_RECORD(RetBig, (info_tbl, Plain), (stack_payload, NestedList))
};

template <class B>
struct RetFun {
  StgInfoTable info_tbl;
  Word retFunSize = 0;
  B retFunFun;
  std::vector<GenStackField<B>> retFunPayload;
  TOLMER_RECORD(RetFun,
                (info_tbl, Plain),
                (retFunSize, Plain),
                (retFunFun, Pos),
                (retFunPayload, NestedList))
};

template <class B>
struct RetBCO {
  StgInfoTable info_tbl;
  B bco;
  std::vector<GenStackField<B>> bcoArgs;
  TOLMER_RECORD(RetBCO, (info_tbl, Plain), (bco, Pos), (bcoArgs, NestedList))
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
