#pragma once
// Finding and testing the C++ compiler.
//
//   auto cxx = quiven::findCxx(m, archOs, "x86_64-unknown-linux", quiven::emptyProgOpt);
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
#include "quiven/cxx.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"

namespace quiven {

// Compiles the C++ text (written to out + ".cpp") with "-c" into out.
QUIVEN_API Result<Unit> compileCxx(const M& m, const Cxx& cxx, const std::string& out, std::string_view text);

// The first of g++, clang++, c++ (or the user's program) with "--target="
// when it takes it, after a hello-world compile.
QUIVEN_API Result<Cxx> findCxx(M& m, const platform::ArchOS& archOs, const std::string& llvmTarget,
                               const ProgOpt& opt);

}  // namespace quiven
