// The finders that only locate a program: nm, ranlib and readelf.
#include "quiven/nm.hpp"
#include "quiven/run_program.hpp"

namespace quiven {
namespace {

// Tool must be constructible from a single Program in braces. A failed search leaves through
// QUIVEN_TRY inside the checking call, so it is reported under title.
template <class Tool>
Result<Tool> locate(M& m, const char* title, const char* description, const ProgOpt& opt,
                    std::vector<std::string> candidates) {
  return checking(m, title, [&](M& m) -> Result<Tool> {
    QUIVEN_TRY(Program p, findProgram(m, description, opt, candidates));
    return Tool{std::move(p)};
  });
}

}  // namespace

// Order matters: llvm-nm is reached only when no nm is found.
Result<Nm> findNm(M& m, const ProgOpt& opt) {
  return locate<Nm>(m, "for 'nm'", "nm utility", opt, {"nm", "llvm-nm"});
}

Result<Ranlib> findRanlib(M& m, const ProgOpt& opt) {
  return locate<Ranlib>(m, "for 'ranlib'", "ranlib archiver", opt, {"ranlib", "llvm-ranlib"});
}

// A single candidate, so without a readelf the search fails unless the user names a program.
Result<Readelf> findReadelf(M& m, const ProgOpt& opt) {
  return locate<Readelf>(m, "for 'readelf'", "readelf utility", opt, {"readelf"});
}

}  // namespace quiven
