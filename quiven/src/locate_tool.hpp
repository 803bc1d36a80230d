#pragma once
// The probe of a tool that is only located: the program found under its
// checking title, wrapped in the tool's record.
#include <string>
#include <utility>
#include <vector>

#include "quiven/context.hpp"
#include "quiven/program.hpp"
#include "quiven/run_program.hpp"

namespace quiven::detail {

template <class Tool>
Result<Tool> locateTool(M& m, const char* title, const char* description, const ProgOpt& opt,
                        std::vector<std::string> candidates) {
  return checking(m, title, [&](M& m) -> Result<Tool> {
    QUIVEN_TRY(Program p, findProgram(m, description, opt, candidates));
    return Tool{std::move(p)};
  });
}

}  // namespace quiven::detail
