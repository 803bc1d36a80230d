// The platform types: triple components and ordering.
#include "platform/arch_os.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ArchOS, TripleComponents) {
  struct Case {
    Arch arch;
    const char* text;
  } cases[] = {{Arch::of(ArchKind::ArchX86_64), "x86_64"},
               {Arch::ppc64(PPCABI::ELF_V2), "powerpc64le"},
               {Arch::ppc64(PPCABI::ELF_V1), "powerpc64"},
               {Arch::arm(ArmISA::ARMv7, {}, ArmABI::HARD), "arm"},
               {Arch::of(ArchKind::ArchAArch64), "aarch64"}};
  for (const Case& c : cases) EXPECT_EQ(stringEncodeArch(c.arch), c.text);
  EXPECT_EQ(stringEncodeOS(OS::OSLinux), "linux");
  EXPECT_EQ(stringEncodeOS(OS::OSMinGW32), "mingw32");
}

TEST(ArchOS, OrderByConstructorThenFields) {
  EXPECT_LT(Arch::of(ArchKind::ArchX86), Arch::of(ArchKind::ArchX86_64));
  EXPECT_LT(Arch::arm(ArmISA::ARMv6, {ArmExtension::NEON}, ArmABI::HARD),
            Arch::arm(ArmISA::ARMv7, {}, ArmABI::SOFT));
  EXPECT_LT(Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv2}, ArmABI::HARD),
            Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv2, ArmExtension::NEON}, ArmABI::SOFT));
  EXPECT_NE(Arch::ppc64(PPCABI::ELF_V1), Arch::ppc64(PPCABI::ELF_V2));
  EXPECT_LT((ArchOS{Arch::of(ArchKind::ArchX86), OS::OSOlvexjs}), (ArchOS{Arch::of(ArchKind::ArchX86_64), OS::OSLinux}));
  EXPECT_LT(OS::OSLinux, OS::OSDarwin);
}

}  // namespace
}  // namespace platform
