#pragma once
// The C compiler record: the driver with the flags passed on every call.
//
//   quiven::Cc cc{quiven::Program{"/usr/bin/gcc", {}}};
//   cc = quiven::appendVia(quiven::_ccFlags, std::string("-std=gnu99"), cc);
#include <string>
#include <vector>

#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Cc {
  Program ccProgram;

  LUMO_RECORD(Cc, ccProgram)
};

inline const Lens<Cc, Program> _ccProgram = fieldLens(&Cc::ccProgram);
inline const Lens<Cc, std::vector<std::string>> _ccFlags = compose(_ccProgram, _prgFlags);

// Printed "Cc {ccProgram = <program>}", in parentheses at precedence 11 and above.

}  // namespace quiven
