/*
 * Checks the search for a C++ compiler with the installed g++ and clang++, then with a missing
 * program and a script that does nothing. As in the C search, the --target= flag is optional: it
 * is kept if the driver accepts it and dropped otherwise, without failing the search.
 */
#include "quiven/cxx.hpp"

#include <gtest/gtest.h>

#include "fake_tools.hpp"
#include "probe_log.hpp"

namespace quiven {
namespace {

using testing_support::hostLinux;
using testing_support::linesStarting;
using testing_support::Scratch;

const std::string hostTriple = "x86_64-unknown-linux";

TEST(FindCxx, RealCompilers) {
  Scratch s;
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  const auto gxx = findCxx(m, hostLinux, hostTriple, emptyProgOpt);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(gxx) << log;
  // g++ refuses --target=, so the flag list stays empty.
  EXPECT_EQ(*gxx, (Cxx{Program{"/usr/bin/g++", {}}}));
  EXPECT_EQ(linesStarting(log, "checking "),
            (std::vector<std::string>{"checking for C++ compiler...", "  checking whether C++ supports --target..."}));
  // The target step reports the whole Cxx value, whether or not the flag was kept.
  EXPECT_NE(log.find("\n  found whether C++ supports --target: Cxx {"), std::string::npos);
  const std::string last = "found for C++ compiler: Cxx {cxxProgram = Program { prgPath =  \"/usr/bin/g++\" , prgFlags = [] }}\n";
  EXPECT_TRUE(log.ends_with(last)) << log;

  M quiet(Env{});
  const auto clangxx = findCxx(quiet, hostLinux, hostTriple, ProgOpt{"clang++", std::nullopt});
  ASSERT_TRUE(clangxx);
  EXPECT_EQ(clangxx->cxxProgram.prgFlags, std::vector<std::string>{"--target=" + hostTriple});
}

TEST(FindCxx, MissingUserDriverAndBrokenDriver) {
  Scratch s;
  M m(Env{});
  // g++ is still on the path, so this failure also shows that a named program has no fallback.
  const auto missing = findCxx(m, hostLinux, hostTriple, ProgOpt{"no-such-c++", std::nullopt});
  ASSERT_FALSE(missing);
  // One error for the name that wasn't found and one summary.
  EXPECT_EQ(missing.errors().size(), 2u);
  // Exits with 0 but writes no output file, which is what the error below reports.
  s.tool("g++", "exit 0");
  const auto broken = findCxx(m, hostLinux, hostTriple, emptyProgOpt);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.errors(), (Errors{{"compiler produced no output", {"checking for C++ compiler"}}}));
}

}  // namespace
}  // namespace quiven
