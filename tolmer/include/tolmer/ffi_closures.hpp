#pragma once
// The raw fields of thread and stack objects, read from memory holding a copy
// of such an object, in the plain layout and in the profiling layout (every
// offset 16 bytes further on).
//
//   namespace ffi = tolmer::ffi_closures_profiling_disabled;
//   ffi::TSOFields f = ffi::peekTSOFields(nullptr, copyOfThread);
//   tolmer::parseTsoFlags(0x243);   // [TsoLocked, TsoMarked, TsoFlagsUnknownValue 513]
//
//   what_next  1..4 named, else WhatNextUnknownValue
//   why_blocked 0..7, 10..14 named (14 = BlockedOnMVarRead); 8, 9, 15.. unknown
//   flags      bits 0x2 0x4 0x8 0x10 0x40 0x80 0x100 in that order, then one
//              TsoFlagsUnknownValue holding every remaining bit
#include <functional>
#include <optional>
#include <vector>

#include "tolmer/enums.hpp"
#include "tolmer/export.hpp"
#include "tolmer/prof_info.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

struct TSOFields {
  WhatNext tso_what_next{WhatNext::ThreadRunOLVEX};
  WhyBlocked tso_why_blocked{WhyBlocked::NotBlocked};
  std::vector<TsoFlags> tso_flags;
  Word64 tso_threadId = 0;
  Word32 tso_saved_errno = 0;
  Word32 tso_dirty = 0;
  Int64 tso_alloc_limit = 0;
  Word32 tso_tot_stack_size = 0;
  std::optional<StgTSOProfInfo> tso_prof;
};

struct StackFields {
  Word32 stack_size = 0;
  Word8 stack_dirty = 0;
  Word8 stack_marking = 0;
  Addr stack_sp;
};

// A reader of a thread's profiling part (accepted by the field readers and
// the closure decoder, never called by them).
using ProfReader = std::function<Opt<CostCentreStack>(Addr)>;

TOLMER_API WhatNext parseWhatNext(Word16 v);
TOLMER_API WhyBlocked parseWhyBlocked(Word16 v);
TOLMER_API std::vector<TsoFlags> parseTsoFlags(Word32 w);
inline bool isSet(Word32 flag, Word32 w) noexcept { return (flag & w) != 0; }
inline Word32 unset(Word32 flag, Word32 w) noexcept { return flag ^ w; }

namespace ffi_closures_profiling_disabled {
using tolmer::isSet, tolmer::unset, tolmer::parseWhatNext, tolmer::parseWhyBlocked, tolmer::parseTsoFlags;
using tolmer::TSOFields, tolmer::StackFields;
// Needs 132 readable bytes.
TOLMER_API TSOFields peekTSOFields(const ProfReader& prof, const void* tso);
// Needs 24 readable bytes.
TOLMER_API StackFields peekStackFields(const void* stack);
}  // namespace ffi_closures_profiling_disabled

namespace ffi_closures_profiling_enabled {
using tolmer::isSet, tolmer::unset, tolmer::parseWhatNext, tolmer::parseWhyBlocked, tolmer::parseTsoFlags;
using tolmer::TSOFields, tolmer::StackFields;
// Needs 148 readable bytes.
TOLMER_API TSOFields peekTSOFields(const ProfReader& prof, const void* tso);
// Needs 40 readable bytes.
TOLMER_API StackFields peekStackFields(const void* stack);
}  // namespace ffi_closures_profiling_enabled

}  // namespace tolmer
