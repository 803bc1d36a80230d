/*
 * Finds a C++ compiler among g++, clang++ and c++ or the user's choice, lets supportsTarget settle
 * the --target flag, and returns the result only if it compiles the hello-world program shared
 * with the C probe.
 */
#include "quiven/cxx.hpp"

#include "paths.hpp"
#include "quiven/cc.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"

namespace quiven {
namespace {

Result<Unit> checkCxxWorks(M& m, const Cxx& cxx) {
  return withTempDir(m, [&](M& m, const std::string& d) {
    return compileCxx(m, cxx, paths::combine(d, "test.o"), helloWorldProgram);
  });
}

}  // namespace

Result<Unit> compileCxx(const M& m, const Cxx& cxx, const std::string& out, std::string_view text) {
  return compile(m, "cpp", {"-c"}, _cxxProgram, cxx, out, text);
}

Result<Cxx> findCxx(M& m, const platform::ArchOS& archOs, const std::string& llvmTarget, const ProgOpt& opt) {
  return checking(m, "for C++ compiler", [&](M& m) -> Result<Cxx> {
    QUIVEN_TRY(Program p, findProgram(m, "C++ compiler", opt, {"g++", "clang++", "c++"}));
    const Cxx cxx{std::move(p)};
    const Cxx cxx2 = *checking(m, "whether C++ supports --target", [&](M& m) -> Result<Cxx> {
      return supportsTarget(m, archOs, _cxxProgram, checkCxxWorks, llvmTarget, cxx);
    });
    // Tests cxx2 with the flags the --target step settled on; a compiler that cannot compile fails
    // the search here.
    QUIVEN_DO(checkCxxWorks(m, cxx2));
    return cxx2;
  });
}

}  // namespace quiven
