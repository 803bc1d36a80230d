#pragma once
// The closure kinds: the runtime's numbers for the kinds of heap objects and
// stack frames, as stored in the 32-bit type word of every info table.
//
//   tolmer::ClosureType k = tolmer::toClosureType(4);     // CONSTR_2_0
//   tolmer::closureTypeHeaderSize(k);                     // 1
//   tolmer::show(tolmer::ClosureType::THUNK_2_0);         // "THUNK_2_0"
//   tolmer::toClosureType(66);                            // throws EnumRangeError
//
//   kind                                     header words
//   THUNK .. THUNK_0_2, THUNK_SELECTOR,      2
//   AP, AP_STACK
//   every other kind (THUNK_STATIC, PAP,     1
//   BCO, N_CLOSURE_TYPES, ...)
#include <cstdint>
#include <string>
#include <string_view>

#include "lumo/enum.hpp"
#include "lumo/exceptions.hpp"
#include "tolmer/export.hpp"
#include "tolmer/show.hpp"

namespace tolmer {

enum class ClosureType : std::uint32_t {
  INVALID_OBJECT, CONSTR, CONSTR_1_0, CONSTR_0_1, CONSTR_2_0, CONSTR_1_1, CONSTR_0_2, CONSTR_NOCAF,
  FUN, FUN_1_0, FUN_0_1, FUN_2_0, FUN_1_1, FUN_0_2, FUN_STATIC,
  THUNK, THUNK_1_0, THUNK_0_1, THUNK_2_0, THUNK_1_1, THUNK_0_2, THUNK_STATIC,
  THUNK_SELECTOR, BCO, AP, PAP, AP_STACK, IND, IND_STATIC,
  RET_BCO, RET_SMALL, RET_BIG, RET_FUN, UPDATE_FRAME, CATCH_FRAME, UNDERFLOW_FRAME, STOP_FRAME,
  BLOCKING_QUEUE, BLACKHOLE, MVAR_CLEAN, MVAR_DIRTY, TVAR,
  ARR_WORDS, MUT_ARR_PTRS_CLEAN, MUT_ARR_PTRS_DIRTY, MUT_ARR_PTRS_FROZEN_DIRTY,
  MUT_ARR_PTRS_FROZEN_CLEAN, MUT_VAR_CLEAN, MUT_VAR_DIRTY,
  WEAK, PRIM, MUT_PRIM, TSO, STACK, TREC_CHUNK, ATOMICALLY_FRAME, CATCH_RETRY_FRAME,
  CATCH_STM_FRAME, WHITEHOLE,
  SMALL_MUT_ARR_PTRS_CLEAN, SMALL_MUT_ARR_PTRS_DIRTY, SMALL_MUT_ARR_PTRS_FROZEN_DIRTY,
  SMALL_MUT_ARR_PTRS_FROZEN_CLEAN,
  COMPACT_NFDATA, CONTINUATION, N_CLOSURE_TYPES
};

inline constexpr std::uint32_t kClosureTypeCount = 66;

// The range error of an enumeration (a number that names no value) is
// lumostd's, under its name here too.
using lumo::EnumRangeError;

// The kind numbered n; above 65, EnumRangeError.
TOLMER_API ClosureType toClosureType(std::uint64_t n);
inline std::uint32_t fromClosureType(ClosureType k) noexcept { return static_cast<std::uint32_t>(k); }
// The 66 names, checked against the enumerators when compiled; the display
// and reading of a kind come from them.
LUMO_ENUM(ClosureType, INVALID_OBJECT, CONSTR, CONSTR_1_0, CONSTR_0_1, CONSTR_2_0, CONSTR_1_1, CONSTR_0_2,
          CONSTR_NOCAF, FUN, FUN_1_0, FUN_0_1, FUN_2_0, FUN_1_1, FUN_0_2, FUN_STATIC, THUNK, THUNK_1_0,
          THUNK_0_1, THUNK_2_0, THUNK_1_1, THUNK_0_2, THUNK_STATIC, THUNK_SELECTOR, BCO, AP, PAP, AP_STACK, IND,
          IND_STATIC, RET_BCO, RET_SMALL, RET_BIG, RET_FUN, UPDATE_FRAME, CATCH_FRAME, UNDERFLOW_FRAME,
          STOP_FRAME, BLOCKING_QUEUE, BLACKHOLE, MVAR_CLEAN, MVAR_DIRTY, TVAR, ARR_WORDS, MUT_ARR_PTRS_CLEAN,
          MUT_ARR_PTRS_DIRTY, MUT_ARR_PTRS_FROZEN_DIRTY, MUT_ARR_PTRS_FROZEN_CLEAN, MUT_VAR_CLEAN,
          MUT_VAR_DIRTY, WEAK, PRIM, MUT_PRIM, TSO, STACK, TREC_CHUNK, ATOMICALLY_FRAME, CATCH_RETRY_FRAME,
          CATCH_STM_FRAME, WHITEHOLE, SMALL_MUT_ARR_PTRS_CLEAN, SMALL_MUT_ARR_PTRS_DIRTY,
          SMALL_MUT_ARR_PTRS_FROZEN_DIRTY, SMALL_MUT_ARR_PTRS_FROZEN_CLEAN, COMPACT_NFDATA, CONTINUATION,
          N_CLOSURE_TYPES)
static_assert(lumo::enumCount<ClosureType> == kClosureTypeCount);

// The name of a kind; "?" for a number outside the 66 (made by a cast).
inline std::string_view closureTypeName(ClosureType k) noexcept {
  const std::string_view n = lumo::enumName(k);
  return n.empty() ? std::string_view("?") : n;
}

// Inline: every decode asks it, and a call costs as much as the answer.
inline int closureTypeHeaderSize(ClosureType k) noexcept {
  switch (k) {
    case ClosureType::THUNK: case ClosureType::THUNK_1_0: case ClosureType::THUNK_0_1:
    case ClosureType::THUNK_2_0: case ClosureType::THUNK_1_1: case ClosureType::THUNK_0_2:
    case ClosureType::THUNK_SELECTOR: case ClosureType::AP: case ClosureType::AP_STACK:
      return 2;
    default:
      return 1;
  }
}

// Word-size constants of the runtime.
inline constexpr Int wORD_SIZE = 8;
inline constexpr Int wORD_SIZE_IN_BITS = 64;
inline constexpr Int tAG_MASK = 7;

}  // namespace tolmer
