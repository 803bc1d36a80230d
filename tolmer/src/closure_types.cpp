#include "tolmer/closure_types.hpp"

namespace tolmer {

ClosureType toClosureType(std::uint64_t n) {
  return lumo::toEnum<ClosureType>(static_cast<std::int64_t>(n));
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
