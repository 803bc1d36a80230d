#pragma once
// Runs one program as a raw command (never through a shell): the arguments
// go to the program exactly as given, standard input comes from `input`, and
// standard output and standard error are collected whole.
//
//   auto r = runProcess("/usr/bin/cc", {"--version"});
//   r.exitCode   // 0 on success, the exit code, or minus the signal number
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiven::detail {

struct ProcessOutput {
  int exitCode = 0;
  std::string out;
  std::string err;
};

// A program name without "/" is looked up on PATH.  A program that cannot be
// started (missing, not executable, no interpreter) raises IoError.
ProcessOutput runProcess(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input = {});

// The full path of an executable: a name holding "/" is tested as it stands,
// any other name is looked up in the directories of PATH (an empty entry is
// the working directory).  Only regular files that may be executed count.
std::optional<std::string> findExecutable(const std::string& name);

}  // namespace quiven::detail
