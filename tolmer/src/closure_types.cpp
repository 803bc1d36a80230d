/*
 * Converts a raw number to a ClosureType, passing it to lumo::toEnum as signed.
 */
#include "tolmer/closure_types.hpp"

namespace tolmer {

ClosureType toClosureType(std::uint64_t n) {
  return lumo::toEnum<ClosureType>(static_cast<std::int64_t>(n));
}

}  // namespace tolmer
