// Finding the archive indexer: located on the search path, never tested.
#include "quiven/ranlib.hpp"

#include "locate_tool.hpp"

namespace quiven {

Result<Ranlib> findRanlib(M& m, const ProgOpt& opt) {
  return detail::locateTool<Ranlib>(m, "for 'ranlib'", "ranlib archiver", opt, {"ranlib", "llvm-ranlib"});
}

}  // namespace quiven
