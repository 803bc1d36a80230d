#pragma once
// Target triples: their canonical form from "config.sub", and the platform
// description (architecture, operating system, vendor) they name.
//
//   auto t = quiven::parseTriple(m, cc, "x86_64-pc-linux-gnu");
//   // t->archOs == {x86_64, OSLinux}, t->vendor == "unknown"
//
// | triple                  | result                                        |
// |-------------------------|-----------------------------------------------|
// | x86_64-linux            | x86_64, OSLinux, no vendor                    |
// | x86_64-linux-           | the same (a trailing "-" adds no component)   |
// | x86_64--linux           | vendor present and empty                      |
// | aarch64-apple-darwin    | AArch64, OSDarwin, vendor "apple"             |
// | x86_64-w64-mingw32      | vendor "unknown" (also pc, gentoo, ...)       |
// | armv7-unknown-linux     | the ARM probes ask the compiler (check_arm.hpp)|
// | i686-pc-linux-gnu       | fails: "Unknown architecture i686"            |
// | x86_64 / five parts     | fails: "malformed triple <triple>"            |
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arch_os.hpp"
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"

namespace quiven {

// Runs "sh config.sub <triple>" (the script found where the shell finds a
// relative name: the working directory) and gives its standard output
// without surrounding white space.  Its exit status is not looked at, so a
// missing script or a rejected triple gives "" (or whatever it printed).
QUIVEN_API std::string normaliseTriple(const M& m, const std::string& triple);

struct ParsedTriple {
  platform::ArchOS archOs;
  std::optional<std::string> vendor;

  friend bool operator==(const ParsedTriple&, const ParsedTriple&) = default;
};

QUIVEN_API Result<ParsedTriple> parseTriple(M& m, const Cc& cc, const std::string& triple);

namespace detail {
// The components between the "-": "" has none, "a-" has one, "-a" two.
QUIVEN_API std::vector<std::string> splitOn(std::string_view s);
// An architecture component whose instruction set and ABI the compiler decides.
inline bool isArmArch(std::string_view component) {
  return component == "arm" || component.starts_with("armv");
}
QUIVEN_API Result<platform::Arch> parseArch(M& m, const Cc& cc, const std::string& component);
QUIVEN_API Result<platform::OS> parseOs(M& m, const std::string& component);
}  // namespace detail

}  // namespace quiven
