#pragma once
// The profiler's user era: one 64-bit unsigned counter that the runtime keeps
// for the whole process.  A program sets it, reads it and advances it to mark
// the phases that heap profiles are split by.
//
//   ottrel::setUserEra(1);
//   ... first phase ...
//   std::uint64_t era = ottrel::incrementUserEra(1);   // the runtime's new era
//
// Each call is one call into the runtime, made so that the program's other
// threads keep running meanwhile.  The words pass through untouched: no range
// check, no arithmetic of this library's own.
//
//   call                  | result
//   ----------------------|------------------------------------------------
//   setUserEra(w)         | the counter becomes w (any word, 2^64-1 too)
//   getUserEra()          | the counter's word, also above 2^63-1
//   incrementUserEra(d)   | the word the runtime gives back for adding d
//                         | (with this runtime: the counter after the add,
//                         | modulo 2^64); a step of 0 is a call like any other
//
// Concurrent increments reach the runtime independently; the counter is
// atomic there, so N threads adding M steps each advance it by exactly N*M.
#include <cstdint>

#include "ottrel/export.hpp"

namespace ottrel {

OTTREL_API void setUserEra(std::uint64_t era) noexcept;
[[nodiscard]] OTTREL_API std::uint64_t getUserEra() noexcept;
OTTREL_API std::uint64_t incrementUserEra(std::uint64_t step) noexcept;

}  // namespace ottrel
