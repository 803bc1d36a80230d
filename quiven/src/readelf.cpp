// Finding the ELF reader: located on the search path, never tested.
#include "quiven/readelf.hpp"

#include "locate_tool.hpp"

namespace quiven {

Result<Readelf> findReadelf(M& m, const ProgOpt& opt) {
  return detail::locateTool<Readelf>(m, "for 'readelf'", "readelf utility", opt, {"readelf"});
}

}  // namespace quiven
