#pragma once
// The failure of reading the search path from the environment.
//
//   try { auto dirs = locus::posix::getSearchPath(); }
//   catch (const locus::MissingEnvironmentVariable& e) { e.variable() == "PATH"; }
#include <stdexcept>
#include <string>

#include "locus/export.hpp"

namespace locus {

// An environment variable that should be set is not.  what() is
// "<name>: getSearchPath: does not exist (no environment variable)".
class LOCUS_API MissingEnvironmentVariable : public std::runtime_error {
 public:
  explicit MissingEnvironmentVariable(std::string variable);
  ~MissingEnvironmentVariable() override;
  const std::string& variable() const noexcept { return variable_; }

 private:
  std::string variable_;
};

}  // namespace locus
