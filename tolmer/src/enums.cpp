/*
 * Names a PrimType by indexing the kNames table with its numeric value.
 */
#include "tolmer/enums.hpp"

namespace tolmer {

std::string_view primTypeName(PrimType t) noexcept {
  return EnumDatatype<PrimType>::kNames[static_cast<std::size_t>(t)];
}

}  // namespace tolmer
