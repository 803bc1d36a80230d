/*
 * Runs small shell scripts through runProcess and looks up names with findExecutable. The scripts
 * sit in a Scratch bin directory that comes first on PATH, so a bare name is enough to start them.
 * A program that starts yields its exit code and both outputs, even when it fails or dies from a
 * signal; one that cannot be started throws IoError.
 */
#include "process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "fake_tools.hpp"

namespace quiven::detail {
namespace {

using testing_support::Scratch;

TEST(Process, OutputsAndExitCode) {
  Scratch s;
  // The shell's printf repeats its format for each argument, so every argument shows up between
  // "out:" and "|". The empty one must survive, and $HOME and * must arrive unexpanded, as they
  // would not if a shell read the command line.
  s.tool("t", "printf 'out:%s|' \"$@\"; printf err >&2; exit 3");
  const auto r = runProcess("t", {"a b", "", "$HOME", "*"});
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, "out:a b|out:|out:$HOME|out:*|");
  EXPECT_EQ(r.err, "err");
}

TEST(Process, StandardInputIsGivenOrEmpty) {
  Scratch s;
  s.tool("cat-in", "cat");
  // Without input the child must see end of file at once; had it inherited the terminal, cat would
  // wait.
  EXPECT_EQ(runProcess("cat-in", {}).out, "");
  EXPECT_EQ(runProcess("cat-in", {}, "line\n").out, "line\n");
}

TEST(Process, LargeOutputsOnBothStreamsDoNotDeadlock) {
  Scratch s;
  // Each block is far larger than a pipe holds. Reading one stream to its end before the other
  // would leave the child blocked on the second and the parent on the first.
  s.tool("big", "head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2; head -c 1048576 /dev/zero");
  const auto r = runProcess("big", {});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.size(), 2u * 1048576);
  EXPECT_EQ(r.err.size(), 1048576u);

  // A large input that the child echoes back while we are still writing.
  s.tool("echo-in", "cat; cat >&2 </dev/null");
  const std::string input(3 * 1048576, 'x');
  EXPECT_EQ(runProcess("echo-in", {}, input).out, input);
}

TEST(Process, InputIgnoredByTheChildIsNoError) {
  Scratch s;
  s.tool("quick", "exit 0");
  // The child may exit before the input is written. The broken pipe that follows must neither kill
  // the test process nor become an error.
  const std::string input(4 * 1048576, 'y');
  EXPECT_EQ(runProcess("quick", {}, input).exitCode, 0);
}

TEST(Process, SignalGivesNegativeCode) {
  Scratch s;
  s.tool("segv", "kill -SEGV $$");
  // The script signals itself, and the signal number comes back negated, so it cannot be confused
  // with an exit code.
  EXPECT_EQ(runProcess("segv", {}).exitCode, -SIGSEGV);
}

TEST(Process, UnstartableProgramsRaise) {
  Scratch s;
  s.tool("badinterp", "");
  writeFile(s.bin() + "/badinterp", "#!/nonexistent/interpreter\n");
  writeFile(s.bin() + "/noshebang", "echo run by a shell\n");
  ::chmod((s.bin() + "/noshebang").c_str(), 0755);
  writeFile(s.bin() + "/notexec", "#!/bin/sh\n");
  // The cases are a missing interpreter, an executable text without a #! line, a file without the
  // executable bit, and two names that do not exist. The second would run if the start fell back
  // to a shell, as execvp does.
  for (const std::string prog : {"badinterp", "noshebang", "notexec", "no-such-tool", "/no/such/path"}) {
    EXPECT_THROW(runProcess(prog, {}), IoError) << prog;
  }
}

TEST(Process, DescriptorsDoNotLeakIntoChildren) {
  Scratch s;
  s.tool("fds", "ls /proc/self/fd");
  const auto r = runProcess("fds", {});
  // 0, 1, 2 and the descriptor ls opens for the listing itself.
  std::size_t lines = 0;
  for (char c : r.out) lines += c == '\n';
  // A descriptor inherited from the test process would add a line to the listing.
  EXPECT_LE(lines, 4u) << r.out;
}

TEST(FindExecutable, SearchPathAndNamesWithSlash) {
  Scratch s;
  const std::string t = s.tool("mytool", "exit 0");
  writeFile(s.bin() + "/plainfile", "x");
  std::filesystem::create_directory(s.bin() + "/adir");
  // A bare name is resolved along PATH to its full path, while a name with a slash is checked
  // where it is and returned unchanged. Plain files without the executable bit and directories do
  // not count, although a directory has execute bits too.
  EXPECT_EQ(findExecutable("mytool"), t);
  EXPECT_EQ(findExecutable(t), t);
  EXPECT_EQ(findExecutable("plainfile"), std::nullopt);
  EXPECT_EQ(findExecutable("adir"), std::nullopt);
  EXPECT_EQ(findExecutable("no-such-tool-anywhere"), std::nullopt);
  EXPECT_EQ(findExecutable(""), std::nullopt);
  EXPECT_EQ(findExecutable("sh").value_or("").back(), 'h');
}

}  // namespace
}  // namespace quiven::detail
