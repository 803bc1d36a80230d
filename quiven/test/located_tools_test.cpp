// nm, ranlib and readelf: located, never tested.
#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "probe_log.hpp"
#include "quiven/nm.hpp"
#include "quiven/ranlib.hpp"
#include "quiven/readelf.hpp"

namespace quiven {
namespace {

using namespace testing_support;

// Scratch leaves /usr/bin on PATH behind its empty bin directory, so these are the installed
// tools, and the test needs all three of them there.
TEST(ToolFinders, RealToolsWithTheirFoundLines) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto nm = findNm(m, emptyProgOpt);
  const auto ranlib = findRanlib(m, emptyProgOpt);
  // Flags without a path still use the default tool name; the flags are carried over into the
  // program that was found.
  const auto readelf = findReadelf(m, ProgOpt{std::nullopt, std::vector<std::string>{"-W"}});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(nm && ranlib && readelf) << log;
  EXPECT_EQ(nm->nmProgram, (Program{"/usr/bin/nm", {}}));
  EXPECT_EQ(ranlib->ranlibProgram, (Program{"/usr/bin/ranlib", {}}));
  EXPECT_EQ(readelf->readelfProgram, (Program{"/usr/bin/readelf", {"-W"}}));
  EXPECT_TRUE(has(log, "checking for 'nm'...\n"));
  // The two blanks after "prgPath =" belong to the way a Program is shown.
  EXPECT_TRUE(has(log, "\nfound for 'nm': Nm {nmProgram = Program { prgPath =  \"/usr/bin/nm\" , prgFlags = [] }}\n"));
  EXPECT_TRUE(has(log, "\nfound for 'readelf': Readelf {readelfProgram = "));
}

TEST(ToolFinders, LlvmNmByName) {
  Scratch s;
  M m(Env{});
  const auto nm = findNm(m, ProgOpt{"llvm-nm", std::nullopt});
  ASSERT_TRUE(nm);
  EXPECT_EQ(nm->nmProgram, (Program{"/usr/bin/llvm-nm", {}}));
}

// PATH is the scratch bin directory alone, so adding scripts one at a time shows the order of the
// candidates. llvm-nm is taken while it is alone and loses to nm once that exists.
TEST(ToolFinders, CandidateOrderAndPrefix) {
  Scratch s;
  ScopedEnvVar path("PATH", s.bin());
  const std::string llvmNm = s.tool("llvm-nm", "true");
  {
    M m(Env{});
    const auto nm = findNm(m, emptyProgOpt);
    ASSERT_TRUE(nm);
    EXPECT_EQ(nm->nmProgram.prgPath, llvmNm);
  }
  const std::string plainNm = s.tool("nm", "true");
  const std::string prefixed = s.tool("aarch64-linux-gnu-llvm-nm", "true");
  {
    M m(Env{});
    EXPECT_EQ(findNm(m, emptyProgOpt)->nmProgram.prgPath, plainNm);
    // With a target prefix both names are tried with it in front. No prefixed nm exists, so the
    // prefixed llvm-nm is found, and the plain nm that is also on PATH must not be used instead.
    M cross(Env{.targetPrefix = "aarch64-linux-gnu-"});
    EXPECT_EQ(findNm(cross, emptyProgOpt)->nmProgram.prgPath, prefixed);
  }
}

TEST(ToolFinders, MissingReadelfAndMissingUserPathFail) {
  Scratch s;
  ScopedEnvVar path("PATH", s.bin());
  s.tool("nm", "true");
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto readelf = findReadelf(m, emptyProgOpt);
  // A usable nm is on PATH, so falling back to the default name would wrongly succeed.
  const auto nm = findNm(m, ProgOpt{"my-nm", std::nullopt});
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(readelf);
  // The context carries the heading of the check without the dots that the log adds.
  EXPECT_EQ(readelf.errors().back().errorLogContexts, std::vector<std::string>{"checking for 'readelf'"});
  EXPECT_FALSE(has(log, "found for 'readelf'"));
  EXPECT_FALSE(nm) << "the user's program is looked up alone";
}

}  // namespace
}  // namespace quiven
