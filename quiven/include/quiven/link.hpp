#pragma once
// The C compiler driver used as the linker, with what the linker probe found
// out about it.
//
//   QUIVEN_TRY(CcLink link, findCcLink(m, llvmTarget, emptyProgOpt, emptyProgOpt, true, archOs, cc, readelf));
//   // link.ccLinkProgram: the driver with every flag a link needs
//
// Printed on eight lines, each ended by a line feed, never in parentheses
// (also inside Just).  On this machine a typical result:
//
//   CcLink
//   { ccLinkProgram = Program { prgPath =  "/usr/bin/gcc" , prgFlags = ["-fuse-ld=lld","-Wl,--no-as-needed"] }
//   , ccLinkSupportsNoPie = True
//   ...
//   }
#include <optional>
#include <string>

#include "platform/arch_os.hpp"
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/readelf.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct CcLink {
  Program ccLinkProgram;
  bool ccLinkSupportsNoPie = false;
  bool ccLinkSupportsCompactUnwind = false;
  bool ccLinkSupportsFilelist = false;
  bool ccLinkSupportsSingleModule = false;
  bool ccLinkIsGnu = false;

  LUMO_RECORD(CcLink, ccLinkProgram, ccLinkSupportsNoPie, ccLinkSupportsCompactUnwind, ccLinkSupportsFilelist,
              ccLinkSupportsSingleModule, ccLinkIsGnu)
};
static_assert(lumo::fieldCount<CcLink> == 6, "a linker is printed on eight lines: its name, one per field, \"}\"");

inline void showsPrec(std::string& out, int, const CcLink& l) { showBlock(out, l); }

inline const Lens<CcLink, Program> _ccLinkProgram = fieldLens(&CcLink::ccLinkProgram);

// "for C compiler for linking command".  Arguments in order: the LLVM target
// triple; a record whose first field, when present, stops the search for an
// alternative linker (the C compiler's ProgOpt serves); the user's override
// of the link program; whether to search for lld and gold; the target; its C
// compiler; the readelf program (needed on ARM only).
QUIVEN_API Result<CcLink> findCcLink(M& m, const std::string& llvmTarget, const ProgOpt& ccOpt,
                                     const ProgOpt& linkOpt, bool searchLinker, const platform::ArchOS& archOs,
                                     const Cc& cc, const std::optional<Readelf>& readelf);

}  // namespace quiven
