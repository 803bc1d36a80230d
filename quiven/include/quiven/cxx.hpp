#pragma once
// The C++ compiler: its record (the driver with the flags passed on every
// call), and finding and testing it.
//
//   quiven::Cxx cxx{quiven::Program{"/usr/bin/g++", {}}};
//   auto found = quiven::findCxx(m, archOs, "x86_64-unknown-linux", quiven::emptyProgOpt);
//
// Log of a successful run (verbosity 1):
//   checking for C++ compiler...
//     checking whether C++ supports --target...
//     found whether C++ supports --target: Cxx {...}
//   found for C++ compiler: Cxx {...}
#include <string>
#include <string_view>

#include "platform/arch_os.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

// Printed "Cxx {cxxProgram = <program>}", in parentheses at precedence 11 and above.
struct Cxx {
  Program cxxProgram;

  LUMO_RECORD(Cxx, cxxProgram)
};

inline const Lens<Cxx, Program> _cxxProgram = fieldLens(&Cxx::cxxProgram);

// Compiles the C++ text (written to out + ".cpp") with "-c" into out.
QUIVEN_API Result<Unit> compileCxx(const M& m, const Cxx& cxx, const std::string& out, std::string_view text);

// The first of g++, clang++, c++ (or the user's program) with "--target="
// when it takes it, after a hello-world compile.
QUIVEN_API Result<Cxx> findCxx(M& m, const platform::ArchOS& archOs, const std::string& llvmTarget,
                               const ProgOpt& opt);

}  // namespace quiven
