// The preprocessor probes.
#include "quiven/cpp.hpp"

#include "paths.hpp"
#include "quiven/cc.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"
#include "text.hpp"

namespace quiven {
namespace {

using paths::combine;

// The user's program when the search path has it; else the user's path as
// given, or the C compiler's path, with the user's flags or none.  The
// lookup's failure stays in the log only.
Program chooseProgram(M& m, const std::string& description, const ProgOpt& opt, const Cc& cc,
                      const std::vector<std::string>& candidates = {}) {
  Result<Program> found = findProgram(m, description, opt, candidates);
  if (found) return std::move(found).value();
  return programFromOpt(opt, cc.ccProgram.prgPath, {});
}

Program withFlag(Program p, std::string flag) {
  p.prgFlags.push_back(std::move(flag));
  return p;
}

// Wraps the program as a Cc to reuse the compiler's C99 check, then unwraps it; -std=gnu99 stays
// in the flags if the second attempt was the one that passed. Callers add -E only afterwards,
// because the check compiles to an object file with -c.
Result<Program> c99Step(M& m, const Program& p) {
  return oneOf(
             m, "cc doesn't support C99", [&](M& m) { return checkC99Support(m, Cc{p}); },
             [&](M& m) { return checkC99Support(m, Cc{withFlag(p, "-std=gnu99")}); })
      .map([](Cc cc) { return std::move(cc.ccProgram); });
}

std::vector<std::string> findLmCppArgs(M& m, const Program& r, const std::string& d) {
  const std::string src = combine(d, "tmp.c");
  writeFile(src, "");
  // With an empty source the -dM output holds just the predefined macros. clang is looked for
  // first because its -v text can mention gcc paths, which would satisfy the gcc test below.
  const ProgramOutput macros = readProgram(m, r, {"-x", "c", src, "-dM", "-E"});
  if (detail::contains(macros.out, "__clang__") || detail::contains(macros.err, "__clang__"))
    return {"-undef", "-traditional", "-Wno-invalid-pp-token", "-Wno-unicode", "-Wno-trigraphs"};
  const ProgramOutput version = readProgram(m, r, {"-v"});
  if (detail::contains(version.out, "gcc") || detail::contains(version.err, "gcc")) return {"-undef", "-traditional"};
  // Not a failure: the caller gets no extra flags and carries on.
  m.logDebug("Can't recognize your CPP program, you may need to set --with-lm-cpp-flags=FLAGS explicitly");
  return {};
}

// The expected output is "// 1" alone: the #ifdef has to be acted on and the comment kept, which
// is the work of -CC, while -P keeps line markers out.
constexpr std::string_view jsTestInput = "#define DEF_TEST\n#ifdef DEF_TEST\n// 1\n#endif\n";

Result<Unit> checkIsProcessing(M& m, const std::string& program, const std::string& d) {
  const std::string in = combine(d, "conftest.js");
  const std::string out = combine(d, "conftest.pp.js");
  writeFile(in, jsTestInput);
  // Runs the bare path with the flags listed here, so flags the user gave play no part in the
  // test.
  QUIVEN_DO(callProgram(m, Program{program, {}},
                        {"-E", "-CC", "-Wno-unicode", "-nostdinc", "-P", "-x", "assembler-with-cpp", "-o", out, in}));
  if (!doesFileExist(out)) return m.throwE("JavaScript C Preprocessor didn't create the output file: " + out);
  if (detail::stripSpace(readFile(out)) != "// 1")
    return m.throwE("JavaScript C Preprocessor didn't provide correct output");
  return Unit{};
}

}  // namespace

Result<Cpp> findCpp(M& m, const ProgOpt& opt, const Cc& cc) {
  return checking(m, "for C preprocessor", [&](M& m) -> Result<Cpp> {
    const Program chosen = chooseProgram(m, "C preprocessor", opt, cc);
    QUIVEN_TRY(const Program p, c99Step(m, chosen));
    return Cpp{addFlagIfNew("-E", p)};
  });
}

Result<CmmCpp> findCmmCpp(M& m, const ProgOpt& opt, const Cc& cc) {
  return checking(m, "for a Cmm preprocessor", [&](M& m) -> Result<CmmCpp> {
    const Program chosen = chooseProgram(m, "Cmm preprocessor", opt, cc);
    QUIVEN_TRY(const Program p, c99Step(m, chosen));
    // A failed -g0 run becomes false inside the lambda and does not fail the search. -Werror also
    // turns down a compiler that merely warns about the flag, and without -c the run includes
    // linking.
    const bool g0 = withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
                      const std::string src = combine(d, "conftest.c");
                      writeFile(src, "int main(void) {}");
                      const Result<Unit> r = checking(m, "for -g0 support", [&](M& m) {
                        return callProgram(m, p, {"-Werror", "-g0", src, "-o", combine(d, "conftest")});
                      });
                      return r.ok();
                    }).value();
    return CmmCpp{addFlagIfNew("-E", p), g0};
  });
}

Result<LmCpp> findLmCpp(M& m, const ProgOpt& opt, const Cc& cc) {
  return checking(m, "for Lumo C preprocessor", [&](M& m) -> Result<LmCpp> {
    // There is no C99 step here. -E goes in before the probe, so findLmCppArgs questions the
    // program with the flags it already carries, and the extra ones are appended after that.
    Program r = addFlagIfNew("-E", chooseProgram(m, "Lumo C preprocessor", opt, cc));
    const std::vector<std::string> extra =
        withTempDir(m, [&](M& m, const std::string& d) -> Result<std::vector<std::string>> {
          return findLmCppArgs(m, r, d);
        }).value();
    r.prgFlags.insert(r.prgFlags.end(), extra.begin(), extra.end());
    return LmCpp{std::move(r)};
  });
}

Result<JsCpp> findJsCpp(M& m, const ProgOpt& opt, const Cc& cc) {
  return checking(m, "for JavaScript C preprocessor", [&](M& m) -> Result<JsCpp> {
    // The one search here that brings a candidate of its own. If the lookup fails, the fallback
    // path, possibly the C compiler's, has to pass the same test.
    Program p = chooseProgram(m, "JavaScript C preprocessor", opt, cc, {"emcc"});
    QUIVEN_DO(withTempDir(m, [&](M& m, const std::string& d) { return checkIsProcessing(m, p.prgPath, d); }));
    // Four of the flags used in the test become permanent, unless already present; -P and the -x
    // language served the test alone.
    for (const char* flag : {"-E", "-CC", "-Wno-unicode", "-nostdinc"}) p = addFlagIfNew(flag, p);
    return JsCpp{std::move(p)};
  });
}

}  // namespace quiven
