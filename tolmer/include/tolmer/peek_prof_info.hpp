#pragma once
// The cost-centre reader: a profiling runtime's cost-centre stacks, cost
// centres and index tables, read into the records of prof_info.hpp.
//
//   namespace pp = tolmer::prof_info_enabled;
//   tolmer::Opt<tolmer::CostCentreStack> s = pp::peekTopCCS(address);
//   auto prof = pp::peekStgTSOProfInfo([](tolmer::Addr a) { return pp::peekTopCCS(a); }, threadAddress);
//
// prof_info_disabled reads nothing and gives absent results; peek_prof_info
// names the variant this build selects (the disabled one).
//
// One call keeps a cache of the cost centres read, by address, so each is
// read once; a stack met again on the current reading path reads as absent,
// while one reached along two paths that are not a cycle is read on each.
// Parents, roots, index tables and their children are followed with a work
// list, not the call stack, so structures of any depth are read.  cc_link
// chains and it_next lists that loop end where they meet a cell already read
// on that chain.  Labels are decoded with the encoding of the environment's
// locale (LC_ALL, LC_CTYPE, LANG), whether or not the program has called
// setlocale; bytes it cannot decode become U+FFFD.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "tolmer/export.hpp"
#include "tolmer/ffi_closures.hpp"
#include "tolmer/prof_info.hpp"

namespace tolmer {

// Where the reader takes its words and strings from: the process's memory,
// or a stand-in that a test can count reads through.
class TOLMER_API ProfMemory {
 public:
  virtual ~ProfMemory();
  virtual std::uint64_t word(std::uintptr_t address) const;
  virtual std::uint32_t word32(std::uintptr_t address) const;
  virtual std::string cString(std::uintptr_t address) const;
  static const ProfMemory& process();
};

using CcsReader = std::function<Opt<CostCentreStack>(Addr)>;

namespace prof_info_enabled {
TOLMER_API Opt<CostCentreStack> peekTopCCS(Addr address);
TOLMER_API Opt<CostCentreStack> peekTopCCS(Addr address, const ProfMemory& memory);
TOLMER_API std::optional<StgTSOProfInfo> peekStgTSOProfInfo(const CcsReader& reader, Addr tso);

// The reading of one call, exposed for programs that hold their own cache.
using CostCentreCache = std::unordered_map<std::uintptr_t, Shared<CostCentre>>;
// The stacks already on the reading path of the caller; the reader adds and
// removes the ones it passes through on its own, leaving this set unchanged.
using LoopBreakers = std::unordered_set<std::uintptr_t>;
TOLMER_API Opt<CostCentreStack> peekCostCentreStack(const LoopBreakers& loopBreakers, CostCentreCache& cache,
                                                    Addr address, const ProfMemory& memory = ProfMemory::process());
TOLMER_API Opt<IndexTable> peekIndexTable(const LoopBreakers& loopBreakers, CostCentreCache& cache, Addr address,
                                          const ProfMemory& memory = ProfMemory::process());
TOLMER_API Shared<CostCentre> peekCostCentre(CostCentreCache& cache, Addr address,
                                             const ProfMemory& memory = ProfMemory::process());
}  // namespace prof_info_enabled

namespace prof_info_disabled {
inline Opt<CostCentreStack> peekTopCCS(Addr) { return {}; }
inline std::optional<StgTSOProfInfo> peekStgTSOProfInfo(const CcsReader&, Addr) { return std::nullopt; }
}  // namespace prof_info_disabled

namespace peek_prof_info = prof_info_disabled;

}  // namespace tolmer
