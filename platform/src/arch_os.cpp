/*
 * Turns architecture and operating system values into triple components, and prints and parses
 * architectures in constructor syntax. The two encoders index a name table by the enum's numeric
 * value, while showsPrec and readsPrec handle the constructor name and then its fields. PowerPC 64
 * and ARM are the kinds that carry fields here, so both directions branch on them and must keep
 * the same field order for printed text to read back.
 */
#include "platform/arch_os.hpp"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

// The triple component of each constructor, by position.
constexpr std::array<std::string_view, lumo::enumCount<ArchKind>> kArchComponents = {
    "unknown", "i386", "x86_64", "powerpc", "powerpc64", "s390x", "arm", "aarch64",
    "alpha", "mipseb", "mipsel", "riscv64", "loongarch64", "javascript", "wasm32"};

// Entries follow the numeric order of OS. A surplus entry fails to compile, but a missing one
// would leave an empty string at the end.
constexpr std::array<std::string_view, lumo::enumCount<OS>> kOsComponents = {
    "unknown", "linux", "darwin", "solaris2", "mingw32", "freebsd", "dragonfly", "openbsd",
    "netbsd", "kfreebsdgnu", "haiku", "nto-qnx", "aix", "gnu", "wasi", "olvexjs"};

// A value made by a cast names no constructor.
template <class E, std::size_t N>
std::string component(const std::array<std::string_view, N>& table, E e) {
  // The unsigned cast lets one comparison cover both ends: a negative value wraps to a huge index
  // and also gives entry 0.
  const auto i = static_cast<std::size_t>(e);
  return std::string(i < N ? table[i] : table[0]);
}

}  // namespace

std::string stringEncodeArch(const Arch& a) {
  // The table knows only the kind, so the spelling that depends on the ABI is settled before the
  // lookup.
  if (a.kind == ArchKind::ArchPPC_64 && a.ppcAbi == PPCABI::ELF_V2) return "powerpc64le";
  return component(kArchComponents, a.kind);
}

std::string stringEncodeOS(OS os) { return component(kOsComponents, os); }

void showsPrec(std::string& out, int prec, const Arch& a) {
  const std::string_view name = lumo::enumName(a.kind);
  if (a.kind == ArchKind::ArchPPC_64)
    lumo::showConstructor(out, prec, name, a.ppcAbi);
  else if (a.kind == ArchKind::ArchARM)
    lumo::showConstructor(out, prec, name, a.armIsa, a.armExtensions, a.armAbi);
  else
    lumo::showConstructor(out, prec, name);
}

bool readsPrec(lumo::Reader& r, int prec, Arch& out) {
  return lumo::parens(r, prec, [&out](lumo::Reader& rd, int p) {
    using lumo::readsPrec;  // the list of extensions reads as lumostd's lists do
    ArchKind kind{};
    if (!readsPrec(rd, lumo::kAppPrec, kind)) return false;
    // An alternative with fields is an application: it needs parentheses
    // above precedence 10.
    if (kind == ArchKind::ArchPPC_64) {
      PPCABI abi{};
      if (p > 10 || !readsPrec(rd, lumo::kAppPrec, abi)) return false;
      out = Arch::ppc64(abi);
    } else if (kind == ArchKind::ArchARM) {
      ArmISA isa{};
      std::vector<ArmExtension> exts;
      ArmABI abi{};
      if (p > 10 || !readsPrec(rd, lumo::kAppPrec, isa) || !readsPrec(rd, lumo::kAppPrec, exts) ||
          !readsPrec(rd, lumo::kAppPrec, abi))
        return false;
      // Assigned only once all three fields have been read, so a failed field leaves out
      // untouched.
      out = Arch::arm(isa, std::move(exts), abi);
    } else {
      out = Arch::of(kind);
    }
    return true;
  });
}

}  // namespace platform
