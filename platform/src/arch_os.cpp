#include "platform/arch_os.hpp"

namespace platform {

std::string stringEncodeArch(const Arch& a) {
  switch (a.kind) {
    case ArchKind::ArchUnknown: return "unknown";
    case ArchKind::ArchX86: return "i386";
    case ArchKind::ArchX86_64: return "x86_64";
    case ArchKind::ArchPPC: return "powerpc";
    case ArchKind::ArchPPC_64: return a.ppcAbi == PPCABI::ELF_V2 ? "powerpc64le" : "powerpc64";
    case ArchKind::ArchS390X: return "s390x";
    case ArchKind::ArchARM: return "arm";
    case ArchKind::ArchAArch64: return "aarch64";
    case ArchKind::ArchAlpha: return "alpha";
    case ArchKind::ArchMipseb: return "mipseb";
    case ArchKind::ArchMipsel: return "mipsel";
    case ArchKind::ArchRISCV64: return "riscv64";
    case ArchKind::ArchLoongArch64: return "loongarch64";
    case ArchKind::ArchJavaScript: return "javascript";
    case ArchKind::ArchWasm32: return "wasm32";
  }
  return "unknown";
}

std::string stringEncodeOS(OS os) {
  switch (os) {
    case OS::OSUnknown: return "unknown";
    case OS::OSLinux: return "linux";
    case OS::OSDarwin: return "darwin";
    case OS::OSSolaris2: return "solaris2";
    case OS::OSMinGW32: return "mingw32";
    case OS::OSFreeBSD: return "freebsd";
    case OS::OSDragonFly: return "dragonfly";
    case OS::OSOpenBSD: return "openbsd";
    case OS::OSNetBSD: return "netbsd";
    case OS::OSKFreeBSD: return "kfreebsdgnu";
    case OS::OSHaiku: return "haiku";
    case OS::OSQNXNTO: return "nto-qnx";
    case OS::OSAIX: return "aix";
    case OS::OSHurd: return "gnu";
    case OS::OSWasi: return "wasi";
    case OS::OSOlvexjs: return "olvexjs";
  }
  return "unknown";
}

std::string show(ArmISA isa) {
  switch (isa) {
    case ArmISA::ARMv5: return "ARMv5";
    case ArmISA::ARMv6: return "ARMv6";
    case ArmISA::ARMv7: return "ARMv7";
  }
  return "ARMv5";
}

std::string show(ArmABI abi) {
  switch (abi) {
    case ArmABI::SOFT: return "SOFT";
    case ArmABI::SOFTFP: return "SOFTFP";
    case ArmABI::HARD: return "HARD";
  }
  return "SOFT";
}

}  // namespace platform
