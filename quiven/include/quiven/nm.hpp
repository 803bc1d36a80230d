#pragma once
// The symbol lister of a toolchain: it names the program to run and nothing else.
//
//   QUIVEN_TRY(Nm nm, findNm(m, emptyProgOpt));
//   quiven::show(nm)   // Nm {nmProgram = Program { prgPath =  "/usr/bin/nm" , prgFlags = [] }}
//
// Printed in record syntax, in parentheses at precedence 11 and above.
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Nm {
  Program nmProgram;

  LUMO_RECORD(Nm, nmProgram)
};

// "for 'nm'": the first of "nm", "llvm-nm" on the search path (or the user's
// program).  No test is run on the program found.
QUIVEN_API Result<Nm> findNm(M& m, const ProgOpt& opt);

}  // namespace quiven
