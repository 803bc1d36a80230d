/*
 * Asks a compiler about word size, byte order, symbol underscores and assembler directives, and
 * checks both the answers and the errors. The real gcc covers the host, which must be
 * little-endian x86_64 Linux; shell scripts posing as the compiler or nm reach the other branches.
 * Those scripts live in the bin directory of a Scratch, which therefore has to outlive each probe
 * that runs them. The fake preprocessor takes its answers from environment variables, so they must
 * be set before the probe starts it.
 */
#include "quiven/platform_details.hpp"

#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "probe_log.hpp"

namespace quiven {
namespace {

using platform::Arch;
using platform::ArchKind;
using platform::ArchOS;
using platform::OS;
using testing_support::ScopedEnvVar;
using testing_support::hostLinux;
using testing_support::Scratch;

const Cc gcc{Program{"/usr/bin/gcc", {}}};

// Runs the probes in a row on one context and looks at the temporary directory at the end, so a
// file left by any of them is noticed.
TEST(PlatformDetails, ThisMachineWithGcc) {
  Scratch s;
  M m(Env{});
  EXPECT_EQ(checkWordSize(m, gcc), Result<WordSize>(WordSize::WS8));
  EXPECT_EQ(checkEndianness(m, gcc), Result<Endianness>(Endianness::LittleEndian));
  EXPECT_EQ(checkLeadingUnderscore(m, gcc, Nm{Program{"/usr/bin/nm", {}}}), Result<bool>(false));
  EXPECT_EQ(checkIdentDirective(m, gcc), Result<bool>(true));
  EXPECT_EQ(checkGnuNonexecStack(m, hostLinux, gcc), Result<bool>(true));
  EXPECT_EQ(checkSubsectionsViaSymbols(m, hostLinux, gcc), Result<bool>(false));
  EXPECT_EQ(s.tmpEntries(), 0u);
}

// A preprocessor whose output file holds $FAKE_<PROGRAM> (printf %b), or that
// fails when the value is FAIL.
const char* fakePreprocessor = R"sh(while [ $# -gt 0 ]; do
  case "$1" in -o) out=$2; shift;; -*) ;; *) src=$1;; esac; shift
done
if grep -q 'defined BYTE_ORDER' "$src"; then ans=$FAKE_PARAM
elif grep -q '__BYTE_ORDER__' "$src"; then ans=$FAKE_BYTE_ORDER
elif grep -q '_LITTLE_ENDIAN' "$src"; then ans=$FAKE_LIMITS
else ans=$FAKE_WORD; fi
[ "$ans" = FAIL ] && exit 1
printf '%b' "$ans" > "$out")sh";

// None of the patterns the fake greps for occurs in the word size source, so its last branch
// answers with FAKE_WORD.
TEST(PlatformDetails, WordSizeOutputs) {
  Scratch s;
  const Cc cc{Program{s.tool("pp", fakePreprocessor), {}}};
  struct Case {
    std::string output;
    std::optional<WordSize> size;
    std::string error;
  };
  // The last line decides: in the first row the line marker is passed over and 8 gives WS8. A
  // final line break is optional, as "4" shows, but blanks are not trimmed, so "8 " is refused and
  // the whole output is quoted in the error.
  const std::vector<Case> cases = {
      {"# 1 \"x\"\n8\n", WordSize::WS8, ""},
      {"4", WordSize::WS4, ""},
      {"", std::nullopt, "test program produced no output"},
      {"undefined\n", std::nullopt, "__SIZEOF_POINTER__ is undefined"},
      {"a\n8 \n", std::nullopt, "unexpected output:\na\n8 \n"},
  };
  M m(Env{});
  for (const auto& c : cases) {
    ScopedEnvVar w("FAKE_WORD", c.output);
    const auto r = checkWordSize(m, cc);
    if (c.size) EXPECT_EQ(r, Result<WordSize>(*c.size)) << c.output;
    else EXPECT_EQ(r.errors(), (Errors{{c.error, {"checking word size"}}})) << c.output;
  }
}

// The probes run in the order param.h, limits.h, __BYTE_ORDER__, and the first usable answer ends
// the search. The fake tells them apart by text in the source it is given, so one script serves
// all three.
TEST(PlatformDetails, EndiannessFallsThroughThreeProbes) {
  Scratch s;
  const Cc cc{Program{s.tool("pp", fakePreprocessor), {}}};
  ScopedEnvVar p("FAKE_PARAM", "bogus\n"), l("FAKE_LIMITS", "unknown\n"), b("FAKE_BYTE_ORDER", "big\n");
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  EXPECT_EQ(checkEndianness(m, cc), Result<Endianness>(Endianness::BigEndian));
  // The log is compared whole. A failed probe leaves its heading and an indented message; just the
  // one that succeeds writes a found line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "checking endianness (param.h)...\n  unrecognized output\n"
            "checking endianness (limits.h)...\n  unknown endianness\n"
            "checking endianness (__BYTE_ORDER__)...\nfound endianness (__BYTE_ORDER__): BigEndian\n");

  // Shadows the value "big" with an empty one, so the last probe reads an empty file. Unlike the
  // word size check, this one reports that as unrecognized output.
  ScopedEnvVar b2("FAKE_BYTE_ORDER", "");
  M quiet(Env{});
  const auto r = checkEndianness(quiet, cc);
  ASSERT_FALSE(r);
  // When no probe succeeds, the errors of all three are kept in the order they were tried, each
  // with its own context.
  EXPECT_EQ(r.errors(), (Errors{{"unrecognized output", {"checking endianness (param.h)"}},
                                {"unknown endianness", {"checking endianness (limits.h)"}},
                                {"unrecognized output", {"checking endianness (__BYTE_ORDER__)"}}}));
  // The first probe now answers, so the unusable values still set for the other two no longer
  // matter. No line break is needed after the word.
  ScopedEnvVar p2("FAKE_PARAM", "little");
  EXPECT_EQ(checkEndianness(quiet, cc), Result<Endianness>(Endianness::LittleEndian));
}

// A compiler that rejects the test source is an answer, namely false, and not an error of the
// probe; the failed command shows up in the log alone.
TEST(PlatformDetails, FailedTestCompileIsFalseAndKeepsItsLogLine) {
  Scratch s;
  // Kept in the root and not in the private TMPDIR, so the copy is still there after the probe has
  // removed its own files.
  const std::string saved = s.root() + "/saved.c";
  // Keeps the source it was given, then fails.
  const Cc cc{Program{s.tool("badcc", "for a; do src=$a; done; cp \"$src\" " + saved + "; exit 1"), {}}};
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  EXPECT_EQ(checkIdentDirective(m, cc), Result<bool>(false));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(log.starts_with("checking whether the .ident directive is supported...\n  Command failed: ")) << log;
  EXPECT_TRUE(log.ends_with("\nfound whether the .ident directive is supported: False\n")) << log;
  EXPECT_EQ(readFile(saved), "__asm__(\".ident \\\"OLVEX x.y.z\\\"\");");

  M quiet(Env{});
  (void)checkGnuNonexecStack(quiet, hostLinux, cc);
  EXPECT_EQ(readFile(saved),
            "__asm__(\".section .note.GNU-stack,\\\"\\\",@progbits\");\n__asm__(\".section .text\");\n");
  // In ARM assembly @ starts a comment, so the section type has to be written as %progbits there.
  const ArchOS arm{Arch::arm(platform::ArmISA::ARMv7, {}, platform::ArmABI::HARD), OS::OSLinux};
  (void)checkGnuNonexecStack(quiet, arm, cc);
  EXPECT_EQ(readFile(saved),
            "__asm__(\".section .note.GNU-stack,\\\"\\\",%progbits\");\n__asm__(\".section .text\");\n");
  (void)checkSubsectionsViaSymbols(quiet, hostLinux, cc);
  EXPECT_EQ(readFile(saved), "__asm__(\".subsections_via_symbols\");");
}

// A failed compile would give false as well, so the result proves little by itself. The empty log
// at verbosity 2 is what shows that the target alone decided and no compiler was started.
TEST(PlatformDetails, SubsectionsOnAArch64RunAndWriteNothing) {
  M m(Env{.verbosity = 2});
  testing::internal::CaptureStderr();
  EXPECT_EQ(checkSubsectionsViaSymbols(m, ArchOS{Arch::of(ArchKind::ArchAArch64), OS::OSDarwin},
                                       Cc{Program{"/nonexistent/cc", {}}}),
            Result<bool>(false));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PlatformDetails, LeadingUnderscoreFromTheNmListing) {
  Scratch s;
  M m(Env{});
  struct Case {
    std::string listing;
    bool underscore;
  };
  // "_func" is looked for anywhere in the listing, so "__funcs" counts too, while "func" alone
  // does not. An empty listing gives false.
  for (const auto& c : std::vector<Case>{{"0000 T func", false}, {"0000 T _func", true}, {"0000 T __funcs", true},
                                         {"", false}}) {
    // The script exits with 1 after printing, so the listing has to be used whatever exit code nm
    // returns.
    const Nm nm{Program{s.tool("fakenm", "echo '" + c.listing + "'; exit 1"), {}}};
    EXPECT_EQ(checkLeadingUnderscore(m, gcc, nm), Result<bool>(c.underscore)) << c.listing;
  }
  // This compiler exits with 0 but writes no object, which must be reported as an error before nm
  // matters.
  const auto broken = checkLeadingUnderscore(m, Cc{Program{s.tool("nocc", "exit 0"), {}}}, Nm{Program{"nm", {}}});
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.errors(),
            (Errors{{"compiler produced no output", {"checking whether symbols have leading underscores"}}}));
}

TEST(PlatformDetails, AsmStmt) {
  EXPECT_EQ(asmStmt(""), "__asm__(\"\");");
  EXPECT_EQ(asmStmt("a\"b\"\\"), "__asm__(\"a\\\"b\\\"\\\");");
}

}  // namespace
}  // namespace quiven
