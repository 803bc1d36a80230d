#pragma once
// The ARM instruction set, floating-point ABI and extensions that the C
// compiler targets, read from its predefined macros through its preprocessor.
//
//   auto arch = quiven::findArmIsa(m, cc);   // ArchARM ARMv7 [NEON,VFPv2,VFPv2,VFPv3] HARD
//
// The instruction set is the last line of the preprocessed test, compared
// as text:
//
// | last line     | result                         |
// |---------------|--------------------------------|
// | "7"           | ARMv7                          |
// | "6", "6KZ"    | ARMv6 (then the Raspbian check) |
// | "5TE", "10", ""| fails: "pre-ARMv6 is not supported" |
// | "8"           | fails: "unknown ARM platform"  |
//
// An ARMv6 compiler on Raspbian ("/etc/issue") on an ARMv7 host ("uname -m")
// is taken as ARMv7 with [VFPv2].  A missing "/etc/issue" raises IoError.
#include <string>
#include <string_view>

#include "platform/arch_os.hpp"
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"

namespace quiven {

QUIVEN_API Result<platform::Arch> findArmIsa(M& m, const Cc& cc);

// The instruction-set test program.
QUIVEN_API extern const std::string_view archTestProgram;

}  // namespace quiven
