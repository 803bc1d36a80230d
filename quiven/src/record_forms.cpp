// The hand-written forms: Program's display, the architecture's display and
// reader, and the platform triple of a target.
#include <locus/posix.hpp>

#include "quiven/platform_text.hpp"
#include "quiven/program.hpp"
#include "quiven/target.hpp"

namespace quiven {

// The precedence argument goes unused, so a Program nested in another value gets no parentheses
// around it. The path is normalised for display only; p keeps its own spelling.
void Describe<Program>::showsPrec(std::string& out, int, const Program& p) {
  out += "Program { prgPath =  ";
  lumo::showStringLiteral(out, locus::posix::normalise(p.prgPath));
  out += " , prgFlags = ";
  quiven::showsPrec(out, 0, p.prgFlags);
  out += " }";
}

void Describe<platform::Arch>::showsPrec(std::string& out, int d, const platform::Arch& a) {
  using platform::ArchKind;
  // The enumerator's value is the index, so shape.names must follow the order of ArchKind with an
  // entry for each kind.
  const std::string_view name = Describe<ArchKind>::shape.names[static_cast<std::size_t>(a.kind)];
  if (a.kind == ArchKind::ArchPPC_64)
    lumo::showConstructor(out, d, name, a.ppcAbi);
  else if (a.kind == ArchKind::ArchARM)
    lumo::showConstructor(out, d, name, a.armIsa, a.armExtensions, a.armAbi);
  else
    lumo::showConstructor(out, d, name);
}

// Reads the constructor name first, since the kind decides which fields follow it. The field order
// must match showsPrec above, or shown text no longer reads back. On failure out is left as it
// was.
bool Describe<platform::Arch>::readsPrec(lumo::Reader& r, int d, platform::Arch& out) {
  using platform::Arch;
  using platform::ArchKind;
  return lumo::parens(r, d, [&out](lumo::Reader& rd, int p) {
    ArchKind kind{};
    if (!quiven::readsPrec(rd, lumo::kAppPrec, kind)) return false;
    if (kind == ArchKind::ArchPPC_64) {
      platform::PPCABI abi{};
      // Function application binds at 10, so a constructor with fields is refused where p is 11
      // unless it stands in parentheses. A bare constructor name needs none and skips this test.
      if (p > 10 || !quiven::readsPrec(rd, lumo::kAppPrec, abi)) return false;
      out = Arch::ppc64(abi);
    } else if (kind == ArchKind::ArchARM) {
      platform::ArmISA isa{};
      std::vector<platform::ArmExtension> exts;
      platform::ArmABI abi{};
      if (p > 10 || !quiven::readsPrec(rd, lumo::kAppPrec, isa) || !quiven::readsPrec(rd, lumo::kAppPrec, exts) ||
          !quiven::readsPrec(rd, lumo::kAppPrec, abi))
        return false;
      out = Arch::arm(isa, std::move(exts), abi);
    } else {
      // Kinds without fields end at their name.
      out = Arch::of(kind);
    }
    return true;
  });
}

std::string targetPlatformTriple(const Target& t) {
  std::string out = platform::stringEncodeArch(t.tgtArchOs.archOS_arch);
  out += '-';
  // The vendor brings its own dash, so a target without one gets no empty part between two dashes.
  if (t.tgtVendor) {
    out += *t.tgtVendor;
    out += '-';
  }
  out += platform::stringEncodeOS(t.tgtArchOs.archOS_OS);
  return out;
}

}  // namespace quiven
