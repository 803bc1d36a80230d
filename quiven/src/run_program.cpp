/*
 * Turns options or a search for an executable into a Program, runs it, and hands back its output,
 * its exit code or a Result. The calls that start a program go through run, which logs the command
 * and puts the program's own flags ahead of the arguments. callProgram adds the judgement of the
 * exit code, and compileWith builds on that with a source file and a check for the output.
 * findProgram runs nothing: it only tests names, in order, through oneOf.
 */
#include "quiven/run_program.hpp"

#include <algorithm>

#include "paths.hpp"
#include "process.hpp"

namespace quiven {
namespace {

// For logs and messages only: nothing is quoted, so an argument holding a blank looks like two.
// The process itself is given the separate strings.
std::string commandLine(const Program& p, const std::vector<std::string>& args) {
  std::string line = p.prgPath;
  for (const auto& f : p.prgFlags) line += ' ' + f;
  for (const auto& a : args) line += ' ' + a;
  return line;
}

detail::ProcessOutput run(const M& m, const Program& p, const std::vector<std::string>& args) {
  // Logged before the start, so the command is on record even when runProcess raises IoError.
  logExecute(m, p, args);
  std::vector<std::string> all = p.prgFlags;
  // The program's flags come first: flags {"q"} with arguments {"x.a", "y.o"} run as q x.a y.o.
  // Tools that take their mode as the first word depend on this.
  all.insert(all.end(), args.begin(), args.end());
  return detail::runProcess(p.prgPath, all);
}

// Each line of text at debug level, two blanks further in than the failure.
void logToolOutput(const M& m, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    m.logDebug("  " + std::string(text.substr(0, end)));
    // The last piece has no line feed, and substr has already taken all of it. A text that does
    // end in one leaves the loop through the empty test instead, so no blank line is logged.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

// Path and flags fall back separately: an option with only a path still gets defaultFlags. A flag
// list that is present but empty counts as given and replaces the defaults.
Program programFromOpt(const ProgOpt& opt, std::string defaultPath, std::vector<std::string> defaultFlags) {
  return Program{opt.poPath ? *opt.poPath : std::move(defaultPath),
                 opt.poFlags ? *opt.poFlags : std::move(defaultFlags)};
}

Program addFlagIfNew(const std::string& flag, const Program& p) {
  // Whole flags are compared, so "-O2" does not stand in for "-O".
  if (std::find(p.prgFlags.begin(), p.prgFlags.end(), flag) != p.prgFlags.end()) return p;
  return appendVia(_prgFlags, flag, p);
}

void logExecute(const M& m, const Program& p, const std::vector<std::string>& args) {
  // The level is tested first so that the command line is not built when nobody will see it.
  if (m.env().verbosity >= 2) m.logDebug("Execute: " + commandLine(p, args));
}

// A nonzero exit code is handed on as data, not turned into a failure; callProgram does that.
ProgramOutput readProgram(const M& m, const Program& p, const std::vector<std::string>& args) {
  auto r = run(m, p, args);
  return ProgramOutput{r.exitCode, std::move(r.out), std::move(r.err)};
}

// Only standard output survives; a caller that must tell success from failure needs readProgram.
std::string readProgramStdout(const M& m, const Program& p, const std::vector<std::string>& args) {
  return std::move(run(m, p, args).out);
}

ExitCode runProgram(const M& m, const Program& p, const std::vector<std::string>& args) {
  return run(m, p, args).exitCode;
}

Result<Unit> callProgram(const M& m, const Program& p, const std::vector<std::string>& args) {
  const detail::ProcessOutput r = run(m, p, args);
  if (isSuccess(r.exitCode)) return Unit{};
  Failure failure =
      m.throwE("Command failed: " + commandLine(p, args) + "\nExited with code " + std::to_string(r.exitCode) + "\n");
  // The tool's own words (an #error text, a missing header) are what a user
  // needs to mend the failure; they stay out of the Error itself.
  if (m.env().verbosity >= 2) logToolOutput(m, r.err);
  return failure;
}

Result<Unit> compileWith(const M& m, std::string_view ext, const std::vector<std::string>& extraArgs,
                         const Program& program, const std::string& out, std::string_view text) {
  // The source lies beside the output, under its name plus ext, and is left there for whoever owns
  // the directory to remove.
  const std::string src = paths::addExtension(out, ext);
  writeFile(src, text);
  std::vector<std::string> args = extraArgs;
  args.insert(args.end(), {"-o", out, src});
  QUIVEN_DO(callProgram(m, program, args));
  // An exit code of 0 is not enough: a compiler may succeed without writing the file that later
  // steps rely on.
  if (!doesFileExist(out)) return m.throwE("compiler produced no output");
  return Unit{};
}

Result<Program> findProgram(M& m, const std::string& description, const ProgOpt& opt,
                            const std::vector<std::string>& candidates) {
  std::vector<std::string> flags = opt.poFlags ? *opt.poFlags : std::vector<std::string>{};
  auto findIt = [&](const std::string& name) -> Action<Program> {
    // The flags are held by reference, so these actions must run before findProgram returns; the
    // name is copied into each.
    return [&flags, name](M& m) -> Result<Program> {
      if (auto path = detail::findExecutable(name)) return Program{*path, flags};
      return m.throwE(name + " not found in search path");
    };
  };
  const std::string failed = "Failed to find " + description + ".\n";
  // A path given by the user is the sole candidate: neither the target prefix nor the default
  // names are tried.
  if (opt.poPath) {
    return oneOf(m, failed + "Looked for user-specified program '" + *opt.poPath + "' in the system search path.\n",
                 std::vector<Action<Program>>{findIt(*opt.poPath)});
  }
  // The prefixed names all go ahead of the plain ones. With prefix "x-" and candidates nm, llvm-nm
  // the order is x-nm, x-llvm-nm, nm, llvm-nm, so a tool for the target wins over one for the
  // host.
  std::vector<std::string> names;
  if (const auto& prefix = m.env().targetPrefix) {
    for (const auto& c : candidates) names.push_back(*prefix + c);
  }
  names.insert(names.end(), candidates.begin(), candidates.end());
  std::vector<Action<Program>> lookups;
  for (const auto& n : names) lookups.push_back(findIt(n));
  return oneOf(m, failed + "Looked for one of " + showList(names) + " in the system search path.\n", lookups);
}

}  // namespace quiven
