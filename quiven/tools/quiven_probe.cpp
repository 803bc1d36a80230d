// quiven-probe: probes the C toolchain of a target and prints its target
// description; or reads a description back and prints it again.
//
//   quiven-probe -v -o target.txt          # probe this machine
//   quiven-probe --read target.txt         # check a description and print it
//
// Exit status: 0 success, 1 a probe failed (or the description does not
// read), 2 the operating system failed, 64 a usage error.
#include <pthread.h>
#include <signal.h>
#include <sys/utsname.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "quiven/ar.hpp"
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/cpp.hpp"
#include "quiven/cxx.hpp"
#include "quiven/link.hpp"
#include "quiven/merge_objs.hpp"
#include "quiven/nm.hpp"
#include "quiven/ranlib.hpp"
#include "quiven/readelf.hpp"
#include "quiven/platform_details.hpp"
#include "quiven/target.hpp"
#include "quiven/triple.hpp"
#include "quiven/utils.hpp"

namespace {

using namespace quiven;

constexpr int exitProbeFailed = 1;
constexpr int exitSystem = 2;
constexpr int exitUsage = 64;

const char* const usageText =
    "usage: quiven-probe [options]           probe the toolchain and print the target description\n"
    "       quiven-probe --read FILE [-o OUT] read a target description and print it back\n"
    "\n"
    "options:\n"
    "  --triple T            the target triple (default: this machine's, <machine>-unknown-linux)\n"
    "  --normalise           canonicalise the triple with config.sub (from the working directory)\n"
    "  --llvm-target T       the LLVM target triple (default: the triple)\n"
    "  --target-prefix P     try P<name> before every tool name (cross toolchains)\n"
    "  --cross               programs built for the target cannot run here (the default\n"
    "                        when the triple's architecture or OS differs from this machine's)\n"
    "  --no-cross            programs built for the target run here (an emulator, say)\n"
    "  --keep-temp           keep the probes' temporary directories\n"
    "  -q, -v, -vv           log nothing, the checks, or also every command and what a\n"
    "                        failing tool wrote on its standard error (on standard error)\n"
    "  -o FILE               write the description to FILE instead of standard output\n"
    "  --with-TOOL PATH      use PATH for TOOL instead of searching for it\n"
    "  --TOOL-flag FLAG      pass FLAG to TOOL (repeatable; replaces the default flags)\n"
    "                        TOOL: cc cxx cpp lm-cpp cmm-cpp js-cpp ld merge-objs ar nm ranlib readelf\n"
    "  --js                  also find the JavaScript preprocessor\n"
    "  --no-ld-search        do not look for lld or gold\n"
    "  --no-merge-objs       record no object merger\n"
    "  --unregisterised      record an unregisterised target\n"
    "  --no-tables-next-to-code\n"
    "  --libffi-adjustors    record adjustors made with libffi\n"
    "  --windres PATH        record a resource compiler\n"
    "\n"
    "environment:\n"
    "  CC CXX CPP LD AR NM RANLIB READELF\n"
    "                        the program for cc, cxx, cpp, ld, ar, nm, ranlib, readelf when\n"
    "                        no --with-TOOL names one (a program, without flags)\n"
    "\n"
    "A cross target needs its own C and C++ compilers: ones that take --target=<llvm target>,\n"
    "ones found under --target-prefix, or ones named with --with-cc/--with-cxx or CC/CXX\n"
    "(the names gcc, clang, cc, g++, clang++ and c++ stand for this machine's own).\n";

// The tools that a variable of the environment may name, as build tools read them.
const std::pair<const char*, const char*> toolVariables[] = {
    {"cc", "CC"}, {"cxx", "CXX"}, {"cpp", "CPP"},       {"ld", "LD"},
    {"ar", "AR"}, {"nm", "NM"},   {"ranlib", "RANLIB"}, {"readelf", "READELF"},
};

const std::vector<std::string> toolNames = {"cc",  "cxx",        "cpp", "lm-cpp", "cmm-cpp", "js-cpp",
                                            "ld",  "merge-objs", "ar",  "nm",     "ranlib",  "readelf"};

struct Options {
  std::optional<std::string> read;
  std::optional<std::string> output;
  std::optional<std::string> triple;
  std::optional<std::string> llvmTarget;
  bool normalise = false;
  Env env{.verbosity = 1};
  // --cross or --no-cross: whether programs built for the target run here.
  std::optional<bool> locallyExecutable;
  bool js = false;
  bool ldSearch = true;
  bool mergeObjs = true;
  bool unregisterised = false;
  bool tablesNextToCode = true;
  bool libffiAdjustors = false;
  std::optional<std::string> windres;
  std::map<std::string, ProgOpt> tools;
};

struct UsageError {
  std::string message;
};

Options parseOptions(int argc, char** argv) {
  Options o;
  for (const auto& t : toolNames) o.tools[t] = emptyProgOpt;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw UsageError{a + " needs a value"};
      return argv[++i];
    };
    if (a == "--read") o.read = value();
    else if (a == "-o") o.output = value();
    else if (a == "--triple") o.triple = value();
    else if (a == "--llvm-target") o.llvmTarget = value();
    else if (a == "--normalise") o.normalise = true;
    else if (a == "--target-prefix") o.env.targetPrefix = value();
    else if (a == "--cross") o.locallyExecutable = false;
    else if (a == "--no-cross") o.locallyExecutable = true;
    else if (a == "--keep-temp") o.env.keepTemp = true;
    else if (a == "-q") o.env.verbosity = 0;
    else if (a == "-v") o.env.verbosity = 1;
    else if (a == "-vv") o.env.verbosity = 2;
    else if (a == "--js") o.js = true;
    else if (a == "--no-ld-search") o.ldSearch = false;
    else if (a == "--no-merge-objs") o.mergeObjs = false;
    else if (a == "--unregisterised") o.unregisterised = true;
    else if (a == "--no-tables-next-to-code") o.tablesNextToCode = false;
    else if (a == "--libffi-adjustors") o.libffiAdjustors = true;
    else if (a == "--windres") o.windres = value();
    else if (a.starts_with("--with-") && o.tools.count(a.substr(7))) o.tools[a.substr(7)].poPath = value();
    else if (a.starts_with("--") && a.ends_with("-flag") && o.tools.count(a.substr(2, a.size() - 7))) {
      auto& flags = o.tools[a.substr(2, a.size() - 7)].poFlags;
      if (!flags) flags.emplace();
      flags->push_back(value());
    } else {
      throw UsageError{"unknown option " + a};
    }
  }
  for (const auto& [tool, variable] : toolVariables) {
    ProgOpt& opt = o.tools[tool];
    const char* value = std::getenv(variable);
    if (!opt.poPath && value && *value) opt.poPath = value;
  }
  return o;
}

std::string hostTriple() {
  struct utsname u {};
  if (::uname(&u) != 0) throw std::system_error(errno, std::generic_category(), "uname");
  return std::string(u.machine) + "-unknown-linux";
}

// A triple whose architecture the compiler's answers decide (the components
// from detail::splitOn).
bool isArmTriple(const std::vector<std::string>& parts) {
  return parts.size() >= 2 && parts.size() <= 4 && detail::isArmArch(parts[0]);
}

// The architecture kind and OS that a triple names, found without a compiler
// (an ARM triple's instruction set and ABI need one and are left out here).
std::optional<std::pair<platform::ArchKind, platform::OS>> tripleKinds(const std::string& triple) {
  M quiet(Env{});
  const std::vector<std::string> parts = detail::splitOn(triple);
  if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
  const Result<platform::OS> os = detail::parseOs(quiet, parts.size() == 2 ? parts[1] : parts[2]);
  if (!os) return std::nullopt;
  if (isArmTriple(parts)) return std::pair{platform::ArchKind::ArchARM, *os};
  const Result<platform::Arch> arch = detail::parseArch(quiet, Cc{}, parts[0]);
  if (!arch) return std::nullopt;
  return std::pair{arch->kind, *os};
}

std::string fileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A compiler of a cross target and the names under which this machine's own
// compilers of that language are found.
struct CrossCompiler {
  const char* language;  // "C", "C++"
  const char* option;    // "--with-cc", "--with-cxx"
  std::vector<std::string> hostNames;
};
const CrossCompiler crossC{"C", "--with-cc", {"gcc", "clang", "cc"}};
const CrossCompiler crossCxx{"C++", "--with-cxx", {"g++", "clang++", "c++"}};

// A compiler found for a cross target builds for it when it takes the target
// flag, when its name carries the target prefix, or when the user named it
// (by a name other than this machine's own compilers).  Otherwise the
// description would be this machine's, so the probe refuses with the remedy.
Result<Unit> expectCrossCompiler(const M& m, const CrossCompiler& kind, const ProgOpt& opt, const Program& p,
                                 const std::string& triple, const std::string& llvmTarget) {
  for (const auto& f : p.prgFlags)
    if (f.starts_with("--target=")) return Unit{};
  const std::string name = fileName(p.prgPath);
  const auto& prefix = m.env().targetPrefix;
  if (prefix && !prefix->empty() && name.starts_with(*prefix)) return Unit{};
  if (opt.poPath && std::find(kind.hostNames.begin(), kind.hostNames.end(), name) == kind.hostNames.end())
    return Unit{};
  return m.throwE(std::string("The ") + kind.language + " compiler " + p.prgPath +
                  " does not build for the cross target " + triple + ": it does not take --target=" + llvmTarget +
                  " and no target prefix names it.\nName the target's tools with --target-prefix PREFIX " +
                  "(as in PREFIX" + kind.hostNames.front() + ") or its " + kind.language + " compiler with " +
                  kind.option + " PATH.");
}

// Every probe for the target, in the order their arguments fix.
Result<Target> probeTarget(M& m, const Options& o, const std::string& triple, bool crossTarget) {
  const auto& tool = [&](const char* name) -> const ProgOpt& { return o.tools.at(name); };
  const std::string llvmTarget = o.llvmTarget ? *o.llvmTarget : triple;

  // Only an ARM triple is parsed with the compiler's help, so any other is
  // parsed (or refused) before a compiler is looked for, with none.  The
  // compiler probe asks no more of the architecture than whether it is
  // JavaScript.
  std::optional<ParsedTriple> parsed;
  if (!isArmTriple(detail::splitOn(triple))) {
    QUIVEN_TRY(parsed, parseTriple(m, Cc{}, triple));
  }
  const platform::ArchOS probeArchOs =
      parsed ? parsed->archOs : platform::ArchOS{platform::Arch::of(platform::ArchKind::ArchARM), platform::OS{}};
  QUIVEN_TRY(const Cc cc, findCc(m, probeArchOs, llvmTarget, tool("cc")));
  if (crossTarget) QUIVEN_DO(expectCrossCompiler(m, crossC, tool("cc"), cc.ccProgram, triple, llvmTarget));
  // ARM detection asks the compiler exactly as every later probe will use it.
  if (!parsed) {
    QUIVEN_TRY(parsed, parseTriple(m, cc, triple));
  }
  const platform::ArchOS& archOs = parsed->archOs;
  QUIVEN_TRY(const Cxx cxx, findCxx(m, archOs, llvmTarget, tool("cxx")));
  if (crossTarget) QUIVEN_DO(expectCrossCompiler(m, crossCxx, tool("cxx"), cxx.cxxProgram, triple, llvmTarget));
  QUIVEN_TRY(const Cpp cpp, findCpp(m, tool("cpp"), cc));
  QUIVEN_TRY(const LmCpp lmCpp, findLmCpp(m, tool("lm-cpp"), cc));
  QUIVEN_TRY(const CmmCpp cmmCpp, findCmmCpp(m, tool("cmm-cpp"), cc));
  std::optional<JsCpp> jsCpp;
  if (o.js) {
    QUIVEN_TRY(jsCpp, findJsCpp(m, tool("js-cpp"), cc));
  }
  // readelf matters on ARM only; its absence is that probe's business.
  Result<Readelf> readelfFound = findReadelf(m, tool("readelf"));
  const std::optional<Readelf> readelf =
      readelfFound ? std::optional<Readelf>(std::move(readelfFound).value()) : std::nullopt;
  QUIVEN_TRY(const CcLink ccLink,
             findCcLink(m, llvmTarget, tool("cc"), tool("ld"), o.ldSearch, archOs, cc, readelf));
  QUIVEN_TRY(const Ar ar, findAr(m, parsed->vendor, tool("ar")));
  std::optional<Ranlib> ranlib;
  if (Result<Ranlib> r = findRanlib(m, tool("ranlib"))) ranlib = std::move(r).value();
  else if (ar.arNeedsRanlib) return std::move(r).failure();
  QUIVEN_TRY(const Nm nm, findNm(m, tool("nm")));
  std::optional<MergeObjs> mergeObjs;
  if (o.mergeObjs) {
    QUIVEN_TRY(mergeObjs, findMergeObjs(m, tool("merge-objs"), cc, ccLink, nm));
  }
  QUIVEN_TRY(const WordSize wordSize, checkWordSize(m, cc));
  QUIVEN_TRY(const Endianness endianness, checkEndianness(m, cc));
  QUIVEN_TRY(const bool underscore, checkLeadingUnderscore(m, cc, nm));
  QUIVEN_TRY(const bool subsections, checkSubsectionsViaSymbols(m, archOs, cc));
  QUIVEN_TRY(const bool ident, checkIdentDirective(m, cc));
  QUIVEN_TRY(const bool nonexecStack, checkGnuNonexecStack(m, archOs, cc));
  std::optional<Program> windres;
  if (o.windres) windres = Program{*o.windres, {}};
  return Target{archOs,         parsed->vendor, m.env().canLocallyExecute, nonexecStack,   subsections,
                ident,          wordSize,       endianness,                underscore,     llvmTarget,
                o.unregisterised, o.tablesNextToCode, o.libffiAdjustors,   cc,             cxx,
                cpp,            lmCpp,          jsCpp,                     cmmCpp,         ccLink,
                ar,             ranlib,         nm,                        mergeObjs,      windres};
}

void emit(const Options& o, const std::string& text) {
  if (o.output) {
    writeFile(*o.output, text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) throw std::system_error(errno, std::generic_category(), "standard output");
  }
}

int run(const Options& o) {
  if (o.read) {
    const auto t = quiven::read<Target>(readFile(*o.read));
    if (!t) {
      std::cerr << "quiven-probe: " << *o.read << ": not a target description\n";
      return exitProbeFailed;
    }
    emit(o, show(*t));
    return 0;
  }
  std::string triple = o.triple ? *o.triple : hostTriple();
  if (o.normalise) triple = normaliseTriple(M(o.env), triple);
  // A triple of another architecture or OS names a cross target, whose
  // programs do not run here unless the user says they do.
  const bool crossTarget = tripleKinds(triple) != tripleKinds(hostTriple());
  Env env = o.env;
  env.canLocallyExecute = o.locallyExecutable.value_or(!crossTarget);
  M m(std::move(env));
  Result<Target> t = probeTarget(m, o, triple, crossTarget);
  if (!t) {
    for (const Error& e : t.errors()) {
      std::cerr << "quiven-probe: " << e.errorMessage;
      if (!e.errorMessage.ends_with('\n')) std::cerr << '\n';
      for (const std::string& ctx : e.errorLogContexts) std::cerr << "    while " << ctx << '\n';
    }
    return exitProbeFailed;
  }
  emit(o, show(*t));
  return 0;
}

// On SIGINT, SIGTERM or SIGHUP the probe's temporary directories are removed
// and the program then dies of the signal, as if it had caught none.  The
// signals are blocked in every thread (the tools start with none blocked) and
// taken by one thread of their own, where the removal is ordinary code.  A
// signal that was ignored when the program started stays ignored (nohup).
void removeTempDirectoriesOnSignals(bool keepTemp) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaddset(&set, sig);
  }
  if (::pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  std::thread([set, keepTemp] {
    int sig = 0;
    while (::sigwait(&set, &sig) != 0) {
    }
    if (!keepTemp) detail::removeLiveTempDirectories();
    std::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    for (int i = 1; i < argc; ++i)
      if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
        std::cout << usageText;
        return 0;
      }
    o = parseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "quiven-probe: " << e.message << "\n" << usageText;
    return exitUsage;
  }
  removeTempDirectoriesOnSignals(o.env.keepTemp);
  try {
    return run(o);
  } catch (const std::system_error& e) {
    std::cerr << "quiven-probe: " << e.what() << '\n';
    return exitSystem;
  }
}
