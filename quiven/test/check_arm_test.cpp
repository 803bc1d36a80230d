/*
 * Checks ARM detection on any host by swapping the compiler for a script that answers from
 * environment variables. The fixture also supplies an issue file and a scripted uname, the two
 * host facts that can turn an ARMv6 answer into ARMv7. Tests set the FAKE_ variables, which must
 * still be alive while the probe runs, and then compare the resulting Arch, the errors or the log.
 * The last test needs no tools and looks only at the text of archTestProgram.
 */
#include "quiven/check_arm.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "check_arm_steps.hpp"
#include "fake_tools.hpp"
#include "probe_log.hpp"
#include "quiven/triple.hpp"

namespace quiven {
namespace {

using platform::Arch;
using platform::ArmABI;
using platform::ArmExtension;
using platform::ArmISA;
using testing_support::ScopedEnvVar;
using testing_support::Scratch;

// A preprocessor that answers the ARM test programs from the environment:
// FAKE_ISA and FAKE_ABI are the last lines (EMPTY for no output at all), and
// a macro test answers True for the names listed in FAKE_MACROS.
const char* fakeArmCc = R"sh(while [ $# -gt 0 ]; do
  case "$1" in -o) out=$2; shift;; -*) ;; *) src=$1;; esac; shift
done
first=$(head -n 1 "$src")
case "$first" in
  "#if defined(__ARM_ARCH)") ans=$FAKE_ISA ;;
  "#if defined(__ARM_PCS_VFP)") ans=$FAKE_ABI ;;
  *) m=${first#\#if defined(}; m=${m%)}
     case " $FAKE_MACROS " in *" $m "*) ans=True;; *) ans=False;; esac ;;
esac
if [ "$ans" = EMPTY ]; then : > "$out"; else printf '# 1 "test.c"\n\n%s\n' "$ans" > "$out"; fi)sh";

// Member order matters: cc and issue are initialised from the Scratch, so it has to be declared
// first. The script tells the test programs apart by the first line of the source file, so a
// program whose opening #if changes would fall through to the macro branch and get True or False.
class ArmFixture : public testing::Test {
 protected:
  Scratch s;
  Cc cc{Program{s.tool("armcc", fakeArmCc), {}}};
  std::string issue = s.root() + "/issue";

  // Sets up a host that calls for no correction: the issue file doesn't name Raspbian and uname
  // reports x86_64. A test that wants the correction overrides both.
  void SetUp() override {
    writeFile(issue, "Debian GNU/Linux 12 \\n \\l\n");
    s.tool("uname", "echo x86_64");
  }
  // Runs the whole detection once. The defaults, HARD and no macros, let a test name only the part
  // it varies.
  Result<Arch> probe(const std::string& isa, const std::string& abi = "HARD", const std::string& macros = "") {
    // These live until the function returns, so the script sees them during the call below.
    ScopedEnvVar i("FAKE_ISA", isa), a("FAKE_ABI", abi), mm("FAKE_MACROS", macros);
    M m(Env{});
    return detail::findArmIsaWith(m, cc, issue);
  }
};

using testing_support::messages;

TEST_F(ArmFixture, InstructionSets) {
  struct Case {
    std::string line;
    std::optional<ArmISA> isa;
    std::string error;
  };
  // A suffix after the digit is accepted, so 6KZ gives ARMv6. The answer isn't ranked as a number:
  // 10 gets the pre-ARMv6 error, while 8 gets the unknown platform error. No output at all counts
  // as pre-ARMv6.
  const std::vector<Case> cases = {
      {"7", ArmISA::ARMv7, ""},
      {"6", ArmISA::ARMv6, ""},
      {"6KZ", ArmISA::ARMv6, ""},
      {"5TE", std::nullopt, "pre-ARMv6 is not supported"},
      {"10", std::nullopt, "pre-ARMv6 is not supported"},
      {"EMPTY", std::nullopt, "pre-ARMv6 is not supported"},
      {"8", std::nullopt, "unknown ARM platform"},
  };
  for (const auto& c : cases) {
    const auto r = probe(c.line);
    // A row without an instruction set expects the failure branch, with exactly one error in one
    // context.
    if (c.isa) {
      ASSERT_TRUE(r) << c.line;
      EXPECT_EQ(r->armIsa, *c.isa) << c.line;
    } else {
      ASSERT_FALSE(r) << c.line;
      EXPECT_EQ(r.errors(), (Errors{{c.error, {"checking ARM ISA"}}})) << c.line;
    }
  }
}

TEST_F(ArmFixture, AbisAndUnexpectedLines) {
  EXPECT_EQ(probe("7", "HARD")->armAbi, ArmABI::HARD);
  EXPECT_EQ(probe("7", "SOFT")->armAbi, ArmABI::SOFT);
  EXPECT_EQ(probe("7", "SOFTFP")->armAbi, ArmABI::SOFTFP);
  // The ABI line is matched exactly; one trailing space is enough to reject it, and the message
  // keeps that space.
  EXPECT_EQ(probe("7", "HARD ").errors(),
            (Errors{{"unexpected output from test program: HARD ", {"checking ARM ABI"}}}));
  // With no output the last line is empty, so the message ends right after the colon and space.
  EXPECT_EQ(messages(probe("7", "EMPTY").errors()),
            std::vector<std::string>{"unexpected output from test program: "});
}

// Extensions follow the order of the checks. Two macros, __VFP_FP__ and __ARM_VFPV2, each stand
// for VFPv2, so when both are defined it is listed twice; duplicates are kept and count in the
// comparison.
TEST_F(ArmFixture, ExtensionsInCheckOrder) {
  EXPECT_EQ(probe("7", "HARD", "__ARM_NEON __VFP_FP__ __ARM_VFPV2"),
            Result<Arch>(Arch::arm(ArmISA::ARMv7, {ArmExtension::NEON, ArmExtension::VFPv2, ArmExtension::VFPv2},
                                   ArmABI::HARD)));
  EXPECT_EQ(probe("7", "SOFTFP", "__ARM_VFPV3"),
            Result<Arch>(Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv3}, ArmABI::SOFTFP)));
}

TEST_F(ArmFixture, LogOrderAndAFailingAbiStopsBeforeExtensions) {
  // Set for the whole test, since it calls the detection directly and runs it twice.
  ScopedEnvVar i("FAKE_ISA", "7"), a("FAKE_ABI", "HARD"), mm("FAKE_MACROS", "__ARM_NEON");
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  ASSERT_TRUE(detail::findArmIsaWith(m, cc, issue));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "checking ARM ISA...\nfound ARM ISA: ARMv7\n"
            "checking ARM ABI...\nfound ARM ABI: HARD\n"
            "checking for NEON support...\nfound for NEON support: True\n"
            "checking for VFPv2 support...\nfound for VFPv2 support: False\n"
            "checking for VFPv2 support...\nfound for VFPv2 support: False\n"
            "checking for VFPv3 support...\nfound for VFPv3 support: False\n");

  // Overrides FAKE_ABI while the first setting is still in scope. __ARM_NEON stays defined, so the
  // missing NEON line below comes from the early stop and not from the macros.
  ScopedEnvVar bad("FAKE_ABI", "odd");
  testing::internal::CaptureStderr();
  ASSERT_FALSE(detail::findArmIsaWith(m, cc, issue));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "checking ARM ISA...\nfound ARM ISA: ARMv7\n"
            "checking ARM ABI...\n  unexpected output from test program: odd\n");
}

TEST_F(ArmFixture, RaspbianCorrection) {
  const std::string macros = "__ARM_NEON __VFP_FP__";
  // ARMv6 everywhere but a Raspbian ARMv7 host keeps the probed values.
  EXPECT_EQ(probe("6", "HARD", macros),
            Result<Arch>(Arch::arm(ArmISA::ARMv6, {ArmExtension::NEON, ArmExtension::VFPv2}, ArmABI::HARD)));
  // A Raspbian issue file alone changes nothing; uname must report ARMv7 as well.
  writeFile(issue, "Raspbian GNU/Linux 11 \\n \\l\n");
  EXPECT_EQ(probe("6", "HARD", macros)->armIsa, ArmISA::ARMv6);  // uname says x86_64
  // Prints a machine name only when the first argument is -m, so a call with other arguments would
  // get no answer.
  s.tool("uname", "[ \"$1\" = -m ] && echo armv7l");
  M m(Env{.verbosity = 1});
  ScopedEnvVar i("FAKE_ISA", "6"), a("FAKE_ABI", "SOFTFP"), mm("FAKE_MACROS", macros);
  testing::internal::CaptureStderr();
  // The correction replaces the instruction set and also drops NEON: the probed ARMv6 with NEON
  // and VFPv2 becomes ARMv7 with VFPv2, and the ABI remains SOFTFP.
  EXPECT_EQ(detail::findArmIsaWith(m, cc, issue),
            Result<Arch>(Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv2}, ArmABI::SOFTFP)));
  const std::string log = testing::internal::GetCapturedStderr();
  // Compares only the tail, since the ISA, ABI and extension lines come first. The closing blank
  // line arises because the message ends in a newline and the logger adds another.
  EXPECT_TRUE(log.ends_with("checking whether this is Raspbian...\nfound whether this is Raspbian: True\n"
                            "checking whether the host is ARMv7...\nfound whether the host is ARMv7: True\n"
                            "Found compiler which claims to target ARMv6 running in Raspbian on ARMv7.\n"
                            "Assuming we should actually target ARMv7 (see OLVEX #17856)\n\n"))
      << log;
}

// An ARMv6 answer is what leads to reading the issue file; the ARMv7 log above has no Raspbian
// check. An unreadable file surfaces as a thrown IoError, not as a failed Result.
TEST_F(ArmFixture, MissingIssueFileRaises) {
  ScopedEnvVar i("FAKE_ISA", "6"), a("FAKE_ABI", "HARD"), mm("FAKE_MACROS", "");
  M m(Env{});
  EXPECT_THROW((void)detail::findArmIsaWith(m, cc, s.root() + "/no-issue"), IoError);
}

TEST_F(ArmFixture, TriplesRunTheArmProbesBeforeTheOs) {
  ScopedEnvVar i("FAKE_ISA", "7"), a("FAKE_ABI", "HARD"), mm("FAKE_MACROS", "");
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  // The system name bar is invalid, yet the ARM checks are already in the log by the time it is
  // rejected.
  const auto r = parseTriple(m, cc, "armv7-foo-bar");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(r);
  EXPECT_EQ(messages(r.errors()), std::vector<std::string>{"Unknown operating system bar"});
  EXPECT_TRUE(log.starts_with("checking ARM ISA...\n"));
  const auto ok = parseTriple(m, cc, "arm-unknown-linux-gnueabihf");
  ASSERT_TRUE(ok);
  // The name arm holds no version, so ARMv7 can only come from the script's answer.
  EXPECT_EQ(ok->archOs.archOS_arch.armIsa, ArmISA::ARMv7);
  EXPECT_EQ(ok->vendor, "unknown");
}

TEST(ArchTestProgram, Shape) {
  std::istringstream in{std::string(archTestProgram)};
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Two opening lines, 18 pairs of #elif and answer, and three closing lines give 41. The pairs
  // fill indexes 2 to 37, so index 36 starts the last one and index 39 is the #error line.
  ASSERT_EQ(lines.size(), 2u + 2 * 18 + 3);
  EXPECT_EQ(lines[2], "#elif defined(__ARM_ARCH_2__)");
  EXPECT_EQ(lines[3], "2");
  EXPECT_EQ(lines[36], "#elif defined(__ARM_ARCH_7__)");
  EXPECT_EQ(lines[39], "#error \"unknown ARM platform\"");
  EXPECT_TRUE(archTestProgram.ends_with("#endif\n"));
}

}  // namespace
}  // namespace quiven
