// Provisional displays of the tool records, until the record mechanism lands.
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/cxx.hpp"
#include "quiven/program.hpp"

namespace quiven {

std::string show(const Program& p) {
  std::string flags = "[";
  for (std::size_t i = 0; i < p.prgFlags.size(); ++i) {
    if (i) flags += ',';
    flags += show(p.prgFlags[i]);
  }
  return "Program { prgPath =  " + show(p.prgPath) + " , prgFlags = " + flags + "] }";
}
std::string show(const Cc& cc) { return "Cc {ccProgram = " + show(cc.ccProgram) + "}"; }
std::string show(const Cxx& cxx) { return "Cxx {cxxProgram = " + show(cxx.cxxProgram) + "}"; }

}  // namespace quiven
