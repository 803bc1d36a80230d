#include "tolmer/closure_types.hpp"

#include <array>

namespace tolmer {

namespace {
constexpr std::array<std::string_view, kClosureTypeCount> kNames = {
    "INVALID_OBJECT", "CONSTR", "CONSTR_1_0", "CONSTR_0_1", "CONSTR_2_0", "CONSTR_1_1", "CONSTR_0_2",
    "CONSTR_NOCAF", "FUN", "FUN_1_0", "FUN_0_1", "FUN_2_0", "FUN_1_1", "FUN_0_2", "FUN_STATIC",
    "THUNK", "THUNK_1_0", "THUNK_0_1", "THUNK_2_0", "THUNK_1_1", "THUNK_0_2", "THUNK_STATIC",
    "THUNK_SELECTOR", "BCO", "AP", "PAP", "AP_STACK", "IND", "IND_STATIC",
    "RET_BCO", "RET_SMALL", "RET_BIG", "RET_FUN", "UPDATE_FRAME", "CATCH_FRAME", "UNDERFLOW_FRAME",
    "STOP_FRAME", "BLOCKING_QUEUE", "BLACKHOLE", "MVAR_CLEAN", "MVAR_DIRTY", "TVAR",
    "ARR_WORDS", "MUT_ARR_PTRS_CLEAN", "MUT_ARR_PTRS_DIRTY", "MUT_ARR_PTRS_FROZEN_DIRTY",
    "MUT_ARR_PTRS_FROZEN_CLEAN", "MUT_VAR_CLEAN", "MUT_VAR_DIRTY",
    "WEAK", "PRIM", "MUT_PRIM", "TSO", "STACK", "TREC_CHUNK", "ATOMICALLY_FRAME",
    "CATCH_RETRY_FRAME", "CATCH_STM_FRAME", "WHITEHOLE",
    "SMALL_MUT_ARR_PTRS_CLEAN", "SMALL_MUT_ARR_PTRS_DIRTY", "SMALL_MUT_ARR_PTRS_FROZEN_DIRTY",
    "SMALL_MUT_ARR_PTRS_FROZEN_CLEAN", "COMPACT_NFDATA", "CONTINUATION", "N_CLOSURE_TYPES"};

std::string rangeMessage(std::string_view type, std::int64_t tag, std::int64_t lo, std::int64_t hi) {
  return "toEnum{" + std::string(type) + "}: tag (" + std::to_string(tag) +
         ") is outside of enumeration's range (" + std::to_string(lo) + "," + std::to_string(hi) + ")";
}
}  // namespace

EnumRangeError::EnumRangeError(std::string_view type, std::int64_t tag, std::int64_t lo, std::int64_t hi)
    : lumo::ErrorCall(rangeMessage(type, tag, lo, hi)) {}
EnumRangeError::~EnumRangeError() = default;

ClosureType toClosureType(std::uint64_t n) {
  if (n >= kClosureTypeCount)
    throw EnumRangeError("ClosureType", static_cast<std::int64_t>(n), 0, kClosureTypeCount - 1);
  return static_cast<ClosureType>(n);
}

std::string_view closureTypeName(ClosureType k) noexcept {
  auto n = fromClosureType(k);
  return n < kClosureTypeCount ? kNames[n] : std::string_view("?");
}

int closureTypeHeaderSize(ClosureType k) noexcept {
  switch (k) {
    case ClosureType::THUNK: case ClosureType::THUNK_1_0: case ClosureType::THUNK_0_1:
    case ClosureType::THUNK_2_0: case ClosureType::THUNK_1_1: case ClosureType::THUNK_0_2:
    case ClosureType::THUNK_SELECTOR: case ClosureType::AP: case ClosureType::AP_STACK:
      return 2;
    default:
      return 1;
  }
}

}  // namespace tolmer
