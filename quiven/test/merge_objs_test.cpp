// The object merger probe with the real linkers and fakes.
#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "probe_log.hpp"
#include "quiven/merge_objs.hpp"

namespace quiven {
namespace {

using namespace testing_support;
using Flags = std::vector<std::string>;

const Cc gcc{Program{"/usr/bin/gcc", {}}};
const CcLink link{Program{"/usr/bin/gcc", {}}, true, false, false, false, true};
const Nm nm{Program{"/usr/bin/nm", {}}};

// With no user option gold is picked ahead of the other linkers, and the probe adds -r to make it
// merge objects.
TEST(FindMergeObjs, GoldIsTestedAndTakesResponseFiles) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto mo = findMergeObjs(m, emptyProgOpt, gcc, link, nm);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mo) << log;
  EXPECT_EQ(mo->mergeObjsProgram, (Program{"/usr/bin/ld.gold", {"-r"}}));
  EXPECT_TRUE(mo->mergeObjsSupportsResponseFiles);
  // Gold logs this heading twice, while ld.bfd in the next test logs it once. The extra line comes
  // from the part that is run for gold alone.
  EXPECT_EQ(linesStarting(log, "checking for ld.gold object merging bug (binutils #22266)").size(), 2u);
  EXPECT_TRUE(has(log, "\n  found for ld.gold object merging bug (binutils #22266): ()\n"));
  EXPECT_TRUE(has(log, "\nfound for linker for merging objects: " + show(*mo) + "\n"));
  EXPECT_EQ(s.tmpEntries(), 0u);
}

// The probe appends its own -r without looking for one already there, so the user's -r stays in
// front and the flag appears twice.
TEST(FindMergeObjs, BfdSkipsTheGoldTestAndUserFlagsStayFirst) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto mo = findMergeObjs(m, ProgOpt{"ld.bfd", Flags{"-r"}}, gcc, link, nm);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mo) << log;
  EXPECT_EQ(mo->mergeObjsProgram, (Program{"/usr/bin/ld.bfd", {"-r", "-r"}}));
  EXPECT_EQ(linesStarting(log, "checking for ld.gold object merging bug (binutils #22266)").size(), 1u);
  EXPECT_TRUE(mo->mergeObjsSupportsResponseFiles);
}

// The objects are created below TMPDIR, so their paths in the response file hold a blank and both
// kinds of quotes. Written without quoting, a path would be split at the blank, the linker would
// not find its inputs and the answer would be false.
TEST(FindMergeObjs, ResponseFileWithBlanksAndQuotesInTheDirectory) {
  Scratch s;
  const std::string odd = s.tmp() + "/a b'c\"d";
  ::mkdir(odd.c_str(), 0700);
  // Replaces the TMPDIR that Scratch set, and must do so before the probe creates its files.
  ScopedEnvVar tmp("TMPDIR", odd);
  M m(Env{});
  const auto mo = findMergeObjs(m, ProgOpt{"ld.bfd", std::nullopt}, gcc, link, nm);
  ASSERT_TRUE(mo);
  EXPECT_TRUE(mo->mergeObjsSupportsResponseFiles);
}

// "ld" that says it is gold and refuses "@" arguments; merges with ld.bfd.
constexpr const char* fakeGold = R"(
[ "$2" = --version ] && { echo "GNU gold (fake) 1.16"; exit 0; }
case "$2" in @*) echo "cannot open $2" >&2; exit 1 ;; esac
exec /usr/bin/ld.bfd "$@")";

// The probe passes -r first, so the fake looks for --version or an @ argument in $2. It claims to
// be gold, but since the target's programs cannot be run here the bug test is assumed to pass.
TEST(FindMergeObjs, CrossCompilingGoldAndNoResponseFiles) {
  Scratch s;
  s.tool("ld.gold", fakeGold);
  M m(Env{.verbosity = 1, .canLocallyExecute = false});
  testing::internal::CaptureStderr();
  const auto mo = findMergeObjs(m, emptyProgOpt, gcc, link, nm);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mo) << log;
  EXPECT_EQ(mo->mergeObjsProgram.prgPath, s.bin() + "/ld.gold");
  // The refused @ argument turns into false; it does not fail the probe, as the merger is still
  // usable with plain arguments.
  EXPECT_FALSE(mo->mergeObjsSupportsResponseFiles);
  EXPECT_TRUE(has(log, "    Cross-compiling, assuming linker is unaffected\n")) << log;
  EXPECT_FALSE(has(log, "found whether the merge objects tool supports response files"));
}

TEST(FindMergeObjs, MissingSymbolsFailTheProbe) {
  Scratch s;
  // Creates an empty output file and exits with 0, since the last command of the loop is a
  // successful shift. The merge step therefore looks fine, and the failure comes from looking for
  // the symbols in the result.
  s.tool("ld.gold", "while [ $# -gt 0 ]; do [ \"$1\" = -o ] && : > \"$2\"; shift; done");
  M m(Env{});
  const auto mo = findMergeObjs(m, emptyProgOpt, gcc, link, nm);
  ASSERT_FALSE(mo);
  EXPECT_EQ(mo.errors().back().errorMessage, "merged objects is missing symbols");
}

}  // namespace
}  // namespace quiven
