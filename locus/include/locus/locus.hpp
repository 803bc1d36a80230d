#pragma once
// Paths over character strings under the host's rules (POSIX here), and the
// rest of the library.
//
//   #include <locus/locus.hpp>
//   locus::combine("/usr", "lib")        // == locus::posix::combine
//   locus::windows::normalise("c:/x")    // Windows rules, on any host
//   locus::os::OsPath p = locus::os::encodeUtf("/tmp");
#include "locus/os_path.hpp"
#include "locus/posix.hpp"
#include "locus/windows.hpp"

namespace locus {
using namespace locus::posix;
}  // namespace locus
