#pragma once
// A target's architecture (with its ARM or PowerPC details) and operating
// system, their triple components and the constructor names of the
// enumerations.
//
//   platform::ArchOS t{platform::Arch::of(platform::ArchKind::ArchX86_64), platform::OS::OSLinux};
//   platform::stringEncodeArch(t.archOS_arch)   // "x86_64"
//   platform::show(platform::ArmISA::ARMv7)     // "ARMv7"
//   lumo::read<platform::ArmABI>("HARD")        // ArmABI::HARD
#include <compare>
#include <string>
#include <vector>

#include <lumo/enum.hpp>
#include <lumo/read.hpp>
#include <lumo/record.hpp>

#include "platform/export.hpp"

namespace platform {

enum class PPCABI { ELF_V1, ELF_V2 };
enum class ArmISA { ARMv5, ARMv6, ARMv7 };
enum class ArmExtension { VFPv2, VFPv3, VFPv3D16, NEON, IWMMX2 };
enum class ArmABI { SOFT, SOFTFP, HARD };
LUMO_ENUM(PPCABI, ELF_V1, ELF_V2)
LUMO_ENUM(ArmISA, ARMv5, ARMv6, ARMv7)
LUMO_ENUM(ArmExtension, VFPv2, VFPv3, VFPv3D16, NEON, IWMMX2)
LUMO_ENUM(ArmABI, SOFT, SOFTFP, HARD)

enum class ArchKind {
  ArchUnknown, ArchX86, ArchX86_64, ArchPPC, ArchPPC_64, ArchS390X, ArchARM, ArchAArch64,
  ArchAlpha, ArchMipseb, ArchMipsel, ArchRISCV64, ArchLoongArch64, ArchJavaScript, ArchWasm32
};
LUMO_ENUM(ArchKind, ArchUnknown, ArchX86, ArchX86_64, ArchPPC, ArchPPC_64, ArchS390X, ArchARM, ArchAArch64,
          ArchAlpha, ArchMipseb, ArchMipsel, ArchRISCV64, ArchLoongArch64, ArchJavaScript, ArchWasm32)

// One alternative of the architecture; only ArchPPC_64 uses ppcAbi and only
// ArchARM the three ARM fields (the others keep their defaults, so the
// defaulted ordering is that of the alternatives, then their fields).
struct Arch {
  ArchKind kind = ArchKind::ArchUnknown;
  PPCABI ppcAbi = PPCABI::ELF_V1;
  ArmISA armIsa = ArmISA::ARMv5;
  std::vector<ArmExtension> armExtensions{};
  ArmABI armAbi = ArmABI::SOFT;

  static Arch of(ArchKind k) { return Arch{k}; }
  static Arch ppc64(PPCABI abi) { return Arch{ArchKind::ArchPPC_64, abi}; }
  static Arch arm(ArmISA isa, std::vector<ArmExtension> exts, ArmABI abi) {
    return Arch{ArchKind::ArchARM, PPCABI::ELF_V1, isa, std::move(exts), abi};
  }

  friend bool operator==(const Arch&, const Arch&) = default;
  friend auto operator<=>(const Arch&, const Arch&) = default;
};

// An architecture prints as its constructor with the fields its alternative
// uses, each at precedence 11, and is put in parentheses at precedence 11
// and above when it has fields:
//
// | value                                  | printed                         |
// |----------------------------------------|---------------------------------|
// | Arch::of(ArchX86_64)                   | ArchX86_64                      |
// | Arch::ppc64(ELF_V2)                    | ArchPPC_64 ELF_V2               |
// | Arch::arm(ARMv7, {VFPv3, NEON}, HARD)  | ArchARM ARMv7 [VFPv3,NEON] HARD |
//
// It reads back from the same text.
PLATFORM_API void showsPrec(std::string& out, int prec, const Arch& a);
PLATFORM_API bool readsPrec(lumo::Reader& r, int prec, Arch& a);

enum class OS {
  OSUnknown, OSLinux, OSDarwin, OSSolaris2, OSMinGW32, OSFreeBSD, OSDragonFly, OSOpenBSD,
  OSNetBSD, OSKFreeBSD, OSHaiku, OSQNXNTO, OSAIX, OSHurd, OSWasi, OSOlvexjs
};
LUMO_ENUM(OS, OSUnknown, OSLinux, OSDarwin, OSSolaris2, OSMinGW32, OSFreeBSD, OSDragonFly, OSOpenBSD, OSNetBSD,
          OSKFreeBSD, OSHaiku, OSQNXNTO, OSAIX, OSHurd, OSWasi, OSOlvexjs)

// Printed "ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux}", in
// parentheses at precedence 11 and above.
struct ArchOS {
  Arch archOS_arch;
  OS archOS_OS = OS::OSUnknown;

  LUMO_RECORD(ArchOS, archOS_arch, archOS_OS)
};

// The triple components: "x86_64", "powerpc64le", "linux", "mingw32", ...
PLATFORM_API std::string stringEncodeArch(const Arch& a);
PLATFORM_API std::string stringEncodeOS(OS os);

// The enumerations print and read as their constructor names ("ARMv7",
// "HARD"), through their tables above, the records as above; show is
// lumostd's.
using lumo::show;

}  // namespace platform
