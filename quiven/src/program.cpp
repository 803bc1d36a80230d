/*
 * Shows a path, once normalised, as a string literal with one extra blank ahead of it.
 */
#include "quiven/program.hpp"

#include "paths.hpp"

namespace quiven {

void PaddedPath::showsPrec(std::string& out, int, const std::string& path) {
  out += ' ';
  lumo::showStringLiteral(out, paths::normalise(path));
}

}  // namespace quiven
