/*
 * Joins architecture, optional vendor and operating system with dashes; a missing vendor drops its
 * dash too.
 */
#include "quiven/target.hpp"

namespace quiven {

std::string targetPlatformTriple(const Target& t) {
  std::string out = platform::stringEncodeArch(t.tgtArchOs.archOS_arch);
  out += '-';
  if (t.tgtVendor) {
    out += *t.tgtVendor;
    out += '-';
  }
  out += platform::stringEncodeOS(t.tgtArchOs.archOS_OS);
  return out;
}

}  // namespace quiven
