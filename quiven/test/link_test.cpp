// The linker checks and probe, with the real drivers and fake ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_tools.hpp"
#include "link_checks.hpp"
#include "probe_log.hpp"
#include "quiven/link.hpp"
#include "platform/arch_os.hpp"

namespace quiven {
namespace {

using namespace testing_support;
using platform::Arch;
using platform::ArchKind;
using platform::ArchOS;
using platform::OS;
using Flags = std::vector<std::string>;

// The absolute path keeps the compiler startable in tests that cut PATH down to the scratch bin
// directory.
const Cc gcc{Program{"/usr/bin/gcc", {}}};

// Follows a full findCcLink run with no user options. The winning -fuse-ld flag is added to the
// plain gcc program first and the platform flag after it, so the order in the expected flag list
// matters.
TEST(FindCcLink, HostGccPicksLldAndNoAsNeeded) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto link = findCcLink(m, "x86_64-unknown-linux", emptyProgOpt, emptyProgOpt, true, hostLinux, gcc, std::nullopt);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(link) << log;
  EXPECT_EQ(link->ccLinkProgram, (Program{"/usr/bin/gcc", {"-fuse-ld=lld", "-Wl,--no-as-needed"}}));
  EXPECT_TRUE(link->ccLinkSupportsNoPie);
  EXPECT_FALSE(link->ccLinkSupportsCompactUnwind);
  EXPECT_FALSE(link->ccLinkSupportsSingleModule);
  // linesStarting skips the indentation when it matches but returns whole lines, so the two
  // leading blanks here also check that these probes are nested under the outer one. The list is
  // exact: another probe, or a change of order, fails the test.
  EXPECT_EQ(linesStarting(log, "checking "),
            (Flags{"checking for C compiler for linking command...", "  checking whether cc linker supports --target...",
                   "  checking whether the cc linker supports -no-pie...",
                   "  checking whether the cc linker understands -filelist...",
                   "  checking that --no-as-needed works..."}));
  // CcLink is shown as a block over several lines, which is why a line break follows the record
  // name inside the log message.
  EXPECT_TRUE(has(log, "\nfound for C compiler for linking command: CcLink\n{ ccLinkProgram = "));
  // Scratch points TMPDIR at its own directory, so a test source, object or program that a probe
  // left behind would be counted here.
  EXPECT_EQ(s.tmpEntries(), 0u);
}

// An engaged flag list counts as the user's choice even when it is empty. With Flags{} the result
// is just -Wl,--no-as-needed; with -fuse-ld=bfd it is that flag followed by -Wl,--no-as-needed.
// The platform flag is thus added in both cases, while no -fuse-ld flag is chosen for the user.
TEST(FindCcLink, OverrideFlagsSkipTheLinkerSearch) {
  Scratch s;
  for (const ProgOpt& opt : {ProgOpt{std::nullopt, Flags{}}, ProgOpt{"gcc", Flags{"-fuse-ld=bfd"}}}) {
    M m(Env{});
    const auto link = findCcLink(m, "x86_64-unknown-linux", emptyProgOpt, opt, true, hostLinux, gcc, std::nullopt);
    ASSERT_TRUE(link);
    Flags want = opt.poFlags.value();
    want.push_back("-Wl,--no-as-needed");
    EXPECT_EQ(link->ccLinkProgram.prgFlags, want);
    EXPECT_TRUE(link->ccLinkIsGnu) << "ld.bfd says GNU ld";
  }
  // The path now sits in the first option and the second is empty, the other way round from the
  // loop above. Either one is enough to stop the search.
  M m(Env{});
  const auto link = findCcLink(m, "x86_64-unknown-linux", ProgOpt{"gcc", std::nullopt}, emptyProgOpt, true, hostLinux,
                               gcc, std::nullopt);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->ccLinkProgram.prgFlags, Flags{"-Wl,--no-as-needed"}) << "a C compiler path given: no search";
}

TEST(FindCcLink, NoAlternativeLinkerFallsBackToThePlainProgram) {
  Scratch s;
  // Declared after s and so destroyed before it: PATH first returns to the value Scratch set, then
  // to the outer one. Swapping the two would leave PATH pointing into the removed directory.
  ScopedEnvVar path("PATH", s.bin());  // gcc itself is named by its path
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  // With an empty bin directory as the whole PATH, no candidate linker passes, and the program
  // handed in must come back without an added flag.
  const Program p = detail::findLinkFlags(m, true, gcc, gcc.ccProgram);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p, gcc.ccProgram);
  EXPECT_TRUE(has(log, "this can't happen\n")) << log;
  // The second argument switches the search. When it is false the same program comes back, but
  // nothing is logged even at verbosity 1, which tells a skipped search from one that failed.
  M quiet(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  EXPECT_EQ(detail::findLinkFlags(quiet, false, gcc, gcc.ccProgram), gcc.ccProgram);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Links the assembler and three linkers into the scratch bin directory and leaves lld out. Once
// PATH holds nothing else, the lld attempt has to fail and the search has to move on to gold,
// leaving the lld failure in the log.
TEST(FindCcLink, GoldWhenLldIsMissing) {
  Scratch s;
  for (const char* tool : {"as", "ld", "ld.bfd", "ld.gold"})
    ASSERT_EQ(::symlink(("/usr/bin/" + std::string(tool)).c_str(), (s.bin() + "/" + tool).c_str()), 0);
  ScopedEnvVar path("PATH", s.bin());
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const Program p = detail::findLinkFlags(m, true, gcc, gcc.ccProgram);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.prgFlags, Flags{"-fuse-ld=gold"}) << log;
  EXPECT_TRUE(has(log, "Failed to find lld linker.")) << log;
}

// A driver that compiles with gcc but links according to $LINK_MODE.
constexpr const char* fakeLinker = R"(
case " $* " in *" -c "*) exec /usr/bin/gcc "$@" ;; esac
while [ $# -gt 0 ]; do [ "$1" = -o ] && out="$2"; shift; done
case "$LINK_MODE" in
  exe) : > "$out.exe" ;;
  none) ;;
  unrecognized) echo "warning: unrecognized option" >&2; : > "$out" ;;
esac
exit 0)";

// Exit code 0 is not enough for a link to count. The fake hands compile steps to gcc, padding its
// arguments with blanks so that -c matches as a whole word, then finds the word after -o and does
// with that path what LINK_MODE says.
TEST(LinkChecks, OutputFileRules) {
  Scratch s;
  const Program fake{s.tool("fake-ld", fakeLinker), {}};
  {
    // Just "$out.exe" is written, so a linker that adds the suffix by itself still counts as
    // working.
    ScopedEnvVar mode("LINK_MODE", "exe");
    M m(Env{});
    EXPECT_TRUE(detail::checkLinkWorks(m, gcc, fake));
  }
  {
    ScopedEnvVar mode("LINK_MODE", "none");
    M m(Env{.verbosity = 1});
    testing::internal::CaptureStderr();
    const auto r = detail::checkLinkWorks(m, gcc, fake);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r);
    // The failure is recorded twice, and the log must show the same two lines, so dropping or
    // merging either of them fails the test.
    EXPECT_EQ(messages(r.errors()), (Flags{"linker didn't produce any output", "linker didn't produce any output"}));
    EXPECT_EQ(linesStarting(log, "linker didn't produce any output").size(), 2u);
  }
  {
    // The fake exits with 0 and writes its output, yet warns on standard error. The warning alone
    // must turn the answer to false, and that is a successful result holding false, not an error.
    ScopedEnvVar mode("LINK_MODE", "unrecognized");
    M m(Env{});
    const auto noPie = detail::checkSupportsNoPie(m, gcc, fake);
    ASSERT_TRUE(noPie);
    EXPECT_FALSE(*noPie);
  }
}

// The linker does not exist, so a check that got as far as running it could not pass quietly. The
// plain answers and the empty log show that the target is looked at first.
TEST(LinkChecks, GatedByTarget) {
  Scratch s;
  M m(Env{.verbosity = 1});
  const ArchOS js{Arch::of(ArchKind::ArchJavaScript), OS::OSOlvexjs};
  const Program nothing{"/nonexistent/tool", {}};
  testing::internal::CaptureStderr();
  EXPECT_FALSE(*detail::checkSupportsCompactUnwind(m, hostLinux, gcc, nothing));
  EXPECT_FALSE(*detail::checkSupportsSingleModule(m, hostLinux, gcc, nothing));
  EXPECT_FALSE(detail::checkLinkIsGnu(m, js, nothing));
  EXPECT_TRUE(detail::checkBfdCopyBug(m, hostLinux, gcc, std::nullopt, nothing));
  const CcLink link{nothing, false, false, false, false, false};
  EXPECT_EQ(*detail::linkRequiresNoFixupChains(m, hostLinux, gcc, link), link);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // ARM Linux does pass the gate of the copy bug check, so the absent readelf, ignored for x86_64
  // above, now becomes an error.
  const ArchOS arm{Arch::arm(platform::ArmISA::ARMv7, {}, platform::ArmABI::HARD), OS::OSLinux};
  testing::internal::CaptureStderr();
  const auto bfd = detail::checkBfdCopyBug(m, arm, gcc, std::nullopt, nothing);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(bfd);
  EXPECT_TRUE(has(log, "checking whether linker is affected by binutils #16177...\n"));
  EXPECT_TRUE(messages(bfd.errors())[0].starts_with("readelf needed to check for binutils #16177 but not found."));
}

// Each row gives the full flag list expected from a gcc that starts with none. The two Linux rows
// begin with -Wl,--no-as-needed and then add their own flags; the AIX row has just its own, and
// Darwin adds nothing.
TEST(LinkChecks, PlatformFlagsAfterTheStageOneFlag) {
  Scratch s;
  struct Case {
    ArchOS target;
    Flags flags;
  } cases[] = {
      {ArchOS{Arch::of(ArchKind::ArchAlpha), OS::OSLinux}, {"-Wl,--no-as-needed", "-w", "-mieee", "-D_REENTRANT"}},
      {ArchOS{Arch::arm(platform::ArmISA::ARMv7, {}, platform::ArmABI::HARD), OS::OSLinux},
       {"-Wl,--no-as-needed", "-Wl,-z,noexecstack"}},
      {ArchOS{Arch::of(ArchKind::ArchPPC), OS::OSAIX}, {"-D_THREAD_SAFE", "-Wl,-bnotextro"}},
      {ArchOS{Arch::of(ArchKind::ArchX86_64), OS::OSDarwin}, {}},
  };
  for (const Case& c : cases) {
    M m(Env{});
    const auto p = detail::addPlatformDepLinkFlags(m, c.target, gcc, gcc.ccProgram);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->prgFlags, c.flags) << show(c.target);
  }
  M m(Env{});
  // /bin/false fails whatever flag it is given, so the -fstack-check test cannot succeed. For this
  // target that is an error, not a flag quietly left out.
  const auto mingw = detail::addPlatformDepLinkFlags(m, ArchOS{Arch::of(ArchKind::ArchX86_64), OS::OSMinGW32}, gcc,
                                                     Program{"/bin/false", {}});
  ASSERT_FALSE(mingw);
  EXPECT_EQ(messages(mingw.errors()).back(),
            "Windows requires -fstack-check support yet the C compiler linker appears not to support it");
  // The explanation comes last; at least one error from the failed attempt must be kept in front
  // of it.
  EXPECT_GE(mingw.errors().size(), 2u);
}

}  // namespace
}  // namespace quiven
