#pragma once
// The C++ compiler record: the driver with the flags passed on every call.
//
//   quiven::Cxx cxx{quiven::Program{"/usr/bin/g++", {}}};
#include <string>

#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Cxx {
  Program cxxProgram;

  LUMO_RECORD(Cxx, cxxProgram)
};

inline const Lens<Cxx, Program> _cxxProgram = fieldLens(&Cxx::cxxProgram);

// Printed "Cxx {cxxProgram = <program>}", in parentheses at precedence 11 and above.

}  // namespace quiven
