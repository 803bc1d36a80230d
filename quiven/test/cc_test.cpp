/*
 * Drives findCc and its separate steps with the installed gcc and clang, with shell scripts that
 * take their place on the path, and with a plain table of platforms. A test that runs tools makes
 * its Scratch first, so that the temporary directory and any scripted tool are in place before a
 * command starts. It then compares the returned path and flags, the collected errors, or the
 * captured stderr. Log text needs a raised verbosity, so tests that read the log set it and the
 * others look at the result alone.
 */
#include "quiven/cc.hpp"

#include <gtest/gtest.h>

#include "cc_steps.hpp"
#include "fake_tools.hpp"
#include "probe_log.hpp"
#include "quiven/run_program.hpp"

namespace quiven {
namespace {

using platform::Arch;
using platform::ArchKind;
using platform::ArchOS;
using platform::OS;
using testing_support::linesStarting;
using testing_support::messages;
using testing_support::hostLinux;
using testing_support::Scratch;

// The clang tests build their expected --target= flag from this same string, so the value can
// change without touching them.
const std::string hostTriple = "x86_64-unknown-linux";

// The titles of the checking lines of a log, in order, with their indentation.
std::vector<std::string> checkingLines(const std::string& log) { return linesStarting(log, "checking "); }

// gcc rejects both -Qunused-arguments and --target=, so the two trial flags are dropped and the
// flag list ends up empty, although both checks appear in the log.
TEST(FindCc, RealGccTakesNoExtraFlags) {
  Scratch s;  // private TMPDIR; PATH still reaches /usr/bin
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto cc = findCc(m, hostLinux, hostTriple, ProgOpt{"gcc", std::nullopt});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cc) << log;
  EXPECT_EQ(cc->ccProgram.prgFlags, std::vector<std::string>{});
  EXPECT_EQ(cc->ccProgram.prgPath, "/usr/bin/gcc");
  // Compares order as well as content. A single C99 line means the first attempt passed; a
  // compiler that needs -std=gnu99 logs that line twice.
  EXPECT_EQ(checkingLines(log), (std::vector<std::string>{
                                    "checking for C compiler...",
                                    "checking for -Qunused-arguments support...",
                                    "checking whether Cc supports --target...",
                                    "checking whether Cc works...",
                                    "checking for C99 support...",
                                    "checking whether cc supports extra via-c flags...",
                                }));
  // A step without a value of its own is shown as (). The leading newline in the second search
  // text also pins that line to column zero, which the first search doesn't do.
  EXPECT_NE(log.find("found whether Cc works: ()\n"), std::string::npos);
  EXPECT_NE(log.find("\nfound whether cc supports extra via-c flags: ()\n"), std::string::npos);
  // Probe files must be gone once findCc returns.
  EXPECT_EQ(s.tmpEntries(), 0u);
}

// clang accepts both trial flags. -Qunused-arguments is tried first, yet --target= ends up ahead
// of it, because the target step puts its flag at the front of the list.
TEST(FindCc, RealClangTakesTheTargetFlagFirst) {
  Scratch s;
  M m(Env{});
  const auto cc = findCc(m, hostLinux, hostTriple, ProgOpt{"clang", std::nullopt});
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->ccProgram.prgFlags, (std::vector<std::string>{"--target=" + hostTriple, "-Qunused-arguments"}));
}

// A flag the user already gave is not probed or added again: it stays once, in the user's
// position, and only --target= is put before it.
TEST(FindCc, UserFlagsWithQunusedSkipThatStep) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto cc =
      findCc(m, hostLinux, hostTriple, ProgOpt{"clang", std::vector<std::string>{"-Qunused-arguments", "-O0"}});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cc);
  // Searches for the tail of the check's title, since the flag alone could also turn up in other
  // log text.
  EXPECT_EQ(log.find("-Qunused-arguments support"), std::string::npos);
  EXPECT_EQ(cc->ccProgram.prgFlags,
            (std::vector<std::string>{"--target=" + hostTriple, "-Qunused-arguments", "-O0"}));
}

// The script puts -std=c89 before the caller's arguments, so the last -std wins. The plain C99
// check fails, and the retry with -std=gnu99 passes and keeps that flag.
TEST(FindCc, CompilerNeedingGnu99GetsItLast) {
  Scratch s;
  // Compiles as C89 unless a later -std flag overrides it.
  s.tool("gcc", "exec /usr/bin/gcc -std=c89 \"$@\"");
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto cc = findCc(m, hostLinux, hostTriple, emptyProgOpt);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cc) << log;
  // The script is found by name ahead of /usr/bin/gcc. Its built-in -std=c89 stays inside the
  // script and so is absent from prgFlags.
  EXPECT_EQ(cc->ccProgram.prgPath, s.bin() + "/gcc");
  EXPECT_EQ(cc->ccProgram.prgFlags, std::vector<std::string>{"-std=gnu99"});
  // The failing first check writes its checking line and its failure, no found line.
  const auto first = log.find("checking for C99 support...\n");
  // Starting one character past the first match finds the retry; the text between the two matches
  // belongs to the first attempt alone.
  const auto second = log.find("checking for C99 support...\n", first + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string between = log.substr(first, second - first);
  EXPECT_NE(between.find("  Command failed: "), std::string::npos);
  EXPECT_EQ(between.find("found for C99 support"), std::string::npos);
}

// Here -std=c89 comes after the caller's arguments and so overrides even the -std=gnu99 retry.
TEST(FindCc, NoC99AtAllFailsWithBothErrorsAndTheSummary) {
  Scratch s;
  // A compiler that never defines a C99 __STDC_VERSION__.
  s.tool("gcc", "exec /usr/bin/gcc \"$@\" -std=c89");
  M m(Env{});
  const auto cc = findCc(m, hostLinux, hostTriple, emptyProgOpt);
  ASSERT_FALSE(cc);
  // Two failed attempts plus the summary make three errors, in the order they occurred.
  ASSERT_EQ(cc.errors().size(), 3u);
  // rfind with position 0 matches only at the start, so this is a prefix test.
  EXPECT_EQ(cc.errors()[0].errorMessage.rfind("Command failed: ", 0), 0u);
  EXPECT_EQ(cc.errors()[0].errorLogContexts, std::vector<std::string>{"checking for C99 support"});
  // The second error quotes the retry's command line, which is how the added flag becomes visible.
  EXPECT_NE(cc.errors()[1].errorMessage.find("-std=gnu99"), std::string::npos);
  // The summary has no context because it is raised outside both checking blocks.
  EXPECT_EQ(cc.errors()[2], (Error{"cc doesn't support C99", {}}));
}

// The script warns on stderr and then runs gcc, which exits with 0. The warning text alone must
// fail the step. Only -fwrapv triggers it, so the earlier steps pass or fail as with plain gcc,
// and the optional flags gcc refuses leave no error behind.
TEST(FindCc, UnrecognizedWarningWithSuccessFailsTheProbe) {
  Scratch s;
  s.tool("gcc",
         "for a in \"$@\"; do [ \"$a\" = -fwrapv ] && echo \"warning: unrecognized option -fwrapv\" >&2; done\n"
         "exec /usr/bin/gcc \"$@\"");
  M m(Env{});
  const auto cc = findCc(m, hostLinux, hostTriple, emptyProgOpt);
  ASSERT_FALSE(cc);
  EXPECT_EQ(cc.errors(), (Errors{{"Your C compiler must support the -fwrapv and -fno-builtin flags",
                                  {"checking whether cc supports extra via-c flags"}}}));
}

// A compiler that fails every call also fails the optional flag checks, but those are dropped, so
// the one reported error comes from the check that Cc works.
TEST(FindCc, BrokenCompilerAndMissingOutput) {
  Scratch s;
  s.tool("gcc", "exit 1");
  M m(Env{});
  auto cc = findCc(m, hostLinux, hostTriple, emptyProgOpt);
  ASSERT_FALSE(cc);
  EXPECT_EQ(messages(cc.errors()),
            (std::vector<std::string>{"Command failed: " + s.bin() + "/gcc -c -o " + s.tmp() + "/tmp0/test.o " +
                                      s.tmp() + "/tmp0/test.o.c\nExited with code 1\n"}));
  EXPECT_EQ(cc.errors()[0].errorLogContexts, std::vector<std::string>{"checking whether Cc works"});

  // Replaces the script under the same name. An exit code of 0 is not enough: the object file has
  // to exist as well.
  s.tool("gcc", "exit 0");
  cc = findCc(m, hostLinux, hostTriple, emptyProgOpt);
  ASSERT_FALSE(cc);
  EXPECT_EQ(messages(cc.errors()), std::vector<std::string>{"compiler produced no output"});
}

TEST(FindCc, NoCompilerFound) {
  Scratch s;
  // Limits the path to the empty scratch directory, which hides the installed compilers.
  testing_support::ScopedEnvVar path("PATH", s.bin());
  M m(Env{});
  const auto cc = findCc(m, hostLinux, hostTriple, emptyProgOpt);
  ASSERT_FALSE(cc);
  // One error for each of gcc, clang and cc, then the summary: 3 + 1 = 4.
  ASSERT_EQ(cc.errors().size(), 4u);
  EXPECT_EQ(cc.errors()[3].errorMessage,
            "Failed to find C compiler.\nLooked for one of [\"gcc\",\"clang\",\"cc\"] in the system search path.\n");
  EXPECT_EQ(cc.errors()[3].errorLogContexts, std::vector<std::string>{"checking for C compiler"});
}

// Two cases return their input untouched without running the check: a JavaScript target, and flags
// that already hold a --target=.
TEST(FindCc, JavaScriptRunsNoTargetCheck) {
  Scratch s;
  // Verbosity 2 lets debug lines through too, so empty stderr shows that no check was even
  // started.
  M m(Env{.verbosity = 2});
  testing::internal::CaptureStderr();
  const Cc cc{Program{"/usr/bin/clang", {}}};
  const Cc r = supportsTarget(m, ArchOS{Arch::of(ArchKind::ArchJavaScript), OS::OSLinux}, _ccProgram,
                              detail::checkCcWorks, hostTriple, cc);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(r, cc);
  // The pinned triple differs from hostTriple, so a --target= with another value must also stop
  // the step from adding its own.
  const Cc pinned{Program{"/usr/bin/clang", {"--target=aarch64-linux"}}};
  testing::internal::CaptureStderr();
  EXPECT_EQ(supportsTarget(m, hostLinux, _ccProgram, detail::checkCcWorks, hostTriple, pinned), pinned);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The check is a lambda that records its flags, so no compiler runs. -Werror leads the trial
// flags, where it turns a mere warning about --target= into a failure, and it is absent from the
// returned flags.
TEST(FindCc, TargetCheckSeesWerrorFirst) {
  Scratch s;
  M m(Env{});
  std::vector<std::string> seen;
  auto check = [&](M&, const Cc& c) -> Result<Unit> {
    seen = c.ccProgram.prgFlags;
    return Unit{};
  };
  const Cc r = supportsTarget(m, hostLinux, _ccProgram, check, "t", Cc{Program{"cc", {"-a"}}});
  EXPECT_EQ(seen, (std::vector<std::string>{"-Werror", "--target=t", "-a"}));
  EXPECT_EQ(r.ccProgram.prgFlags, (std::vector<std::string>{"--target=t", "-a"}));
}

TEST(Preprocess, GivesTheWholeOutput) {
  Scratch s;
  M m(Env{});
  // The bare name gcc is looked up on the path. The yes branch relies on a gcc that targets
  // x86_64.
  const auto out = preprocess(m, Cc{Program{"gcc", {}}}, "#if defined(__x86_64__)\nyes\n#else\nno\n#endif\n");
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("\nyes\n"), std::string::npos);
  EXPECT_EQ(out->find("no"), std::string::npos);
  // An #error directive makes the preprocessor fail, and the entry count below covers this failed
  // run as well as the good one.
  const auto bad = preprocess(m, Cc{Program{"gcc", {}}}, "#error stop\n");
  EXPECT_FALSE(bad);
  EXPECT_EQ(s.tmpEntries(), 0u);
}

TEST(AddPlatformDepCcFlags, Table) {
  struct Case {
    ArchKind arch;
    OS os;
    std::vector<std::string> flags;
  };
  // Rows for one architecture differ by system to show that both matter: ArchX86 gets -march=i686
  // on OSMinGW32 and OSFreeBSD but not on OSLinux, and ArchARM gets -marm on OSLinux and OSFreeBSD
  // but not on OSDarwin.
  const std::vector<Case> cases = {
      {ArchKind::ArchX86, OS::OSMinGW32, {"-U__i686", "-march=i686"}},
      {ArchKind::ArchX86, OS::OSFreeBSD, {"-U__i686", "-march=i686"}},
      {ArchKind::ArchX86, OS::OSLinux, {"-U__i686"}},
      {ArchKind::ArchX86_64, OS::OSSolaris2, {"-m64"}},
      {ArchKind::ArchX86_64, OS::OSLinux, {}},
      {ArchKind::ArchPPC, OS::OSAIX, {"-D_THREAD_SAFE"}},
      {ArchKind::ArchPPC, OS::OSLinux, {}},
      {ArchKind::ArchAlpha, OS::OSNetBSD, {"-w", "-mieee", "-D_REENTRANT"}},
      {ArchKind::ArchARM, OS::OSLinux, {"-marm"}},
      {ArchKind::ArchARM, OS::OSFreeBSD, {"-marm"}},
      {ArchKind::ArchARM, OS::OSDarwin, {}},
  };
  for (const auto& c : cases) {
    // The -k flag stands for flags already present; platform flags must follow it, not replace it.
    std::vector<std::string> expected = {"-k"};
    expected.insert(expected.end(), c.flags.begin(), c.flags.end());
    // An ARM value also carries an instruction set, extensions and an ABI, so it needs its own
    // constructor.
    const Arch arch = c.arch == ArchKind::ArchARM
                          ? Arch::arm(platform::ArmISA::ARMv7, {platform::ArmExtension::NEON}, platform::ArmABI::HARD)
                          : Arch::of(c.arch);
    EXPECT_EQ(addPlatformDepCcFlags(ArchOS{arch, c.os}, Cc{Program{"cc", {"-k"}}}).ccProgram.prgFlags, expected)
        << static_cast<int>(c.arch) << " " << static_cast<int>(c.os);
  }
}

}  // namespace
}  // namespace quiven
