#pragma once
// The archive indexer of a toolchain: it names the program to run and nothing else.
//
//   QUIVEN_TRY(Ranlib ranlib, findRanlib(m, emptyProgOpt));
//   quiven::show(ranlib)   // Ranlib {ranlibProgram = Program { prgPath =  "/usr/bin/ranlib" , prgFlags = [] }}
//
// Printed in record syntax, in parentheses at precedence 11 and above (so a
// present optional Ranlib prints as "Just (Ranlib {...})").
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Ranlib {
  Program ranlibProgram;

  LUMO_RECORD(Ranlib, ranlibProgram)
};

// "for 'ranlib'": "ranlib", then "llvm-ranlib" (or the user's program).
QUIVEN_API Result<Ranlib> findRanlib(M& m, const ProgOpt& opt);

}  // namespace quiven
