// The preprocessor probes with the real compilers and fakes.
#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "probe_log.hpp"
#include "quiven/cpp.hpp"

namespace quiven {
namespace {

using namespace testing_support;
using Flags = std::vector<std::string>;

// Carries flags on purpose, so the tests can show that preprocessors take over the path but not
// these flags.
const Cc gcc{Program{"/usr/bin/gcc", {"-std=gnu99", "-O0"}}};

TEST(FindCpp, DefaultsToTheCompilerPathWithoutItsFlags) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  // With an empty option each finder falls back to the compiler's path and adds its own flags;
  // neither -std=gnu99 nor -O0 comes along.
  const auto cpp = findCpp(m, emptyProgOpt, gcc);
  const auto cmm = findCmmCpp(m, emptyProgOpt, gcc);
  const auto lm = findLmCpp(m, emptyProgOpt, gcc);
  const auto js = findJsCpp(m, emptyProgOpt, gcc);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cpp && cmm && lm && js) << log;
  EXPECT_EQ(cpp->cppProgram, (Program{"/usr/bin/gcc", {"-E"}}));
  EXPECT_EQ(cmm->cmmCppProgram, (Program{"/usr/bin/gcc", {"-E"}}));
  EXPECT_TRUE(cmm->cmmCppSupportsG0);
  EXPECT_EQ(lm->lmCppProgram, (Program{"/usr/bin/gcc", {"-E", "-undef", "-traditional"}}));
  EXPECT_EQ(js->jsCppProgram, (Program{"/usr/bin/gcc", {"-E", "-CC", "-Wno-unicode", "-nostdinc"}}));
  // Indentation shows the nesting: the C99 check runs inside both the C and the Cmm search, -g0
  // only inside the Cmm one, and the last two searches have no inner check.
  EXPECT_EQ(linesStarting(log, "checking "),
            (Flags{"checking for C preprocessor...", "  checking for C99 support...",
                   "checking for a Cmm preprocessor...", "  checking for C99 support...",
                   "  checking for -g0 support...", "checking for Lumo C preprocessor...",
                   "checking for JavaScript C preprocessor..."}));
  EXPECT_TRUE(has(log, "\nfound for a Cmm preprocessor: " + show(*cmm) + "\n"));
  EXPECT_EQ(s.tmpEntries(), 0u);
}

TEST(FindLmCpp, ClangGetsItsFiveFlags) {
  Scratch s;
  M m(Env{});
  // The user's program replaces gcc entirely. Once it is recognised as clang, three warning
  // switches join the -undef and -traditional that gcc gets.
  const auto lm = findLmCpp(m, ProgOpt{"clang", std::nullopt}, gcc);
  ASSERT_TRUE(lm);
  EXPECT_EQ(lm->lmCppProgram, (Program{"/usr/bin/clang", {"-E", "-undef", "-traditional", "-Wno-invalid-pp-token",
                                                           "-Wno-unicode", "-Wno-trigraphs"}}));
}

TEST(FindLmCpp, UnknownCompilerGetsNoFlagsAndADebugLine) {
  Scratch s;
  // Its output names no known compiler, which leads to the branch without extra flags.
  const std::string fake = s.tool("mystery-cpp", "echo nothing here");
  // The hint is a debug line, so it takes verbosity 2 to see it.
  M m(Env{.verbosity = 2});
  testing::internal::CaptureStderr();
  const auto lm = findLmCpp(m, ProgOpt{"mystery-cpp", Flags{"-E"}}, gcc);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(lm) << log;
  EXPECT_EQ(lm->lmCppProgram, (Program{fake, {"-E"}})) << "no second -E";
  EXPECT_TRUE(has(log, "  Can't recognize your CPP program, you may need to set --with-lm-cpp-flags=FLAGS explicitly\n"));
}

// A compiler that passes the C99 check only with -std=gnu99 and rejects -g0.
constexpr const char* gnu99Only = R"(
for a in "$@"; do [ "$a" = -g0 ] && exit 1; done
for a in "$@"; do [ "$a" = -std=gnu99 ] && exec /usr/bin/gcc "$@"; done
echo "error: no C99" >&2
exit 1)";

TEST(FindCmmCpp, Gnu99LastAndG0FalseStillSucceeds) {
  Scratch s;
  const std::string fake = s.tool("fake-cc", gnu99Only);
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  // The first C99 check fails and the retry adds -std=gnu99, after which -E is appended. -Wall
  // belongs to the compiler and isn't taken over. The script refuses -g0 before it looks at any
  // other flag, so that check fails even with -std=gnu99, and this only sets a false field.
  const auto cmm = findCmmCpp(m, emptyProgOpt, Cc{Program{fake, {"-Wall"}}});
  // With the flag supplied by the user the first check passes; a retry would have listed it twice.
  const auto cpp = findCpp(m, ProgOpt{std::nullopt, Flags{"-std=gnu99"}}, Cc{Program{fake, {}}});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(cmm) << log;
  EXPECT_EQ(cmm->cmmCppProgram, (Program{fake, {"-std=gnu99", "-E"}}));
  EXPECT_FALSE(cmm->cmmCppSupportsG0);
  // A failed check writes no found line, even though the search around it succeeds.
  EXPECT_FALSE(has(log, "found for -g0 support"));
  ASSERT_TRUE(cpp);
  EXPECT_EQ(cpp->cppProgram, (Program{fake, {"-std=gnu99", "-E"}})) << "the first check passed with the user flag";
}

TEST(FindCpp, NoC99FailsWithBothChecksAndTheSummary) {
  Scratch s;
  const std::string fake = s.tool("fake-cc", "exit 1");
  M m(Env{});
  const auto cpp = findCpp(m, emptyProgOpt, Cc{Program{fake, {}}});
  ASSERT_FALSE(cpp);
  const auto msgs = messages(cpp.errors());
  // Both attempts fail and the summary follows, giving three messages.
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[2], "cc doesn't support C99");
}

TEST(FindJsCpp, OutputMustBeTheCommentAlone) {
  Scratch s;
  // Writes the text of $FAKE_OUT to the file after "-o".
  const std::string fake = s.tool("fake-js", R"(
while [ $# -gt 0 ]; do [ "$1" = -o ] && out="$2"; shift; done
[ -n "$NO_OUTPUT" ] || printf "$FAKE_OUT" > "$out")");
  const Cc cc{Program{fake, {}}};
  // The script's printf turns each \n pair into a newline. Blank space around the comment is
  // ignored, so the first row passes. The second still holds directives, and the third lacks the
  // space inside the comment, so both are refused.
  struct Case {
    const char* out;
    bool ok;
  } cases[] = {{"\\n\\n  // 1  \\n\\n", true}, {"#ifdef DEF_TEST\\n// 1\\n#endif\\n", false}, {"//1", false}};
  for (const Case& c : cases) {
    ScopedEnvVar out("FAKE_OUT", c.out);
    M m(Env{});
    // -CC is already among the user's flags and isn't added again; the other defaults follow after
    // -x.
    const auto js = findJsCpp(m, ProgOpt{std::nullopt, Flags{"-CC", "-x"}}, cc);
    EXPECT_EQ(js.ok(), c.ok) << c.out;
    if (js) EXPECT_EQ(js->jsCppProgram, (Program{fake, {"-CC", "-x", "-E", "-Wno-unicode", "-nostdinc"}}));
    else EXPECT_EQ(js.errors().back().errorMessage, "JavaScript C Preprocessor didn't provide correct output");
  }
  // The script now exits with 0 without writing a file, which must be reported differently from
  // wrong text.
  ScopedEnvVar none("NO_OUTPUT", "1");
  M m(Env{});
  const auto js = findJsCpp(m, emptyProgOpt, cc);
  ASSERT_FALSE(js);
  // Only the start is compared, because the rest of the path depends on the temporary directory's
  // name.
  EXPECT_TRUE(js.errors().back().errorMessage.starts_with(
      "JavaScript C Preprocessor didn't create the output file: " + s.tmp() + "/tmp"));
}

}  // namespace
}  // namespace quiven
