// The hand-written forms: Program's display, the architecture's display and
// reader, and the platform triple of a target.
#include <locus/posix.hpp>

#include "quiven/platform_text.hpp"
#include "quiven/program.hpp"
#include "quiven/target.hpp"

namespace quiven {

void Describe<Program>::showsPrec(std::string& out, int, const Program& p) {
  out += "Program { prgPath =  ";
  quiven::showsPrec(out, 0, locus::posix::normalise(p.prgPath));
  out += " , prgFlags = ";
  quiven::showsPrec(out, 0, p.prgFlags);
  out += " }";
}

void Describe<platform::Arch>::showsPrec(std::string& out, int d, const platform::Arch& a) {
  using platform::ArchKind;
  const bool hasFields = a.kind == ArchKind::ArchPPC_64 || a.kind == ArchKind::ArchARM;
  if (hasFields && d >= 11) out += '(';
  quiven::showsPrec(out, 0, a.kind);
  if (a.kind == ArchKind::ArchPPC_64) {
    out += ' ';
    quiven::showsPrec(out, 11, a.ppcAbi);
  } else if (a.kind == ArchKind::ArchARM) {
    out += ' ';
    quiven::showsPrec(out, 11, a.armIsa);
    out += ' ';
    quiven::showsPrec(out, 11, a.armExtensions);
    out += ' ';
    quiven::showsPrec(out, 11, a.armAbi);
  }
  if (hasFields && d >= 11) out += ')';
}

std::optional<platform::Arch> Describe<platform::Arch>::readPrec(Lexer& lx, int d) {
  using platform::Arch;
  using platform::ArchKind;
  std::optional<ArchKind> kind = quiven::readPrec<ArchKind>(lx, 11);
  if (!kind) return std::nullopt;
  if (*kind == ArchKind::ArchPPC_64) {
    if (d > 10) return std::nullopt;
    auto abi = quiven::readPrec<platform::PPCABI>(lx, 11);
    if (!abi) return std::nullopt;
    return Arch::ppc64(*abi);
  }
  if (*kind == ArchKind::ArchARM) {
    if (d > 10) return std::nullopt;
    auto isa = quiven::readPrec<platform::ArmISA>(lx, 11);
    if (!isa) return std::nullopt;
    auto exts = quiven::readPrec<std::vector<platform::ArmExtension>>(lx, 11);
    if (!exts) return std::nullopt;
    auto abi = quiven::readPrec<platform::ArmABI>(lx, 11);
    if (!abi) return std::nullopt;
    return Arch::arm(*isa, std::move(*exts), *abi);
  }
  return Arch::of(*kind);
}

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
