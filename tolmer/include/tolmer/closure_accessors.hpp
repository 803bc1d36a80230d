/*
 * Reads a single field out of a closure, a stack frame or a stack slot, so that callers need not
 * test first which alternative is held. The field accessors visit the sum with a generic lambda in
 * which a compile-time test for the member picks between returning it and throwing; word asks
 * get_if for its one alternative instead. Apart from ptipe, which returns a value, the result is a
 * reference into the argument: it must not outlive that object or be kept across an assignment to
 * it.
 */
#pragma once
// The field accessors of the closure model: one function per field name,
// over every alternative of GenClosure (62) or GenStackFrame (16) that has
// the field, and word() of a StackWord slot.
//
//   tolmer::name(c);         // the constructor name of a ConstrClosure
//   tolmer::info(c).ptrs;    // throws lumo::RecordFieldError("info") on an IntClosure
//   tolmer::ptipe(c);        // computes a deferred kind
#include <optional>
#include <vector>

#include "lumo/exceptions.hpp"
#include "tolmer/closure_alternatives.hpp"

namespace tolmer {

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

// The Type named here must be the field's exact type in every alternative that has it, since the
// lambda returns const Type& and a merely convertible field would bind that reference to a
// temporary. Thus arity is Word32 in PAPClosure, APClosure and BCOClosure alike. B inside a Type
// is the template parameter of the generated function; a Type with a comma outside parentheses
// would be split into two macro arguments.
TOLMER_ACCESSOR(GenClosure, StgInfoTable, info)
TOLMER_ACCESSOR(GenClosure, SmallList<B>, ptrArgs)
TOLMER_ACCESSOR(GenClosure, SmallList<Word>, dataArgs)
TOLMER_ACCESSOR(GenClosure, std::string, pkg)
TOLMER_ACCESSOR(GenClosure, std::string, modl)
TOLMER_ACCESSOR(GenClosure, std::string, name)
TOLMER_ACCESSOR(GenClosure, B, selectee)
TOLMER_ACCESSOR(GenClosure, Word32, arity)
TOLMER_ACCESSOR(GenClosure, Word32, n_args)
TOLMER_ACCESSOR(GenClosure, B, fun)
TOLMER_ACCESSOR(GenClosure, SmallList<B>, payload)
TOLMER_ACCESSOR(GenClosure, B, indirectee)
TOLMER_ACCESSOR(GenClosure, B, instrs)
TOLMER_ACCESSOR(GenClosure, B, literals)
TOLMER_ACCESSOR(GenClosure, B, bcoptrs)
TOLMER_ACCESSOR(GenClosure, Word32, size)
TOLMER_ACCESSOR(GenClosure, SmallList<Word>, bitmap)
TOLMER_ACCESSOR(GenClosure, Word, bytes)
TOLMER_ACCESSOR(GenClosure, SmallList<Word>, arrWords)
TOLMER_ACCESSOR(GenClosure, Word, mccPtrs)
TOLMER_ACCESSOR(GenClosure, Word, mccSize)
TOLMER_ACCESSOR(GenClosure, SmallList<B>, mccPayload)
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
  // Written by hand because the field is a Deferred<PrimType>: the macro form would hand out the
  // wrapper, while get() yields the kind itself, returned by value.
  return c.visit([](const auto& a) -> PrimType {
    // The test depends on the type of a, so for an alternative without ptipe the first branch is
    // discarded rather than rejected by the compiler, and the call throws at run time.
    if constexpr (requires { a.ptipe; }) return a.ptipe.get();
    else throw lumo::RecordFieldError("ptipe");
  });
}
// The accessors do not convert between primitive kinds: intVal on a WordClosure throws. wordVal
// also answers for UnknownTypeWordSizedPrimitive, whose field has the same name and type.
TOLMER_ACCESSOR(GenClosure, Int, intVal)
TOLMER_ACCESSOR(GenClosure, Word, wordVal)
TOLMER_ACCESSOR(GenClosure, Int64, int64Val)
TOLMER_ACCESSOR(GenClosure, Word64, word64Val)
TOLMER_ACCESSOR(GenClosure, Addr, addrVal)
TOLMER_ACCESSOR(GenClosure, float, floatVal)
TOLMER_ACCESSOR(GenClosure, double, doubleVal)
TOLMER_ACCESSOR(GenClosure, SmallList<B>, hvalues)
TOLMER_ACCESSOR(GenClosure, SmallList<Word>, rawWords)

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
  // The template keyword is required because the type of f depends on B. For a StackBox slot
  // get_if gives null and control falls through to the throw.
  if (auto* w = f.template get_if<StackWord<B>>()) return w->word;
  throw lumo::RecordFieldError("word");
}

}  // namespace tolmer
