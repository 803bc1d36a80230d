#pragma once
// The ELF reader of a toolchain: it names the program to run and nothing else.
// It is never part of a target description; the linker probe asks it about
// ARM objects.
//
//   QUIVEN_TRY(Readelf readelf, findReadelf(m, emptyProgOpt));
//   quiven::show(readelf)   // Readelf {readelfProgram = Program { prgPath =  "/usr/bin/readelf" , prgFlags = [] }}
//
// Printed in record syntax, in parentheses at precedence 11 and above.
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Readelf {
  Program readelfProgram;

  LUMO_RECORD(Readelf, readelfProgram)
};

// "for 'readelf'": "readelf" only (or the user's program).
QUIVEN_API Result<Readelf> findReadelf(M& m, const ProgOpt& opt);

}  // namespace quiven
