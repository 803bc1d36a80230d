// Finding the archiver and what it can do.
#include "quiven/ar.hpp"

#include "paths.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"
#include "text.hpp"

namespace quiven {
namespace {

using paths::combine;

// Checks the file as well as the exit code: ar has to succeed and leave conftest.a behind. The
// member is an empty file, so no compiler is needed for this test.
Result<Unit> checkArWorks(M& m, const Program& p) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<Unit> {
    const std::string dummy = combine(d, "conftest.dummy");
    const std::string archive = combine(d, "conftest.a");
    createFile(dummy);
    QUIVEN_DO(callProgram(m, p, {archive, dummy}));
    return expectFileExists(m, archive, "ar didn't create an archive");
  });
}

// The candidate check: the mode works when it creates an archive.
Result<Program> candidate(M& m, const Program& ar, const std::string& mode) {
  // The mode replaces whatever flags ar came with, so the result carries exactly one flag, which
  // findAr later reads through prgFlags.front().
  const Program p{ar.prgPath, {mode}};
  QUIVEN_DO(checking(m, "that ar works", [&](M& m) { return checkArWorks(m, p); }));
  return p;
}

Result<Program> makeArchiveProgram(M& m, const Program& ar, bool isGnu) {
  if (isGnu) return candidate(m, ar, "q");
  std::vector<Action<Program>> modes;
  // The order is a preference, since oneOf stops at the first mode that works: an ar that rejects
  // Z but takes the other letters ends with "qcls".
  for (const char* mode : {"qclsZ", "qcls", "qcs", "qcl", "qc"})
    modes.push_back([&ar, mode](M& m) { return candidate(m, ar, mode); });
  return oneOf(m, "Failed to figure out how to make archives", modes);
}

Result<bool> checkArSupportsAtFile(M& m, const Program& ar, const Program& mk) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
    const std::string file = combine(d, "conftest.file");
    const std::string atFile = combine(d, "conftest.atfile");
    const std::string archive = combine(d, "conftest.a");
    createFile(file);
    const std::string line = detail::responseFileArgument(file) + "\n";
    // The file is named twice, and q appends without replacing, so an ar that expands the @-file
    // lists conftest.file two times.
    writeFile(atFile, line + line);
    QUIVEN_DO(callProgram(m, mk, {archive, "@" + atFile}));
    const auto listing = detail::splitLines(readProgramStdout(m, ar, {"t", archive}));
    if (listing == std::vector<std::string>{"conftest.file", "conftest.file"}) return true;
    m.logDebug("Contents didn't match");
    return false;
  });
}

Result<bool> checkArSupportsDashL(M& m, const Program& ar) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
    const auto f = [&](const char* name) { return combine(d, name); };
    for (const char* name : {"conftest.a0", "conftest.a1", "conftest.b0", "conftest.b1"}) createFile(f(name));
    QUIVEN_DO(callProgram(m, ar, {"qc", f("conftest-a.a"), f("conftest.a0"), f("conftest.a1")}));
    QUIVEN_DO(callProgram(m, ar, {"qc", f("conftest-b.a"), f("conftest.b0"), f("conftest.b1")}));
    // A failure here is the answer "no", unlike the two calls above, which end the check. With L
    // the members of conftest-a.a are added one by one, so the listing shows conftest.a1;
    // otherwise it would show the archives' own names.
    if (!callProgram(m, ar, {"qcL", f("conftest.a"), f("conftest-a.a"), f("conftest-b.a")})) return false;
    return detail::contains(readProgramStdout(m, ar, {"t", f("conftest.a")}), "conftest.a1");
  });
}

}  // namespace

Result<Ar> findAr(M& m, const std::optional<std::string>& vendor, const ProgOpt& opt) {
  return checking(m, "for 'ar'", [&](M& m) -> Result<Ar> {
    QUIVEN_TRY(const Program ar, findProgram(m, "ar archiver", opt, {"ar", "llvm-ar"}));
    const bool isGnu = detail::contains(readProgramStdout(m, ar, {"--version"}), "GNU");
    QUIVEN_TRY(const Program mk, checking(m, "for how to make archives",
                                          [&](M& m) { return makeArchiveProgram(m, ar, isGnu); }));
    const auto atFile =
        checking(m, "that ar supports @-files", [&](M& m) { return checkArSupportsAtFile(m, ar, mk); });
    const auto dashL = checking(m, "that ar supports -L", [&](M& m) { return checkArSupportsDashL(m, ar); });
    bool needsRanlib;
    // GNU ar writes the symbol index itself. Elsewhere, apart from apple, the chosen mode decides:
    // "qcls" contains s and needs no ranlib, "qc" does not and needs it.
    if (isGnu) needsRanlib = false;
    else if (vendor && *vendor == "apple") needsRanlib = true;
    else needsRanlib = !detail::contains(mk.prgFlags.front(), "s");
    // A check that failed outright counts as an unsupported feature, so neither of the two can
    // make findAr fail.
    return Ar{mk, isGnu, atFile && *atFile, dashL && *dashL, needsRanlib};
  });
}

}  // namespace quiven
