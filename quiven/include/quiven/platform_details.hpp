#pragma once
// Properties of the target found with the C compiler: word size, byte order,
// the symbol prefix, and which assembler directives it accepts.
//
//   QUIVEN_TRY(WordSize ws, quiven::checkWordSize(m, cc));          // WS8
//   QUIVEN_TRY(Endianness e, quiven::checkEndianness(m, cc));       // LittleEndian
//   bool ident = *quiven::checkIdentDirective(m, cc);               // never fails
//
// The directive probes answer False when the test compile fails (its
// "Command failed" line stays in the log); checkSubsectionsViaSymbols answers
// False for AArch64 without running or logging anything.
//
// | asmStmt input             | C statement                           |
// |---------------------------|---------------------------------------|
// | .ident "OLVEX x.y.z"      | __asm__(".ident \"OLVEX x.y.z\"");    |
#include <string>
#include <string_view>

#include "platform/arch_os.hpp"
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/nm.hpp"
#include "quiven/target.hpp"

namespace quiven {

QUIVEN_API Result<WordSize> checkWordSize(M& m, const Cc& cc);
// param.h, then limits.h, then __BYTE_ORDER__; all their errors when all fail.
QUIVEN_API Result<Endianness> checkEndianness(M& m, const Cc& cc);
QUIVEN_API Result<bool> checkLeadingUnderscore(M& m, const Cc& cc, const Nm& nm);
QUIVEN_API Result<bool> checkSubsectionsViaSymbols(M& m, const platform::ArchOS& archOs, const Cc& cc);
QUIVEN_API Result<bool> checkIdentDirective(M& m, const Cc& cc);
QUIVEN_API Result<bool> checkGnuNonexecStack(M& m, const platform::ArchOS& archOs, const Cc& cc);

// Whether prog compiles, under the checking title; a failed compile is False.
QUIVEN_API Result<bool> testCompile(M& m, std::string_view title, std::string_view prog, const Cc& cc);

// The C statement that hands directive s to the assembler.
QUIVEN_API std::string asmStmt(std::string_view s);

}  // namespace quiven
