/*
 * Reads "PATH" and reports its absence as an exception.
 */
#include <cstdlib>

#include "locus/search_path.hpp"
#include "search_path_env.hpp"

namespace locus {

MissingEnvironmentVariable::MissingEnvironmentVariable(std::string variable)
    : std::runtime_error(variable + ": getSearchPath: does not exist (no environment variable)"),
      variable_(std::move(variable)) {}
MissingEnvironmentVariable::~MissingEnvironmentVariable() = default;

namespace detail {
std::string_view searchPathVariable() {
  const char* value = std::getenv("PATH");
  if (value == nullptr) throw MissingEnvironmentVariable("PATH");
  // The view points into the environment, not a copy, so it must be used before the variable
  // changes. A "PATH" set to nothing gives an empty view, not an exception.
  return value;
}
}  // namespace detail

}  // namespace locus
