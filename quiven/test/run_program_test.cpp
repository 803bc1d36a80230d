/*
 * Checks how programs are described, run and looked up, using small shell scripts that stand in
 * for real tools. The first test builds Program records; later ones run scripts through
 * readProgram, runProgram, callProgram and compileWith, and the last group searches for tools with
 * findProgram. Verbosity, log contexts and the target prefix reach the code through the Env given
 * to M, so log text is checked by capturing standard error around a call. A tool's failure comes
 * back as a Result with Errors, while a tool that cannot be started throws IoError.
 */
#include "quiven/run_program.hpp"

#include <gtest/gtest.h>

#include <csignal>

#include "fake_tools.hpp"
#include "probe_log.hpp"

namespace quiven {
namespace {

using testing_support::Scratch;

using testing_support::messages;

TEST(ProgramRecord, FromOptAndAddFlag) {
  // An option's path and flags override the defaults separately, and a flag list that is given
  // replaces the default list whole instead of adding to it.
  EXPECT_EQ(programFromOpt(emptyProgOpt, "cc", {"-a"}), (Program{"cc", {"-a"}}));
  EXPECT_EQ(programFromOpt(ProgOpt{.poFlags = std::vector<std::string>{"-u"}}, "cc", {"-a"}),
            (Program{"cc", {"-u"}}));
  // A list that is present but empty still counts as given, so the default -a is dropped.
  EXPECT_EQ(programFromOpt(ProgOpt{"x", std::vector<std::string>{}}, "cc", {"-a"}), (Program{"x", {}}));
  const Program p{"cc", {"-a"}};
  // A flag already there leaves the program unchanged; a new one goes at the end. The comparison
  // is case-sensitive, so -A is added beside -a.
  EXPECT_EQ(addFlagIfNew("-a", p), p);
  EXPECT_EQ(addFlagIfNew("-b", p), (Program{"cc", {"-a", "-b"}}));
  EXPECT_EQ(addFlagIfNew("-A", p), (Program{"cc", {"-a", "-A"}}));
}

TEST(RunProgram, ReadCallAndTheFailureMessage) {
  Scratch s;
  // The exit status comes from CODE, or 0 while it is unset, so one script serves both the success
  // and the failure checks.
  const std::string t = s.tool("t", "echo \"$@\"; echo e >&2; exit ${CODE:-0}");
  M m(Env{.verbosity = 2});
  const Program p{t, {"-f"}};

  testing::internal::CaptureStderr();
  const auto r = readProgram(m, p, {"x"});
  // The tool's own "e" is missing from the log even at verbosity 2, because the tool succeeded; it
  // is handed back in the ProgramOutput instead.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Execute: " + t + " -f x\n");
  EXPECT_EQ(r, (ProgramOutput{0, "-f x\n", "e\n"}));
  EXPECT_EQ(readProgramStdout(m, p, {}), "-f\n");

  testing_support::ScopedEnvVar code("CODE", "1");
  // runProgram returns the status as a plain value, and readProgramStdout returns the output in
  // spite of status 1. Of the calls here, callProgram is the one that turns the status into an
  // Error.
  EXPECT_EQ(runProgram(M(Env{}), p, {}), 1);
  EXPECT_EQ(readProgramStdout(M(Env{}), p, {"y"}), "-f y\n");
  M quiet(Env{.logContexts = {"ctx"}});
  const auto c = callProgram(quiet, p, {"a", "b"});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.errors(), (Errors{{"Command failed: " + t + " -f a b\nExited with code 1\n", {"ctx"}}}));
}

// A failing tool's standard error shows at verbosity 2 only, after the
// failure line, and never enters the Error.
TEST(RunProgram, FailingToolsStandardErrorIsLoggedAtDebugLevel) {
  Scratch s;
  // The doubled backslashes reach the shell as \n, which printf expands, so the tool writes two
  // lines on standard error.
  const std::string t = s.tool("t", "echo out; printf 'test.c:3:2: error: #error \"no ARM\"\\n  3 | #error\\n' >&2; exit 2");
  const std::string failure = "Command failed: " + t + "\nExited with code 2\n";
  struct Case {
    std::int64_t verbosity;
    std::string log;
  } cases[] = {
      {0, ""},
      {1, "  " + failure + "\n"},
      {2, "  Execute: " + t + "\n  " + failure + "\n    test.c:3:2: error: #error \"no ARM\"\n      3 | #error\n"},
  };
  for (const auto& c : cases) {
    M m(Env{.verbosity = c.verbosity, .logContexts = {"ctx"}});
    testing::internal::CaptureStderr();
    const auto r = callProgram(m, Program{t, {}}, {});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.verbosity;
    ASSERT_FALSE(r);
    EXPECT_EQ(r.errors(), (Errors{{failure, {"ctx"}}}));
  }
  // A tool that fails silently adds no line.
  const std::string quiet = s.tool("q", "exit 1");
  M m(Env{.verbosity = 2});
  testing::internal::CaptureStderr();
  (void)callProgram(m, Program{quiet, {}}, {});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Execute: " + quiet + "\nCommand failed: " + quiet +
                                                        "\nExited with code 1\n\n");
}

TEST(RunProgram, KilledProgramHasANegativeCode) {
  Scratch s;
  // $$ is the shell's own process id, so the script dies of SIGSEGV, signal 11, and is reported as
  // -11.
  const std::string t = s.tool("segv", "kill -SEGV $$");
  const auto c = callProgram(M(Env{}), Program{t, {}}, {});
  ASSERT_FALSE(c);
  EXPECT_EQ(c.errors().front().errorMessage, "Command failed: " + t + "\nExited with code -11\n");
}

TEST(RunProgram, UnstartableProgramRaisesInsteadOfFailing) {
  M m(Env{});
  EXPECT_THROW((void)callProgram(m, Program{"/no/such/compiler", {}}, {}), IoError);
}

TEST(Compile, SourceNameArgumentOrderAndMissingOutput) {
  Scratch s;
  // Records its arguments and writes the -o file unless NO_OUTPUT is set.
  const std::string cc = s.tool("fakecc",
                                "echo \"$@\" > \"$ARGS_FILE\"\n"
                                "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
                                "[ -z \"$NO_OUTPUT\" ] && : > \"$out\"; exit 0");
  const std::string argsFile = s.root() + "/args";
  testing_support::ScopedEnvVar af("ARGS_FILE", argsFile);
  M m(Env{});
  const std::string out = s.root() + "/test.o";
  ASSERT_TRUE(compileWith(m, "c", {"-c"}, Program{cc, {"-O1"}}, out, "int x;"));
  // The program's own flags come before those passed in, then -o. The source name is the output
  // name plus the language, here test.o.c.
  EXPECT_EQ(readFile(argsFile), "-O1 -c -o " + out + " " + out + ".c\n");
  EXPECT_EQ(readFile(out + ".c"), "int x;");

  // Without this the first compile's object would still be there when the fake compiler writes
  // none.
  std::filesystem::remove(out);
  testing_support::ScopedEnvVar no("NO_OUTPUT", "1");
  const auto r = compileWith(m, "c", {"-c"}, Program{cc, {}}, out, "int x;");
  ASSERT_FALSE(r);
  EXPECT_EQ(messages(r.errors()), (std::vector<std::string>{"compiler produced no output"}));
}

TEST(FindProgram, CandidatesInOrderWithTargetPrefix) {
  Scratch s;
  const std::string found = s.tool("pre-b", "exit 0");
  s.tool("b", "exit 0");
  M m(Env{.verbosity = 1, .targetPrefix = "pre-"});
  testing::internal::CaptureStderr();
  const auto r = findProgram(m, "thing", emptyProgOpt, {"a", "b"});
  // pre-a is missed and logged, then pre-b is found and the search stops, before the unprefixed b
  // is reached.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pre-a not found in search path\n");
  EXPECT_EQ(r, Result<Program>(Program{found, {}}));
}

TEST(FindProgram, AllMissingGivesOneErrorPerNameThenTheSummary) {
  Scratch s;
  M m(Env{.targetPrefix = "p-", .logContexts = {"c"}});
  const auto r = findProgram(m, "C compiler", emptyProgOpt, {"x1", "x2", "x3"});
  ASSERT_FALSE(r);
  // The prefixed names are tried before the bare ones: three candidates give six errors, and the
  // summary makes seven.
  EXPECT_EQ(messages(r.errors()),
            (std::vector<std::string>{
                "p-x1 not found in search path", "p-x2 not found in search path", "p-x3 not found in search path",
                "x1 not found in search path", "x2 not found in search path", "x3 not found in search path",
                "Failed to find C compiler.\nLooked for one of [\"p-x1\",\"p-x2\",\"p-x3\",\"x1\",\"x2\",\"x3\"] in "
                "the system search path.\n"}));
  for (const auto& e : r.errors()) EXPECT_EQ(e.errorLogContexts, std::vector<std::string>{"c"});

  // With no candidates the prefix adds nothing, so the summary stands alone.
  const auto none = findProgram(m, "nothing", emptyProgOpt, {});
  ASSERT_FALSE(none);
  EXPECT_EQ(messages(none.errors()),
            (std::vector<std::string>{"Failed to find nothing.\nLooked for one of [] in the system search path.\n"}));
}

TEST(FindProgram, UserPathIgnoresCandidatesAndPrefix) {
  Scratch s;
  const std::string mine = s.tool("mine", "exit 0");
  // This tool would match candidate a under the prefix, which shows that a user's choice
  // suppresses the search, even when that choice is missing as in the last case.
  s.tool("p-a", "exit 0");
  M m(Env{.targetPrefix = "p-"});
  EXPECT_EQ(findProgram(m, "x", ProgOpt{"mine", std::vector<std::string>{"-u"}}, {"a"}),
            Result<Program>(Program{mine, {"-u"}}));
  EXPECT_EQ(findProgram(m, "x", ProgOpt{mine, std::nullopt}, {"a"}), Result<Program>(Program{mine, {}}));

  const auto r = findProgram(m, "C compiler", ProgOpt{"missing-cc", std::nullopt}, {"a"});
  ASSERT_FALSE(r);
  EXPECT_EQ(messages(r.errors()),
            (std::vector<std::string>{"missing-cc not found in search path",
                                      "Failed to find C compiler.\nLooked for user-specified program 'missing-cc' in "
                                      "the system search path.\n"}));
}

}  // namespace
}  // namespace quiven
