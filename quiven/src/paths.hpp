#pragma once
// The path operations the prober builds its file names with: always the
// POSIX rules over character strings.
#include <locus/posix.hpp>

namespace quiven::paths {

using locus::posix::addExtension;
using locus::posix::combine;
using locus::posix::normalise;
using locus::posix::splitExtension;

}  // namespace quiven::paths
