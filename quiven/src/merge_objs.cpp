// Finding the linker that merges object files.
#include "quiven/merge_objs.hpp"

#include "paths.hpp"
#include "quiven/cc.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"
#include "text.hpp"

namespace quiven {
namespace {

using paths::combine;

// Gathers the named subsections into plain sections. The order matters: .data* would also match
// .data.rel.ro.a, and a section goes to the first pattern that takes it, so .data.rel.ro has to
// stand first.
constexpr std::string_view ldScript =
    "SECTIONS {\n"
    "  .text : { *(.text*) }\n"
    "  .rodata : { *(.rodata .rodata.* .gnu.linkonce.r.*) }\n"
    "  .data.rel.ro : { *(.data.rel.ro*) }\n"
    "  .data : { *(.data*) }\n"
    "  .bss : { *(.bss*) }\n"
    "}\n";

// Covers three things a bad merge can damage: data in a named section, a pointer in relocated
// read-only data, and a string address with an offset. "XXXHello, world!" + 3 skips the three X's,
// so hello gives "Hello, world!".
constexpr std::string_view progA =
    "__attribute__((section(\".data.a\")))\n"
    "static int int_from_a_1 = 0x11223344;\n"
    "\n"
    "__attribute__((section(\".data.rel.ro.a\")))\n"
    "int *p_int_from_a_2 = &int_from_a_1;\n"
    "\n"
    "const char *hello (void);\n"
    "\n"
    "const char * hello (void)\n"
    "{ return \"XXXHello, world!\" + 3; }\n";

// Turns wrong contents into an abort, so a damaged merge shows up as a failed run.
constexpr std::string_view progMain =
    "#include <stdlib.h>\n"
    "#include <string.h>\n"
    "\n"
    "extern int *p_int_from_a_2;\n"
    "extern const char *hello (void);\n"
    "\n"
    "int main (void) {\n"
    "  if (*p_int_from_a_2 != 0x11223344)\n"
    "    abort ();\n"
    "  if (strcmp(hello(), \"Hello, world!\") != 0)\n"
    "    abort ();\n"
    "  return 0;\n"
    "}\n";

constexpr std::string_view funA = "int funA(int x) { return x; }";
constexpr std::string_view funB = "int funB(int x) { return x; }";

// Searches for substrings, so names listed with a leading underscore, such as _funA, match too.
bool hasBothSymbols(std::string_view listing) {
  return detail::contains(listing, "funA") && detail::contains(listing, "funB");
}

// Reads the symbols back with nm, since a linker could exit cleanly and still drop one of the
// inputs.
Result<Unit> checkMergingWorks(M& m, const Cc& cc, const Nm& nm, const Program& mo) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<Unit> {
    const std::string a = combine(d, "a.o"), b = combine(d, "b.o"), out = combine(d, paths::addExtension("out", "o"));
    QUIVEN_DO(compileC(m, cc, a, funA));
    QUIVEN_DO(compileC(m, cc, b, funB));
    QUIVEN_DO(callProgram(m, mo, {a, b, "-o", out}));
    if (!hasBothSymbols(readProgramStdout(m, nm.nmProgram, {out}))) return m.throwE("merged objects is missing symbols");
    return Unit{};
  });
}

// The damage shows when the program runs, not when it is linked, so where target programs can't be
// executed the check passes with a log message.
Result<Unit> checkForGoldT22266(M& m, const Cc& cc, const CcLink& link, const Program& mo) {
  if (!m.env().canLocallyExecute) {
    m.logInfo("Cross-compiling, assuming linker is unaffected");
    return Unit{};
  }
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<Unit> {
    const auto f = [&](const char* name) { return combine(d, name); };
    QUIVEN_DO(compileC(m, cc, f("a.o"), progA));
    writeFile(f("link.t"), ldScript);
    // The merge has to go through the linker script, as it is the combining of sections that is
    // under test.
    QUIVEN_DO(callProgram(m, mo, {"-T", f("link.t"), f("a.o"), "-o", f("merged.o")}));
    QUIVEN_DO(compileC(m, cc, f("main.o"), progMain));
    QUIVEN_DO(callProgram(m, link.ccLinkProgram, {"-o", f("main"), f("merged.o"), f("main.o")}));
    // Runs the linked program itself; its failure becomes the result of the check.
    return callProgram(m, Program{f("main"), {}}, {});
  });
}

Result<bool> checkSupportsResponseFiles(M& m, const Cc& cc, const Nm& nm, const Program& mo) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
    const std::string a = combine(d, "a.o"), b = combine(d, "b.o"), out = combine(d, paths::addExtension("out", "o"));
    QUIVEN_DO(compileC(m, cc, a, funA));
    QUIVEN_DO(compileC(m, cc, b, funB));
    const std::string args = combine(d, "args.txt");
    std::string text;
    for (const std::string& arg : {a, b, std::string("-o"), out}) text += detail::responseFileArgument(arg) + "\n";
    writeFile(args, text);
    QUIVEN_DO(callProgram(m, mo, {"@" + args}));
    return hasBothSymbols(readProgramStdout(m, nm.nmProgram, {out}));
  });
}

}  // namespace

Result<MergeObjs> findMergeObjs(M& m, const ProgOpt& opt, const Cc& cc, const CcLink& ccLink, const Nm& nm) {
  return checking(m, "for linker for merging objects", [&](M& m) -> Result<MergeObjs> {
    QUIVEN_TRY(Program mo, findProgram(m, "linker for merging objects", opt, {"ld.gold", "ld"}));
    // Added before the checks, so they test the same command that ends up in the result.
    mo.prgFlags.push_back("-r");
    QUIVEN_DO(checking(m, "whether object merging works", [&](M& m) { return checkMergingWorks(m, cc, nm, mo); }));
    constexpr std::string_view goldTitle = "for ld.gold object merging bug (binutils #22266)";
    QUIVEN_TRY(const std::string version, checking(m, goldTitle, [&](M& m) -> Result<std::string> {
                 return readProgramStdout(m, mo, {"--version"});
               }));
    // The version text decides whether the costlier test runs; linkers that don't mention gold
    // skip it.
    if (detail::contains(version, "gold"))
      QUIVEN_DO(checking(m, goldTitle, [&](M& m) { return checkForGoldT22266(m, cc, ccLink, mo); }));
    // The Result is kept rather than passed on: a failed probe counts as no support and does not
    // fail the search.
    const Result<bool> responseFiles = checking(m, "whether the merge objects tool supports response files",
                                                [&](M& m) { return checkSupportsResponseFiles(m, cc, nm, mo); });
    return MergeObjs{mo, responseFiles && *responseFiles};
  });
}

}  // namespace quiven
