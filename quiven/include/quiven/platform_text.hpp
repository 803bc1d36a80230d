#pragma once
// The printed and read forms of the platform types, as the target
// description writes them.
//
// | value                                          | printed                                   |
// |------------------------------------------------|-------------------------------------------|
// | ArchOS{Arch::of(ArchX86_64), OSLinux}          | ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux} |
// | Arch::ppc64(ELF_V2)                            | ArchPPC_64 ELF_V2                         |
// | Arch::arm(ARMv7, {VFPv3, NEON}, HARD)          | ArchARM ARMv7 [VFPv3,NEON] HARD           |
//
// An architecture with fields is put in parentheses at precedence 11 and
// above, as a constructor argument is.
#include <optional>
#include <string>

#include "platform/arch_os.hpp"
#include "quiven/export.hpp"
#include "quiven/record.hpp"

namespace quiven {

template <>
struct Describe<platform::PPCABI> {
  static constexpr auto shape = enumeration<platform::PPCABI>("ELF_V1", "ELF_V2");
};
template <>
struct Describe<platform::ArmISA> {
  static constexpr auto shape = enumeration<platform::ArmISA>("ARMv5", "ARMv6", "ARMv7");
};
template <>
struct Describe<platform::ArmExtension> {
  static constexpr auto shape =
      enumeration<platform::ArmExtension>("VFPv2", "VFPv3", "VFPv3D16", "NEON", "IWMMX2");
};
template <>
struct Describe<platform::ArmABI> {
  static constexpr auto shape = enumeration<platform::ArmABI>("SOFT", "SOFTFP", "HARD");
};
template <>
struct Describe<platform::ArchKind> {
  static constexpr auto shape = enumeration<platform::ArchKind>(
      "ArchUnknown", "ArchX86", "ArchX86_64", "ArchPPC", "ArchPPC_64", "ArchS390X", "ArchARM", "ArchAArch64",
      "ArchAlpha", "ArchMipseb", "ArchMipsel", "ArchRISCV64", "ArchLoongArch64", "ArchJavaScript", "ArchWasm32");
};
template <>
struct Describe<platform::OS> {
  static constexpr auto shape = enumeration<platform::OS>(
      "OSUnknown", "OSLinux", "OSDarwin", "OSSolaris2", "OSMinGW32", "OSFreeBSD", "OSDragonFly", "OSOpenBSD",
      "OSNetBSD", "OSKFreeBSD", "OSHaiku", "OSQNXNTO", "OSAIX", "OSHurd", "OSWasi", "OSOlvexjs");
};

template <>
struct Describe<platform::Arch> {
  QUIVEN_API static void showsPrec(std::string& out, int d, const platform::Arch& a);
  QUIVEN_API static bool readsPrec(lumo::Reader& r, int d, platform::Arch& a);
};

template <>
struct Describe<platform::ArchOS> {
  static constexpr auto shape =
      record<platform::ArchOS>("ArchOS", Layout::Inline, field("archOS_arch", &platform::ArchOS::archOS_arch),
                               field("archOS_OS", &platform::ArchOS::archOS_OS));
};

}  // namespace quiven
