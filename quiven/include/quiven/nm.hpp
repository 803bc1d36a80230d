#pragma once
// The symbol lister, the archive indexer and the ELF reader of a toolchain:
// each names the program to run and nothing else.
//
//   QUIVEN_TRY(Nm nm, findNm(m, emptyProgOpt));
//   quiven::show(nm)   // Nm {nmProgram = Program { prgPath =  "/usr/bin/nm" , prgFlags = [] }}
//
// Printed in record syntax, in parentheses at precedence 11 and above (so a
// present optional Ranlib prints as "Just (Ranlib {...})").  Readelf has no
// equality or ordering: it is never part of a target description.
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Nm {
  Program nmProgram;

  LUMO_RECORD(Nm, nmProgram)
};

struct Ranlib {
  Program ranlibProgram;

  LUMO_RECORD(Ranlib, ranlibProgram)
};

struct Readelf {
  Program readelfProgram;
  LUMO_RECORD(Readelf, readelfProgram)
};

// "for 'nm'": the first of "nm", "llvm-nm" on the search path (or the user's
// program).  No test is run on the program found.
QUIVEN_API Result<Nm> findNm(M& m, const ProgOpt& opt);
// "for 'ranlib'": "ranlib", then "llvm-ranlib".
QUIVEN_API Result<Ranlib> findRanlib(M& m, const ProgOpt& opt);
// "for 'readelf'": "readelf" only.
QUIVEN_API Result<Readelf> findReadelf(M& m, const ProgOpt& opt);

}  // namespace quiven
