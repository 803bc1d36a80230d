/*
 * Declares the steps by which findCcLink settles on a link program, all taking the run's context
 * first. Some return a Program or CcLink extended with flags that the next step should use; others
 * answer yes or no about one feature and leave the program alone. In the Result<bool> checks,
 * false means the feature is absent, while a failed Result means the question could not be
 * settled.
 */
#pragma once
// The linker feature checks, each run against a candidate link program.
#include <optional>
#include <string>

#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/link.hpp"

namespace quiven::detail {

Result<Unit> checkLinkWorks(M& m, const Cc& cc, const Program& prog);
Program findLinkFlags(M& m, bool enable, const Cc& cc, const Program& prog);
Result<Program> linkSupportsTarget(M& m, const platform::ArchOS& archOs, const Cc& cc, const std::string& target,
                                   const Program& prog);
Result<bool> checkSupportsNoPie(M& m, const Cc& cc, const Program& prog);
Result<bool> checkSupportsCompactUnwind(M& m, const platform::ArchOS& archOs, const Cc& cc, const Program& prog);
Result<bool> checkSupportsFilelist(M& m, const Cc& cc, const Program& prog);
Result<bool> checkSupportsSingleModule(M& m, const platform::ArchOS& archOs, const Cc& cc, const Program& prog);
// Returns a plain bool, so it has no failed Result to report.
bool checkLinkIsGnu(M& m, const platform::ArchOS& archOs, const Program& prog);
Result<Unit> checkBfdCopyBug(M& m, const platform::ArchOS& archOs, const Cc& cc,
                             const std::optional<Readelf>& readelf, const Program& prog);
Result<Program> addPlatformDepLinkFlags(M& m, const platform::ArchOS& archOs, const Cc& cc, const Program& prog);
Result<CcLink> linkRequiresNoFixupChains(M& m, const platform::ArchOS& archOs, const Cc& cc, const CcLink& link);
Result<CcLink> linkRequiresNoWarnDuplicateLibraries(M& m, const platform::ArchOS& archOs, const Cc& cc,
                                                    const CcLink& link);

}  // namespace quiven::detail
