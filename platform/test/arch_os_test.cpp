// The platform types: triple components, names, printed forms and ordering.
#include "platform/arch_os.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
namespace {

// Covers the ABI-dependent PowerPC spelling and the bounds fallback as well as plain lookups; ARM
// gives "arm" whatever its fields.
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
  EXPECT_EQ(stringEncodeOS(OS::OSOlvexjs), "olvexjs");
  EXPECT_EQ(stringEncodeArch(Arch::of(ArchKind::ArchWasm32)), "wasm32");
  // Values made by a cast name no constructor.
  EXPECT_EQ(stringEncodeOS(static_cast<OS>(99)), "unknown");
  EXPECT_EQ(stringEncodeArch(Arch::of(static_cast<ArchKind>(99))), "unknown");
}

// The header's own example.
TEST(ArchOS, HeaderExample) {
  platform::ArchOS t{platform::Arch::of(platform::ArchKind::ArchX86_64), platform::OS::OSLinux};
  EXPECT_EQ(platform::stringEncodeArch(t.archOS_arch), "x86_64");
  EXPECT_EQ(platform::show(platform::ArmISA::ARMv7), "ARMv7");
  EXPECT_EQ(lumo::read<platform::ArmABI>("HARD"), platform::ArmABI::HARD);
}

TEST(ArchOS, ConstructorNames) {
  EXPECT_EQ(show(ArmISA::ARMv5), "ARMv5");
  EXPECT_EQ(show(ArmABI::SOFTFP), "SOFTFP");
  EXPECT_EQ(show(std::vector<ArmExtension>{ArmExtension::VFPv3D16, ArmExtension::IWMMX2}), "[VFPv3D16,IWMMX2]");
  EXPECT_EQ(show(PPCABI::ELF_V2), "ELF_V2");
  EXPECT_EQ(show(ArchKind::ArchLoongArch64), "ArchLoongArch64");
  EXPECT_EQ(show(OS::OSQNXNTO), "OSQNXNTO");
  // Blanks and redundant parentheses around a constructor are accepted.
  EXPECT_EQ(lumo::read<OS>(" (OSHurd) "), OS::OSHurd);
  EXPECT_EQ(lumo::read<ArmISA>("ARMv8"), std::nullopt);
  // These counts also size the component tables, so a new constructor needs a table entry at its
  // position and a new number here.
  EXPECT_EQ(lumo::enumCount<OS>, 16u);
  EXPECT_EQ(lumo::enumCount<ArchKind>, 15u);
}

TEST(ArchOS, OrderByConstructorThenFields) {
  EXPECT_LT(Arch::of(ArchKind::ArchX86), Arch::of(ArchKind::ArchX86_64));
  // The instruction set decides first: [NEON] alone would sort after an empty list, yet ARMv6
  // still precedes ARMv7.
  EXPECT_LT(Arch::arm(ArmISA::ARMv6, {ArmExtension::NEON}, ArmABI::HARD),
            Arch::arm(ArmISA::ARMv7, {}, ArmABI::SOFT));
  // With equal instruction sets the lists compare lexicographically, and [VFPv2] is a prefix of
  // [VFPv2,NEON], so the ABI is not reached.
  EXPECT_LT(Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv2}, ArmABI::HARD),
            Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv2, ArmExtension::NEON}, ArmABI::SOFT));
  EXPECT_NE(Arch::ppc64(PPCABI::ELF_V1), Arch::ppc64(PPCABI::ELF_V2));
  // The architecture outranks the OS, whose order here is the reverse. The extra parentheses keep
  // the macro from splitting its arguments at the commas inside the braces.
  EXPECT_LT((ArchOS{Arch::of(ArchKind::ArchX86), OS::OSOlvexjs}), (ArchOS{Arch::of(ArchKind::ArchX86_64), OS::OSLinux}));
  // Order follows position, 1 before 2, not the alphabet.
  EXPECT_LT(OS::OSLinux, OS::OSDarwin);
}

// The samples cover a kind without fields, the PowerPC ABI, and ARM with both a filled and an
// empty extension list.
TEST(ArchOS, PrintedFormsRoundTrip) {
  for (const ArchOS& a : {ArchOS{Arch::of(ArchKind::ArchX86_64), OS::OSLinux},
                          ArchOS{Arch::ppc64(PPCABI::ELF_V2), OS::OSAIX},
                          ArchOS{Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv3, ArmExtension::NEON}, ArmABI::HARD),
                                 OS::OSFreeBSD},
                          ArchOS{Arch::arm(ArmISA::ARMv6, {}, ArmABI::SOFT), OS::OSUnknown}}) {
    const std::string text = show(a);
    EXPECT_EQ(lumo::read<ArchOS>(text), a) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
  // A record field is not a constructor argument, so the ARM application stands here without
  // parentheses.
  EXPECT_EQ(show(ArchOS{Arch::arm(ArmISA::ARMv7, {ArmExtension::NEON}, ArmABI::HARD), OS::OSLinux}),
            "ArchOS {archOS_arch = ArchARM ARMv7 [NEON] HARD, archOS_OS = OSLinux}");
}

TEST(ArchOS, ArchitecturesWithFieldsAreApplications) {
  std::string s;
  showsPrec(s, 11, Arch::ppc64(PPCABI::ELF_V1));
  EXPECT_EQ(s, "(ArchPPC_64 ELF_V1)");
  // showsPrec appends to its argument, so without this the next text would follow the PowerPC one.
  s.clear();
  showsPrec(s, 11, Arch::of(ArchKind::ArchX86));
  EXPECT_EQ(s, "ArchX86");
  // Reads at a chosen precedence and succeeds only if the whole text is consumed; otherwise a
  // valid prefix with leftover text would pass.
  const auto at = [](int prec, std::string_view text) {
    lumo::Reader r(text);
    Arch a;
    return readsPrec(r, prec, a) && r.rest().empty() ? std::optional<Arch>(a) : std::nullopt;
  };
  EXPECT_EQ(at(10, "ArchPPC_64 ELF_V1"), Arch::ppc64(PPCABI::ELF_V1));
  // At 11 the bare application fails the p > 10 test, although its constructor name has already
  // been read.
  EXPECT_EQ(at(11, "ArchPPC_64 ELF_V1"), std::nullopt);
  // The parentheses let the application inside be read again, so the same precedence now succeeds.
  EXPECT_EQ(at(11, "(ArchARM ARMv5 [] SOFTFP)"), Arch::arm(ArmISA::ARMv5, {}, ArmABI::SOFTFP));
  EXPECT_EQ(at(11, "ArchARM ARMv5 [] SOFTFP"), std::nullopt);
  // Without fields the precedence is not checked, so no parentheses are needed.
  EXPECT_EQ(at(11, "ArchX86"), Arch::of(ArchKind::ArchX86));
}

}  // namespace
}  // namespace platform
