// Finding the symbol lister: located on the search path, never tested.
#include "quiven/nm.hpp"

#include "locate_tool.hpp"

namespace quiven {

Result<Nm> findNm(M& m, const ProgOpt& opt) {
  return detail::locateTool<Nm>(m, "for 'nm'", "nm utility", opt, {"nm", "llvm-nm"});
}

}  // namespace quiven
