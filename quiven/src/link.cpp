// How the target's programs are linked: the link program and its features.
#include "quiven/link.hpp"

#include "link_checks.hpp"
#include "paths.hpp"
#include "quiven/cc.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"
#include "text.hpp"

namespace quiven {

using platform::ArchKind;
using platform::OS;
using paths::combine;

namespace detail {

// Exports data_object as a typed object of 4 bytes, since a copy relocation copies a data object
// of known size out of a library. The type is written %object because "@" starts a comment in ARM
// assembly.
constexpr std::string_view progLib =
    "  .data\n"
    "  .globl data_object\n"
    "  .type data_object, %object\n"
    "  .size data_object, 4\n"
    "data_object:\n"
    "    .long 123\n";

// The executable's side of the test: a data word holding the address of data_object, which is not
// defined here, so the linker has to settle it against the shared library. How it does that is
// what checkBfdCopyBug looks at.
constexpr std::string_view progTest =
    ".data\n"
    "  .globl data_object\n"
    "object_reference:\n"
    "  .long data_object\n"
    "  .size object_reference, 4\n";

namespace {

// Works on its own copy, so the caller's program keeps its flags; the new ones go after those
// already there.
Program withFlags(Program p, std::initializer_list<const char*> flags) {
  for (const char* f : flags) p.prgFlags.emplace_back(f);
  return p;
}

// supportsTarget reaches the program through a lens. Here the candidate is itself a Program, so
// the getter returns it whole and the setter returns its first argument, with nothing of the
// second to keep.
const Lens<Program, Program> identityLens{[](const Program& p) { return p; },
                                          [](Program p, const Program&) { return p; }};

}  // namespace

// main calls f from the other object, so a pass needs symbols resolved across files. The linked
// program is not run, which lets the check serve for targets whose programs can't run on this
// machine.
Result<Unit> checkLinkWorks(M& m, const Cc& cc, const Program& prog) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<Unit> {
    const std::string test = combine(d, "test");
    QUIVEN_DO(compileC(m, cc, combine(d, "test.o"), "int f(int a) { return 2*a; }"));
    QUIVEN_DO(compileC(m, cc, combine(d, "main.o"), "int f(int a); int main(int argc, char **argv) { return f(0); }"));
    // With -Werror, a flag that would merely draw a warning can fail the link, so a candidate
    // program is not accepted on the strength of a flag it ignores.
    QUIVEN_DO(callProgram(m, prog, {"-Werror", "-o", test, combine(d, "test.o"), combine(d, "main.o")}));
    // test, or else test.exe: both missing give the message twice.
    Result<Unit> plain = expectFileExists(m, test, "linker didn't produce any output");
    if (plain) return plain;
    Result<Unit> exe = expectFileExists(m, paths::addExtension(test, "exe"), "linker didn't produce any output");
    if (exe) return exe;
    Errors errors = std::move(plain).errors();
    for (Error& e : std::move(exe).errors()) errors.push_back(std::move(e));
    return Failure{std::move(errors)};
  });
}

// Has no failure result: when the search is disabled or neither linker passes, prog comes back
// unchanged.
Program findLinkFlags(M& m, bool enable, const Cc& cc, const Program& prog) {
  if (!enable) return prog;
  auto tryLinker = [&](std::string name) {
    return [&cc, &prog, name](M& m) -> Result<Program> {
      // Looking for the linker's own executable first rules out a missing one before anything is
      // compiled. For "lld" this seeks ld.lld, and the flag tried next is -fuse-ld=lld.
      QUIVEN_DO(findProgram(m, name + " linker", emptyProgOpt, {"ld." + name}));
      Program withLd = prog;
      withLd.prgFlags.push_back("-fuse-ld=" + name);
      QUIVEN_DO(checkLinkWorks(m, cc, withLd));
      return withLd;
    };
  };
  // lld is listed ahead of gold. Both closures hold cc and prog by reference, so they must not
  // outlive this call.
  Result<Program> chosen = oneOf(m, "this can't happen", tryLinker("lld"), tryLinker("gold"));
  if (chosen) return std::move(chosen).value();
  (void)checkLinkWorks(m, cc, prog);
  return prog;
}

// The test handed to supportsTarget is a full compile and link with the candidate program, not
// just a look at whether an option is accepted.
Result<Program> linkSupportsTarget(M& m, const platform::ArchOS& archOs, const Cc& cc, const std::string& target,
                                   const Program& prog) {
  return checking(m, "whether cc linker supports --target", [&](M& m) -> Result<Program> {
    return supportsTarget(
        m, archOs, identityLens, [&](M& m, const Program& p) { return checkLinkWorks(m, cc, p); }, target, prog);
  });
}

// A failed link is an answer, false, while a failed compile is an error, because then the linker
// has not been tested at all.
Result<bool> checkSupportsNoPie(M& m, const Cc& cc, const Program& prog) {
  return checking(m, "whether the cc linker supports -no-pie", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
      const std::string obj = combine(d, "test.o");
      QUIVEN_DO(compileC(m, cc, obj, "int main() { return 0; }"));
      const ProgramOutput r = readProgram(m, prog, {"-no-pie", "-Werror", obj, "-o", combine(d, "test")});
      // A driver may complain of an unrecognized option and still exit with zero, so both output
      // streams are searched besides the exit code.
      return isSuccess(r.exitCode) && !contains(r.out, "unrecognized") && !contains(r.err, "unrecognized");
    });
  });
}

// Other systems get false at once, with no title reported and nothing run.
Result<bool> checkSupportsCompactUnwind(M& m, const platform::ArchOS& archOs, const Cc& cc, const Program& prog) {
  if (archOs.archOS_OS != OS::OSDarwin) return false;
  return checking(m, "whether the cc linker understands -no_compact_unwind", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
      const std::string obj = combine(d, "test.o");
      QUIVEN_DO(compileC(m, cc, obj, "int foo() { return 0; }"));
      // -r asks for a relocatable object, so foo links without a main.
      return isSuccess(runProgram(m, prog, {"-r", "-Wl,-no_compact_unwind", "-o", combine(d, "test2.o"), obj}));
    });
  });
}

Result<bool> checkSupportsFilelist(M& m, const Cc& cc, const Program& prog) {
  return checking(m, "whether the cc linker understands -filelist", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
      const std::string o1 = combine(d, "test1.o"), o2 = combine(d, "test2.o");
      // The two sources define different functions, as a relocatable link of both would otherwise
      // stop at a duplicate definition.
      QUIVEN_DO(compileC(m, cc, o1, "int foo() { return 0; }"));
      QUIVEN_DO(compileC(m, cc, o2, "int bar() { return 0; }"));
      // The list is read one literal path per line.
      const std::string list = combine(d, "test.o-files");
      writeFile(list, o1 + "\n" + o2 + "\n");
      return isSuccess(runProgram(m, prog, {"-r", "-Wl,-filelist", list, "-o", combine(d, "test.o")}));
    });
  });
}

Result<bool> checkSupportsSingleModule(M& m, const platform::ArchOS& archOs, const Cc& cc, const Program& prog) {
  if (archOs.archOS_OS != OS::OSDarwin) return false;
  return checking(m, "whether the darwin linker supports -single_module", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
      const std::string mainObj = combine(d, "testmain.o");
      QUIVEN_DO(compileC(m, cc, mainObj, "extern int foo(int); int main() { return foo(5); }"));
      const std::string src = combine(d, "test.c"), lib = combine(d, "test.dylib");
      writeFile(src, "int foo(int x) { return x*x; }");
      (void)runProgram(m, cc.ccProgram, {"-shared", "-o", lib, src});
      // The output is kept rather than just the exit code, since the answer is read from its text:
      // a linker that calls the flag obsolete yields false.
      const ProgramOutput r =
          readProgram(m, prog, {"-Wl,-single_module", "-o", combine(d, "testmain"), lib, mainObj});
      return !contains(r.out, "obsolete") && !contains(r.err, "obsolete");
    });
  });
}

// Looks for "GNU" in the version text, so "GNU ld (GNU Binutils)" gives true, and so does lld,
// which describes itself as compatible with GNU linkers. JavaScript is answered before any program
// is run.
bool checkLinkIsGnu(M& m, const platform::ArchOS& archOs, const Program& prog) {
  if (archOs.archOS_arch.kind == ArchKind::ArchJavaScript) return false;
  return contains(readProgramStdout(m, prog, {"-Wl,--version"}), "GNU");
}

// readelf is needed for ARM alone: other architectures return before it is looked at, so an empty
// optional is no error for them.
Result<Unit> checkBfdCopyBug(M& m, const platform::ArchOS& archOs, const Cc& cc,
                             const std::optional<Readelf>& readelf, const Program& prog) {
  if (archOs.archOS_arch.kind != ArchKind::ArchARM) return Unit{};
  return checking(m, "whether linker is affected by binutils #16177", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<Unit> {
      if (!readelf)
        return m.throwE(
            "readelf needed to check for binutils #16177 but not found. Please set --readelf (and --readelf-opts "
            "as necessary).");
      const auto f = [&](const char* name) { return combine(d, name); };
      QUIVEN_DO(compileAsm(m, cc, f("lib.o"), progLib));
      QUIVEN_DO(callProgram(m, prog, {"-shared", f("lib.o"), "-o", f("lib.so")}));
      QUIVEN_DO(compileC(m, cc, f("main.o"), "int main(int argc, char **argv) { return 0; }"));
      QUIVEN_DO(compileAsm(m, cc, f("test.o"), progTest));
      // lib.so comes after the objects, so the reference from test.o is already pending when the
      // linker reaches the library.
      QUIVEN_DO(callProgram(m, prog, {"-o", f("exe"), f("test.o"), f("main.o"), f("lib.so")}));
      // An R_ARM_COPY entry means the linker chose to copy data_object into the executable at load
      // time. That is the sign of the bug, and the error ends the whole search in findCcLink.
      if (contains(readProgramStdout(m, readelf->readelfProgram, {"-r", f("exe")}), "R_ARM_COPY"))
        return m.throwE("Your linker is affected by binutils #16177. Please choose a different linker.");
      return Unit{};
    });
  });
}

// Works in two stages: the flag for the operating system is proved by a trial link, then flags for
// the architecture are appended without one. AArch64 on Linux ends with -Wl,--no-as-needed
// followed by -Wl,-z,noexecstack.
Result<Program> addPlatformDepLinkFlags(M& m, const platform::ArchOS& archOs, const Cc& cc, const Program& prog) {
  const OS os = archOs.archOS_OS;
  Program p = prog;
  // Builds on prog, which p still equals at this point; a flag added to p before the switch would
  // be lost when the result is assigned to p.
  auto linkWith = [&](const char* flag) {
    return [&cc, &prog, flag](M& m) -> Result<Program> {
      const Program withFlag = withFlags(prog, {flag});
      QUIVEN_DO(checkLinkWorks(m, cc, withFlag));
      return withFlag;
    };
  };
  switch (os) {
    case OS::OSLinux: case OS::OSSolaris2: case OS::OSFreeBSD: case OS::OSDragonFly: case OS::OSOpenBSD:
    case OS::OSNetBSD: case OS::OSKFreeBSD: case OS::OSHaiku: case OS::OSHurd: {
      // The flag keeps libraries named on the command line as dependencies even when no symbol of
      // theirs is used. If the trial link fails, so does this function; it does not go on without
      // the flag.
      QUIVEN_TRY(p, checking(m, "that --no-as-needed works", linkWith("-Wl,--no-as-needed")));
      break;
    }
    case OS::OSMinGW32: {
      // The second alternative can't succeed. It is there to supply a message that names the
      // Windows requirement.
      QUIVEN_TRY(p, alt(
                        m, [&](M& m) { return checking(m, "that -fstack-check works", linkWith("-fstack-check")); },
                        [](M& m) -> Result<Program> {
                          return m.throwE(
                              "Windows requires -fstack-check support yet the C compiler linker appears not to "
                              "support it");
                        }));
      break;
    }
    default:
      break;
  }
  const ArchKind arch = archOs.archOS_arch.kind;
  const bool linuxOrFreeBsd = os == OS::OSLinux || os == OS::OSFreeBSD;
  // From here the first match returns, so at most one of these sets is added. They extend p, not
  // prog, to keep the flag chosen in the switch: x86_64 Solaris gets -Wl,--no-as-needed and then
  // -m64.
  if (arch == ArchKind::ArchX86_64 && os == OS::OSSolaris2) return withFlags(p, {"-m64"});
  if (arch == ArchKind::ArchAlpha) return withFlags(p, {"-w", "-mieee", "-D_REENTRANT"});
  if (arch == ArchKind::ArchARM && linuxOrFreeBsd) return withFlags(p, {"-Wl,-z,noexecstack"});
  if (arch == ArchKind::ArchAArch64 && (linuxOrFreeBsd || os == OS::OSNetBSD))
    return withFlags(p, {"-Wl,-z,noexecstack"});
  if (arch == ArchKind::ArchPPC && os == OS::OSAIX) return withFlags(p, {"-D_THREAD_SAFE", "-Wl,-bnotextro"});
  return p;
}

namespace {

// Keeps the flag whenever a trial link with it works, and otherwise returns link as it was, so a
// refused flag is not an error. A link without the flag is not tried.
Result<CcLink> linkRequires(M& m, const platform::ArchOS& archOs, const Cc& cc, const CcLink& link,
                            const char* title, const char* flag) {
  if (archOs.archOS_OS != OS::OSDarwin) return link;
  return checking(m, title, [&](M& m) -> Result<CcLink> {
    // The composed lens reaches the flags inside the link program and yields a changed copy,
    // leaving link intact for the fallback.
    const CcLink withFlag = appendVia(_ccLinkProgram % _prgFlags, std::string(flag), link);
    if (checkLinkWorks(m, cc, withFlag.ccLinkProgram)) return withFlag;
    return link;
  });
}

}  // namespace

Result<CcLink> linkRequiresNoFixupChains(M& m, const platform::ArchOS& archOs, const Cc& cc, const CcLink& link) {
  return linkRequires(m, archOs, cc, link, "whether CC linker requires -no_fixup_chains", "-Wl,-no_fixup_chains");
}

Result<CcLink> linkRequiresNoWarnDuplicateLibraries(M& m, const platform::ArchOS& archOs, const Cc& cc,
                                                    const CcLink& link) {
  return linkRequires(m, archOs, cc, link, "whether CC linker requires -no_warn_duplicate_libraries",
                      "-Wl,-no_warn_duplicate_libraries");
}

}  // namespace detail

// Builds up the link program step by step, so the order counts: linker choice, then target, then
// feature checks on that program, then platform flags. A later step sees the flags added by the
// earlier ones.
Result<CcLink> findCcLink(M& m, const std::string& llvmTarget, const ProgOpt& ccOpt, const ProgOpt& linkOpt,
                          bool searchLinker, const platform::ArchOS& archOs, const Cc& cc,
                          const std::optional<Readelf>& readelf) {
  using namespace detail;
  return checking(m, "for C compiler for linking command", [&](M& m) -> Result<CcLink> {
    Result<Program> found = findProgram(m, "C compiler for linking", linkOpt, {});
    // Falls back to the C compiler's path, but with the flags given for linking rather than the
    // compiler's own.
    Program prog = found ? std::move(found).value() : programFromOpt(linkOpt, cc.ccProgram.prgPath, {});
    // A linker is picked automatically only if the user gave neither link flags nor a compiler
    // path, so an explicit choice is not overridden.
    if (!linkOpt.poFlags && !ccOpt.poPath && searchLinker) prog = findLinkFlags(m, true, cc, prog);
    // Must come before the feature checks, whose answers should hold for the linker as it is
    // called for this target.
    QUIVEN_TRY(prog, linkSupportsTarget(m, archOs, cc, llvmTarget, prog));
    QUIVEN_TRY(const bool noPie, checkSupportsNoPie(m, cc, prog));
    QUIVEN_TRY(const bool compactUnwind, checkSupportsCompactUnwind(m, archOs, cc, prog));
    QUIVEN_TRY(const bool filelist, checkSupportsFilelist(m, cc, prog));
    QUIVEN_TRY(const bool singleModule, checkSupportsSingleModule(m, archOs, cc, prog));
    const bool isGnu = checkLinkIsGnu(m, archOs, prog);
    QUIVEN_DO(checkBfdCopyBug(m, archOs, cc, readelf, prog));
    QUIVEN_TRY(Program linkProg, addPlatformDepLinkFlags(m, archOs, cc, prog));
    // The initializers are positional and four neighbours are plain bools, so a swap here would
    // compile unnoticed.
    CcLink link{std::move(linkProg), noPie, compactUnwind, filelist, singleModule, isGnu};
    // The result replaces link, so the last step adds to this flag instead of dropping it.
    QUIVEN_TRY(link, linkRequiresNoFixupChains(m, archOs, cc, link));
    return linkRequiresNoWarnDuplicateLibraries(m, archOs, cc, link);
  });
}

}  // namespace quiven
