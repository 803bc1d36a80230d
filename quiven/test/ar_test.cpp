// The archiver probe against the real archivers and fake ones.
#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "probe_log.hpp"
#include "quiven/ar.hpp"

namespace quiven {
namespace {

using namespace testing_support;

// The vendor "apple" must change nothing once the archiver is seen to be GNU, so both rounds
// expect the same result. The test needs a GNU ar at /usr/bin/ar.
TEST(FindAr, GnuArTakesQAndNeedsNoRanlib) {
  Scratch s;
  for (const std::optional<std::string>& vendor : {std::optional<std::string>(), std::optional<std::string>("apple")}) {
    M m(Env{.verbosity = 1});
    testing::internal::CaptureStderr();
    const auto ar = findAr(m, vendor, emptyProgOpt);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ar) << log;
    EXPECT_EQ(ar->arMkArchive, (Program{"/usr/bin/ar", {"q"}}));
    EXPECT_TRUE(ar->arIsGnu);
    EXPECT_TRUE(ar->arSupportsAtFile);
    EXPECT_FALSE(ar->arNeedsRanlib);
    EXPECT_EQ(linesStarting(log, "checking that ar works").size(), 1u) << "no other mode is tried";
    EXPECT_TRUE(has(log, "found for 'ar': " + show(*ar) + "\n")) << log;
    EXPECT_TRUE(has(log, "  found for how to make archives: " + show(ar->arMkArchive) + "\n")) << log;
  }
  // Checked after both rounds, so a probe directory left behind by either would show.
  EXPECT_EQ(s.tmpEntries(), 0u);
}

// Names an llvm-ar without flags and needs one at /usr/bin/llvm-ar.
TEST(FindAr, LlvmArTakesTheOtherBranch) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto ar = findAr(m, std::nullopt, ProgOpt{"llvm-ar", std::nullopt});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ar) << log;
  EXPECT_FALSE(ar->arIsGnu);
  EXPECT_EQ(ar->arMkArchive.prgPath, "/usr/bin/llvm-ar");
  ASSERT_EQ(ar->arMkArchive.prgFlags.size(), 1u);
  const std::string mode = ar->arMkArchive.prgFlags[0];
  // Which mode wins depends on what the installed llvm-ar accepts, so any of the five will do.
  EXPECT_TRUE(mode == "qclsZ" || mode == "qcls" || mode == "qcs" || mode == "qcl" || mode == "qc") << mode;
  // The s in a mode writes the index, so ranlib is needed exactly when it is missing: "qcs" gives
  // false, "qc" gives true.
  EXPECT_EQ(ar->arNeedsRanlib, mode.find('s') == std::string::npos);
  EXPECT_TRUE(ar->arSupportsAtFile);
  EXPECT_TRUE(ar->arSupportsDashL);
}

// An archiver that creates an archive with "qc" only, and lists members as
// the file $0.members records them.
constexpr const char* qcOnlyAr = R"(
case "$1" in
  --version) echo "Fake archiver 1.0" ;;
  qc) shift; a="$1"; shift; for f in "$@"; do basename "$f" >> "$a"; done ;;
  t) cat "$2" ;;
  *) echo "bad mode $1" >&2; exit 1 ;;
esac)";

// The fake archive is a plain text file of member names: qc appends them and t prints them back.
// Every other mode exits with 1, so the search has to go through all the modes to the last.
TEST(FindAr, QcOnlyArchiverRunsFourFailingChecksFirst) {
  Scratch s;
  s.tool("fake-ar", qcOnlyAr);
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto ar = findAr(m, std::nullopt, ProgOpt{"fake-ar", std::vector<std::string>{}});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ar) << log;
  EXPECT_EQ(ar->arMkArchive.prgFlags, std::vector<std::string>{"qc"});
  EXPECT_TRUE(ar->arNeedsRanlib);
  EXPECT_FALSE(ar->arIsGnu);
  EXPECT_FALSE(ar->arSupportsAtFile) << "the @ argument is taken as a member name";
  EXPECT_FALSE(ar->arSupportsDashL);
  // Four modes fail and the fifth, qc, works, which makes five checks.
  EXPECT_EQ(linesStarting(log, "checking that ar works").size(), 5u);
  // The fifth failure comes after the mode is settled, from the trial of qcL that decides
  // arSupportsDashL.
  EXPECT_EQ(linesStarting(log, "Command failed: ").size(), 5u) << "four modes and qcL";
  EXPECT_EQ(s.tmpEntries(), 0u);
}

TEST(FindAr, NoModeWorksGivesEveryErrorThenTheSummary) {
  Scratch s;
  // This tool fails on --version as well, yet that adds no message: the six below are five modes
  // and the summary.
  s.tool("fake-ar", "exit 1");
  M m(Env{});
  const auto ar = findAr(m, std::nullopt, ProgOpt{"fake-ar", std::nullopt});
  ASSERT_FALSE(ar);
  const auto msgs = messages(ar.errors());
  ASSERT_EQ(msgs.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(msgs[i].starts_with("Command failed: ")) << msgs[i];
  EXPECT_EQ(msgs[5], "Failed to figure out how to make archives");
  // The contexts run from the innermost check outwards.
  EXPECT_EQ(ar.errors()[5].errorLogContexts,
            (std::vector<std::string>{"checking for how to make archives", "checking for 'ar'"}));
}

// The user's flag must reach the version query, the listing and the qcL trial, while arMkArchive
// carries the mode alone.
TEST(FindAr, UserFlagsGoToEveryRunButNotTheMode) {
  Scratch s;
  const std::string log = s.root() + "/calls";
  // Records the arguments as received, drops the flag that the real ar would not know, then
  // becomes that ar. A logged "--plugin-free --version" so reaches ar as --version, and the GNU
  // answer leads to mode q.
  s.tool("fake-ar", "echo \"$@\" >> " + log + "\n[ \"$1\" = --plugin-free ] && shift\nexec /usr/bin/ar \"$@\"");
  M m(Env{});
  const auto ar = findAr(m, std::nullopt, ProgOpt{"fake-ar", std::vector<std::string>{"--plugin-free"}});
  ASSERT_TRUE(ar);
  EXPECT_EQ(ar->arMkArchive.prgFlags, std::vector<std::string>{"q"});
  const std::string calls = readFile(log);
  EXPECT_TRUE(has(calls, "--plugin-free --version"));
  EXPECT_TRUE(has(calls, "--plugin-free t "));
  EXPECT_TRUE(has(calls, "--plugin-free qcL "));
}

TEST(FindAr, AtFileWorksUnderATemporaryDirectoryWithBlanksAndQuotes) {
  Scratch s;
  const std::string odd = s.tmp() + "/with space 'and\" quotes";
  ::mkdir(odd.c_str(), 0700);
  // Set before findAr runs, because the temporary directory is made under whatever TMPDIR holds at
  // that moment.
  ScopedEnvVar tmp("TMPDIR", odd);
  M m(Env{});
  const auto ar = findAr(m, std::nullopt, emptyProgOpt);
  ASSERT_TRUE(ar);
  EXPECT_TRUE(ar->arSupportsAtFile);
}

}  // namespace
}  // namespace quiven
