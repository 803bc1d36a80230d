/*
 * Finds a C compiler and settles the flags it needs by compiling small programs and looking at the
 * outcome. findCc runs its steps in a fixed order, each starting from the compiler value the last
 * one returned: locate it, silence unused-argument warnings, choose --target, prove that it
 * compiles, reach C99, then try two code generation flags. Steps take the compiler by const
 * reference and return a copy with flags appended, so a rejected flag leaves no trace in the
 * result.
 */
#include "quiven/cc.hpp"

#include <algorithm>

#include "cc_steps.hpp"
#include "paths.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"

namespace quiven {

using platform::ArchKind;
using platform::OS;

const std::string_view helloWorldProgram =
    "#include <stdio.h>\n"
    "int main(int argc, char **argv) {\n"
    "  printf(\"hello world!\");\n"
    "  return 0;\n"
    "}\n";

// The #error fires when __STDC_VERSION__ is undefined or below 199901L: 199409L is rejected,
// 201112L passes.
const std::string_view c99TestProgram =
    "#include <stdio.h>\n"
    "#if !defined __STDC_VERSION__ || __STDC_VERSION__ < 199901L\n"
    "# error \"Compiler does not advertise C99 conformance\"\n"
    "#endif\n";

namespace {
constexpr std::string_view extraFlagsProgram = "int main() { return 0; }";
}

Result<Unit> compileC(const M& m, const Cc& cc, const std::string& out, std::string_view text) {
  return compile(m, "c", {"-c"}, _ccProgram, cc, out, text);
}

// The capital S matters: gcc-style drivers run the preprocessor over .S sources before assembling
// them.
Result<Unit> compileAsm(const M& m, const Cc& cc, const std::string& out, std::string_view text) {
  return compile(m, "S", {"-c"}, _ccProgram, cc, out, text);
}

Result<std::string> preprocess(M& m, const Cc& cc, std::string_view text) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<std::string> {
    const std::string out = paths::combine(d, "test.c");
    QUIVEN_DO(compile(m, "c", {"-E"}, _ccProgram, cc, out, text));
    return readFile(out);
  });
}

Result<Cc> checkC99Support(M& m, const Cc& cc) {
  return checking(m, "for C99 support", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<Cc> {
      QUIVEN_DO(compileC(m, cc, paths::combine(d, "test.o"), c99TestProgram));
      return cc;
    });
  });
}

Result<Cc> findBasicCc(M& m, const ProgOpt& opt) {
  return checking(m, "for C compiler", [&](M& m) {
    return findProgram(m, "C compiler", opt, {"gcc", "clang", "cc"}).map([](Program p) { return Cc{std::move(p)}; });
  });
}

namespace detail {

Result<Unit> checkCcWorks(M& m, const Cc& cc) {
  return withTempDir(m, [&](M& m, const std::string& d) {
    return compileC(m, cc, paths::combine(d, "test.o"), helloWorldProgram);
  });
}

// A failed trial is swallowed and the old flags are kept, so this step has no failing outcome and
// findCc can dereference its result.
Cc ignoreUnusedArgs(M& m, const Cc& cc) {
  const Cc withFlag = appendVia(_ccFlags, std::string("-Qunused-arguments"), cc);
  return checkCcWorks(m, withFlag) ? withFlag : cc;
}

Result<Unit> checkCcSupportsExtraViaCFlags(M& m, const Cc& cc) {
  return withTempDir(m, [&](M& m, const std::string& d) -> Result<Unit> {
    const std::string obj = paths::combine(d, "test.o");
    const std::string src = paths::addExtension(paths::splitExtension(obj).first, "c");
    writeFile(src, extraFlagsProgram);
    const ProgramOutput r =
        readProgram(m, cc.ccProgram, {"-c", "-fwrapv", "-fno-builtin", "-Werror", "-x", "c", "-o", obj, src});
    // The exit code alone is not enough: a compiler may print "unrecognized" and still return 0,
    // so both output streams are searched too.
    if (!isSuccess(r.exitCode) || r.out.find("unrecognized") != std::string::npos ||
        r.err.find("unrecognized") != std::string::npos)
      return m.throwE("Your C compiler must support the -fwrapv and -fno-builtin flags");
    return Unit{};
  });
}

}  // namespace detail

Result<Cc> findCc(M& m, const platform::ArchOS& archOs, const std::string& llvmTarget, const ProgOpt& opt) {
  QUIVEN_TRY(Cc cc0, findBasicCc(m, opt));

  const auto& flags0 = cc0.ccProgram.prgFlags;
  Cc cc1 = cc0;
  // If the flag is already there, it is neither added a second time nor tried.
  if (std::find(flags0.begin(), flags0.end(), "-Qunused-arguments") == flags0.end()) {
    cc1 = *checking(m, "for -Qunused-arguments support",
                    [&](M& m) -> Result<Cc> { return detail::ignoreUnusedArgs(m, cc0); });
  }

  const Cc cc2 = *checking(m, "whether Cc supports --target", [&](M& m) -> Result<Cc> {
    return supportsTarget(m, archOs, _ccProgram, detail::checkCcWorks, llvmTarget, cc1);
  });

  // Runs after --target is settled, so that the flags in cc2 are the ones proven. A broken
  // compiler stops here and is not reported as lacking C99.
  QUIVEN_DO(checking(m, "whether Cc works", [&](M& m) { return detail::checkCcWorks(m, cc2); }));

  // Tries cc2 unchanged first, so a compiler whose default is C99 or later keeps that default;
  // -std=gnu99 could pin it to an older standard.
  QUIVEN_TRY(Cc cc3, oneOf(
                         m, "cc doesn't support C99", [&](M& m) { return checkC99Support(m, cc2); },
                         [&](M& m) { return checkC99Support(m, appendVia(_ccFlags, std::string("-std=gnu99"), cc2)); }));

  QUIVEN_DO(checking(m, "whether cc supports extra via-c flags",
                     [&](M& m) { return detail::checkCcSupportsExtraViaCFlags(m, cc3); }));
  return cc3;
}

Cc addPlatformDepCcFlags(const platform::ArchOS& archOs, const Cc& cc) {
  const ArchKind arch = archOs.archOS_arch.kind;
  const OS os = archOs.archOS_OS;
  Cc out = cc;
  auto add = [&](std::initializer_list<const char*> flags) {
    for (const char* f : flags) out = appendVia(_ccFlags, std::string(f), out);
  };
  // Stands apart from the chain below: x86 on FreeBSD gets both -U__i686 and -march=i686, x86 on
  // Linux only the first. gcc can predefine __i686 as a macro, which would replace that name
  // wherever a source uses it.
  if (arch == ArchKind::ArchX86) add({"-U__i686"});
  if (arch == ArchKind::ArchX86 && (os == OS::OSMinGW32 || os == OS::OSFreeBSD)) add({"-march=i686"});
  else if (arch == ArchKind::ArchX86_64 && os == OS::OSSolaris2) add({"-m64"});
  else if (arch == ArchKind::ArchPPC && os == OS::OSAIX) add({"-D_THREAD_SAFE"});
  else if (arch == ArchKind::ArchAlpha) add({"-w", "-mieee", "-D_REENTRANT"});
  else if (arch == ArchKind::ArchARM && (os == OS::OSLinux || os == OS::OSFreeBSD)) add({"-marm"});
  return out;
}

}  // namespace quiven
