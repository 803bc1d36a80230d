#include "tolmer/enums.hpp"

namespace tolmer {

std::string_view primTypeName(PrimType t) noexcept {
  static constexpr std::array<std::string_view, 7> kNames = {"PInt",   "PWord",  "PInt64", "PWord64",
                                                             "PAddr", "PFloat", "PDouble"};
  return kNames[static_cast<std::size_t>(t)];
}

}  // namespace tolmer
