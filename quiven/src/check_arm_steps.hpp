#pragma once
// The ARM probe with the file it reads the Raspbian marker from as an
// argument, so that the marker can be planted.
#include <string>

#include "platform/arch_os.hpp"
#include "quiven/cc.hpp"
#include "quiven/context.hpp"

namespace quiven::detail {

// findArmIsa reading the Raspbian marker from issueFile.
Result<platform::Arch> findArmIsaWith(M& m, const Cc& cc, const std::string& issueFile);

}  // namespace quiven::detail
