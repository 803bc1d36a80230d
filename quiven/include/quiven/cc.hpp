#pragma once
// The C compiler: its record (the driver with the flags passed on every
// call), finding and testing it, and running it on small test texts.
//
//   quiven::Cc cc{quiven::Program{"/usr/bin/gcc", {}}};
//   cc = quiven::appendVia(quiven::_ccFlags, std::string("-std=gnu99"), cc);
//   quiven::show(cc)   // Cc {ccProgram = Program { prgPath =  "/usr/bin/gcc" , prgFlags = ["-std=gnu99"] }}
//
//   quiven::M m(quiven::Env{.verbosity = 1});
//   auto cc = quiven::findCc(m, {platform::Arch::of(platform::ArchKind::ArchX86_64), platform::OS::OSLinux},
//                            "x86_64-unknown-linux", quiven::emptyProgOpt);
//   if (cc) { auto text = quiven::preprocess(m, *cc, "#if defined(__x86_64__)\nyes\n#endif\n"); }
//
// findCc runs, in this order (each a checking title in the log):
//
// | title                                   | on failure                          |
// |-----------------------------------------|-------------------------------------|
// | for C compiler                          | fails (lookup errors)               |
// | for -Qunused-arguments support          | the flag is not added (skipped when |
// |                                         | the user's flags hold it)           |
// | whether Cc supports --target            | no target flag                      |
// | whether Cc works                        | fails                               |
// | for C99 support (then with -std=gnu99)  | fails: "cc doesn't support C99"     |
// | whether cc supports extra via-c flags   | fails                               |
#include <string>
#include <string_view>
#include <vector>

#include "platform/arch_os.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

// Printed "Cc {ccProgram = <program>}", in parentheses at precedence 11 and above.
struct Cc {
  Program ccProgram;

  LUMO_RECORD(Cc, ccProgram)
};

inline const Lens<Cc, Program> _ccProgram = fieldLens(&Cc::ccProgram);
inline const Lens<Cc, std::vector<std::string>> _ccFlags = compose(_ccProgram, _prgFlags);

// Compiles the C text (written to out + ".c") with "-c" into out.
QUIVEN_API Result<Unit> compileC(const M& m, const Cc& cc, const std::string& out, std::string_view text);
// Assembles the text (written to out + ".S") with "-c" into out.
QUIVEN_API Result<Unit> compileAsm(const M& m, const Cc& cc, const std::string& out, std::string_view text);
// The compiler's "-E" output for the text, read whole.
QUIVEN_API Result<std::string> preprocess(M& m, const Cc& cc, std::string_view text);

// cc unchanged when it claims C99 conformance ("for C99 support").
QUIVEN_API Result<Cc> checkC99Support(M& m, const Cc& cc);

// The first of gcc, clang, cc on the search path (or the user's program),
// untested ("for C compiler").
QUIVEN_API Result<Cc> findBasicCc(M& m, const ProgOpt& opt);

// The tested compiler with the flags it needs; llvmTarget is the LLVM triple
// tried with "--target=".
QUIVEN_API Result<Cc> findCc(M& m, const platform::ArchOS& archOs, const std::string& llvmTarget,
                             const ProgOpt& opt);

// cc with the flags that the platform needs appended (nothing is run).
//
// | arch          | OS                | appended                   |
// |---------------|-------------------|----------------------------|
// | x86           | every OS          | "-U__i686", then the row   |
// | x86           | MinGW32, FreeBSD  | "-march=i686"              |
// | x86_64        | Solaris2          | "-m64"                     |
// | PowerPC       | AIX               | "-D_THREAD_SAFE"           |
// | Alpha         | any               | "-w" "-mieee" "-D_REENTRANT" |
// | ARM           | Linux, FreeBSD    | "-marm"                    |
QUIVEN_API Cc addPlatformDepCcFlags(const platform::ArchOS& archOs, const Cc& cc);

// The test texts the probes compile.
QUIVEN_API extern const std::string_view helloWorldProgram;
QUIVEN_API extern const std::string_view c99TestProgram;

}  // namespace quiven
