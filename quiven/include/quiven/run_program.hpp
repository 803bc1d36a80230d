#pragma once
// Finding tools on the search path and running them.  Every run is a raw
// command (no shell): the program's path, its flags, then the call's
// arguments, with empty standard input; outputs are collected whole.
//
//   QUIVEN_TRY(Program gcc, findProgram(m, "C compiler", opt, {"gcc", "clang", "cc"}));
//   QUIVEN_DO(callProgram(m, gcc, {"-c", "-o", obj, src}));
//   auto [code, out, err] = readProgram(m, gcc, {"--version"});
//
// | call                    | non-zero exit                          |
// |-------------------------|----------------------------------------|
// | readProgram, runProgram | returned as the exit code              |
// | readProgramStdout       | ignored                                |
// | callProgram, compile    | failure "Command failed: ...\nExited with code N\n" |
//
// A killed program's exit code is minus the signal number.  A program that
// cannot be started raises IoError, which is never a probe failure.
#include <string>
#include <string_view>
#include <vector>

#include "platform/arch_os.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/program.hpp"
#include "quiven/utils.hpp"

namespace quiven {

// The override's fields where present, the defaults elsewhere.
QUIVEN_API Program programFromOpt(const ProgOpt& opt, std::string defaultPath,
                                  std::vector<std::string> defaultFlags);

// p with flag appended, unless an equal flag is already there.
QUIVEN_API Program addFlagIfNew(const std::string& flag, const Program& p);

// The debug line "Execute: <path> <flags...> <args...>".
QUIVEN_API void logExecute(const M& m, const Program& p, const std::vector<std::string>& args);

struct ProgramOutput {
  ExitCode exitCode = 0;
  std::string out;
  std::string err;

  friend bool operator==(const ProgramOutput&, const ProgramOutput&) = default;
};

QUIVEN_API ProgramOutput readProgram(const M& m, const Program& p, const std::vector<std::string>& args);
QUIVEN_API std::string readProgramStdout(const M& m, const Program& p, const std::vector<std::string>& args);
QUIVEN_API ExitCode runProgram(const M& m, const Program& p, const std::vector<std::string>& args);
// Fails (through throwE) when the program exits with a failure status.
QUIVEN_API Result<Unit> callProgram(const M& m, const Program& p, const std::vector<std::string>& args);

// Writes text to out <.> ext, runs program with extraArgs, "-o", out and the
// source, and fails with "compiler produced no output" when out is missing.
QUIVEN_API Result<Unit> compileWith(const M& m, std::string_view ext, const std::vector<std::string>& extraArgs,
                                    const Program& program, const std::string& out, std::string_view text);

template <class Tool>
Result<Unit> compile(const M& m, std::string_view ext, const std::vector<std::string>& extraArgs,
                     const Lens<Tool, Program>& lens, const Tool& tool, const std::string& out,
                     std::string_view text) {
  return compileWith(m, ext, extraArgs, lens.view(tool), out, text);
}

// The tool with "--target=<triple>" as its first flag when check accepts the
// tool with "-Werror", "--target=<triple>" and its own flags; else the tool
// unchanged.  Nothing runs for JavaScript, or when a flag already begins with
// "--target=".  Never fails: the check's errors are dropped.
template <class Tool, class Check>
Tool supportsTarget(M& m, const platform::ArchOS& archOs, const Lens<Tool, Program>& lens, Check&& check,
                    const std::string& triple, const Tool& tool) {
  if (archOs.archOS_arch.kind == platform::ArchKind::ArchJavaScript) return tool;
  const Program p = lens.view(tool);
  for (const auto& f : p.prgFlags)
    if (f.starts_with("--target=")) return tool;
  Program withTarget = p;
  withTarget.prgFlags.insert(withTarget.prgFlags.begin(), "--target=" + triple);
  Program strict = withTarget;
  strict.prgFlags.insert(strict.prgFlags.begin(), "-Werror");
  if (std::invoke(std::forward<Check>(check), m, lens.set(strict, tool))) return lens.set(withTarget, tool);
  return tool;
}

// The first candidate found on the search path (prefixed names first when the
// Env has a target prefix), or the user's program; one error per name not
// found and a summary error last.
QUIVEN_API Result<Program> findProgram(M& m, const std::string& description, const ProgOpt& opt,
                                       const std::vector<std::string>& candidates);

}  // namespace quiven
