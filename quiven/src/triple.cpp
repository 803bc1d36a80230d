/*
 * Turns a target triple into an architecture, an operating system and an optional vendor.
 * parseTriple cuts the text at its dashes, then looks up the architecture and the system by exact
 * name, and the first part not recognised ends it with an error. normaliseTriple is a separate
 * step that has config.sub rewrite a triple; parseTriple does not call it. A compiler is passed
 * along because ARM names are settled by findArmIsa.
 */
#include "quiven/triple.hpp"

#include <utility>

#include "quiven/check_arm.hpp"
#include "quiven/run_program.hpp"
#include "text.hpp"

namespace quiven {

using platform::Arch;
using platform::ArchKind;
using platform::OS;

std::string normaliseTriple(const M& m, const std::string& triple) {
  const std::vector<std::string> args = {"config.sub", triple};
  // The output ends in a line feed, which would otherwise become part of the last name. The exit
  // code is not looked at here.
  const std::string r = detail::stripSpace(readProgramStdout(m, shProgram, args));
  m.logInfo("Normalised triple: " + triple + " ~> " + r);
  return r;
}

namespace detail {

// An empty piece between two dashes is kept, so "a--b" gives three parts, but a final dash adds
// none: "a-" gives one. The empty text gives no parts.
std::vector<std::string> splitOn(std::string_view s) {
  std::vector<std::string> parts;
  while (!s.empty()) {
    const auto dash = s.find('-');
    parts.emplace_back(s.substr(0, dash));
    if (dash == std::string_view::npos) break;
    s.remove_prefix(dash + 1);
  }
  return parts;
}

Result<Arch> parseArch(M& m, const Cc& cc, const std::string& a) {
  // Names are matched whole. Several spellings may share a kind, as amd64 and x86_64 do, and hppa
  // is accepted as ArchUnknown rather than refused.
  static const std::pair<std::string_view, ArchKind> simple[] = {
      {"amd64", ArchKind::ArchX86_64},     {"i386", ArchKind::ArchX86},      {"powerpc", ArchKind::ArchPPC},
      {"s390x", ArchKind::ArchS390X},      {"x86_64", ArchKind::ArchX86_64}, {"aarch64", ArchKind::ArchAArch64},
      {"alpha", ArchKind::ArchAlpha},      {"arm64", ArchKind::ArchAArch64}, {"hppa", ArchKind::ArchUnknown},
      {"javascript", ArchKind::ArchJavaScript}, {"loongarch64", ArchKind::ArchLoongArch64},
      {"mips", ArchKind::ArchMipseb},      {"mipseb", ArchKind::ArchMipseb}, {"mipsel", ArchKind::ArchMipsel},
      {"riscv64", ArchKind::ArchRISCV64},  {"wasm32", ArchKind::ArchWasm32},
  };
  // Tested ahead of the table, since the result carries an ISA, extensions and an ABI that a plain
  // kind cannot hold.
  if (isArmArch(a)) return findArmIsa(m, cc);
  // The ABI is chosen by the name alone: ELF_V1 for powerpc64 and ELF_V2 for the little-endian
  // powerpc64le.
  if (a == "powerpc64") return Arch::ppc64(platform::PPCABI::ELF_V1);
  if (a == "powerpc64le") return Arch::ppc64(platform::PPCABI::ELF_V2);
  for (const auto& [name, kind] : simple)
    if (a == name) return Arch::of(kind);
  return m.throwE("Unknown architecture " + a);
}

Result<OS> parseOs(M& m, const std::string& o) {
  // ios, tvos and watchos all become OSDarwin, so the difference is lost from here on. A version
  // suffix is not cut off: "darwin20" matches nothing.
  static const std::pair<std::string_view, OS> table[] = {
      {"aix", OS::OSAIX},          {"darwin", OS::OSDarwin},   {"dragonfly", OS::OSDragonFly},
      {"freebsd", OS::OSFreeBSD},  {"olvexjs", OS::OSOlvexjs}, {"gnu", OS::OSHurd},
      {"haiku", OS::OSHaiku},      {"ios", OS::OSDarwin},      {"kfreebsdgnu", OS::OSKFreeBSD},
      {"linux", OS::OSLinux},      {"mingw32", OS::OSMinGW32}, {"netbsd", OS::OSNetBSD},
      {"openbsd", OS::OSOpenBSD},  {"solaris2", OS::OSSolaris2}, {"tvos", OS::OSDarwin},
      {"wasi", OS::OSWasi},        {"watchos", OS::OSDarwin},
  };
  for (const auto& [name, os] : table)
    if (o == name) return os;
  return m.throwE("Unknown operating system " + o);
}

}  // namespace detail

namespace {

// The vendors that config.sub writes for a machine of no particular vendor.
std::string parseVendor(const std::string& v) {
  // These become "unknown", so x86_64-pc-linux and x86_64-unknown-linux parse alike; other vendors
  // pass through unchanged.
  for (const char* u : {"gentoo", "hardfloat", "pc", "softfloat", "w64"})
    if (v == u) return "unknown";
  return v;
}

}  // namespace

Result<ParsedTriple> parseTriple(M& m, const Cc& cc, const std::string& triple) {
  const std::vector<std::string> parts = detail::splitOn(triple);
  if (parts.size() < 2 || parts.size() > 4) return m.throwE("malformed triple " + triple);
  const std::string& archPart = parts[0];
  // With two parts the second is the system; with three or four it is the third, and a fourth is
  // ignored. x86_64-pc-linux-gnu thus gives linux, with pc read as the vendor.
  const std::string& osPart = parts.size() == 2 ? parts[1] : parts[2];
  QUIVEN_TRY(Arch arch, detail::parseArch(m, cc, archPart));
  QUIVEN_TRY(OS os, detail::parseOs(m, osPart));
  std::optional<std::string> vendor;
  // A two-part triple leaves the vendor unset, which is distinct from "unknown".
  if (parts.size() >= 3) vendor = parseVendor(parts[1]);
  return ParsedTriple{platform::ArchOS{std::move(arch), os}, std::move(vendor)};
}

}  // namespace quiven
