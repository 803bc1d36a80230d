/*
 * Forwards each user-era operation to the runtime's counter through rt::safeCall and keeps no
 * state of its own.
 */
#include "ottrel/eras.hpp"

#include "runtime/runtime.hpp"

namespace ottrel {

void setUserEra(std::uint64_t era) noexcept { rt::safeCall(rt::eraCounterStore, era); }

std::uint64_t getUserEra() noexcept { return rt::safeCall(rt::eraCounterLoad); }

std::uint64_t incrementUserEra(std::uint64_t step) noexcept {
  return rt::safeCall(rt::eraCounterAdd, step);
}

}  // namespace ottrel
